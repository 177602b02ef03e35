// The families the program names for its texts ("Arial" for charts and maps,
// "Arial" and "Times New Roman" in the report) come out, on a machine set up
// by the project's set-up, as faces with those families' widths that hold the
// Russian letters themselves: windows and the report are laid out as designed.
#include "gis/BitmapCanvas.h"
#include "gis/GPoint.h"
#include "plots/PlotSettings.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

#include <map>

namespace {

// Advance widths in thousandths of the em of the PostScript families whose
// widths Arial and Times New Roman keep (Helvetica and Times-Roman).
const std::map<QChar, int> HelveticaWidths = {{' ', 278}, {',', 278}, {'.', 278}, {'1', 556}, {'8', 556},
                                              {'+', 584}, {'D', 722}, {'E', 667}, {'T', 611}, {'a', 556},
                                              {'e', 556}, {'i', 222}, {'m', 833}, {'n', 556}, {'s', 500}};
const std::map<QChar, int> TimesWidths = {{' ', 250}, {',', 250}, {'.', 250}, {'1', 500}, {'8', 500},
                                          {'+', 564}, {'D', 722}, {'E', 611}, {'T', 611}, {'a', 444},
                                          {'e', 444}, {'i', 278}, {'m', 778}, {'n', 500}, {'s', 389}};

const QString Sample = "Time, 1E+8 ns. Dim.";
const QString Russian = QString::fromUtf8("Линейная плотность мощности, Вт/м; Параметры; Результаты; Рис. Ёж Щ");

struct TFontCase {
  const char* where;
  QString family;
  const std::map<QChar, int>* widths;
};

TEST(ProgramFonts, NamedFamiliesHaveTheirWidthsAndTheRussianLetters) {
  const TFontCase cases[] = {
      {"charts", QString::fromStdString(TPlotSettings::DefaultChartFont().name), &HelveticaWidths},
      {"maps", QString::fromStdString(TGPoint(nullptr).GetLabelFont().name), &HelveticaWidths},
      {"report tables", "Arial", &HelveticaWidths},
      {"report text", "Times New Roman", &TimesWidths},
  };
  for (const TFontCase& c : cases) {
    SCOPED_TRACE(std::string(c.where) + ": " + c.family.toStdString());
    QFont font = TBitmapCanvas::FontOf(TFontRecord{});
    font.setFamily(c.family);
    // Large, so that rounding to whole pixels hardly counts.
    font.setPixelSize(1000);
    font.setKerning(false);
    double expected = 0;
    for (QChar ch : Sample)
      expected += c.widths->at(ch);
    EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(Sample), expected, 0.6 * Sample.size())
        << "drawn with " << QFontInfo(font).family().toStdString();
    const QRawFont face = QRawFont::fromFont(font);
    for (QChar ch : Russian)
      EXPECT_TRUE(face.supportsCharacter(ch)) << QString(ch).toStdString() << " in " << face.familyName().toStdString();
  }
}

} // namespace
