// The report and the picture export of the program's real view windows: a 3D
// view, three charts and a section window of a paused run, reported through
// the menu whatever window is maximised or minimised, the document read back
// and, where LibreOffice is installed, turned into a PDF whose pages,
// pictures, texts and captions are checked.
#include "support/MenuPath.h"
#include "shell/actions/MainActions.h"
#include "support/ProjectTestSupport.h"

#include "gis/GObj.h"
#include "plots/FormDimPlot.h"
#include "plots/FormSelectTimeSeries.h"
#include "plots/FormTimePlot.h"
#include "plots/FormTreePlot.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ViewMakers.h"
#include "shell/report/DocxWordBasic.h"
#include "shell/BmpExport.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FormSectionView.h"
#include "views3d/FrameCubuiqe.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <zip.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

constexpr int CodePotential = 20001;

// The pictures of a .docx in the order of the document (image1, image2 ...).
std::vector<QImage> DocxPictures(const QString& file) {
  std::vector<QImage> pictures;
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
  if (!archive)
    return pictures;
  for (int k = 1;; ++k) {
    const QByteArray name = QString("word/media/image%1.png").arg(k).toUtf8();
    zip_stat_t stat;
    if (zip_stat(archive, name.constData(), 0, &stat) != 0)
      break;
    QByteArray bytes(static_cast<qsizetype>(stat.size), '\0');
    zip_file_t* part = zip_fopen(archive, name.constData(), 0);
    zip_fread(part, bytes.data(), stat.size);
    zip_fclose(part);
    pictures.push_back(QImage::fromData(bytes, "PNG"));
  }
  zip_close(archive);
  return pictures;
}

double Aspect(QSize size) { return double(size.width()) / size.height(); }

// Output of a tool, or nothing when it cannot be run.
QString ToolOutput(const QString& program, const QStringList& arguments, int milliseconds = 120000) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(milliseconds) || process.exitStatus() != QProcess::NormalExit)
    return QString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The share of the picture's width and height that its non-white pixels span.
QSizeF DrawnShare(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (right < 0 || image.isNull())
    return QSizeF();
  return QSizeF(double(right - left + 1) / image.width(), double(bottom - top + 1) / image.height());
}

// A picture or a line of text on a page of a PDF, in points from the page's top left.
struct TPdfBox {
  int page = 0;
  QRectF rect;
  QString text;
};

// The pictures (in reading order) and the text lines of a PDF, as poppler's
// pdftohtml places them.
struct TPdfLayout {
  std::vector<TPdfBox> images;
  std::vector<TPdfBox> texts;
};

TPdfLayout PdfLayout(const QString& pdf, const QString& folder) {
  TPdfLayout layout;
  const QString base = QDir(folder).filePath("layout");
  ToolOutput("pdftohtml", {"-q", "-xml", "-zoom", "1", pdf, base});
  QFile xml(base + ".xml");
  if (!xml.open(QIODevice::ReadOnly))
    return layout;
  QXmlStreamReader reader(&xml);
  int page = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement)
      continue;
    const QXmlStreamAttributes a = reader.attributes();
    const QRectF rect(a.value("left").toDouble(), a.value("top").toDouble(), a.value("width").toDouble(),
                      a.value("height").toDouble());
    if (reader.name() == QLatin1String("page"))
      page = a.value("number").toInt();
    else if (reader.name() == QLatin1String("image"))
      layout.images.push_back({page, rect, QString()});
    else if (reader.name() == QLatin1String("text"))
      layout.texts.push_back({page, rect, reader.readElementText(QXmlStreamReader::IncludeChildElements)});
  }
  std::stable_sort(layout.images.begin(), layout.images.end(), [](const TPdfBox& a, const TPdfBox& b) {
    if (a.page != b.page)
      return a.page < b.page;
    // Pictures of one row stand on one line: their feet are level.
    if (std::fabs(a.rect.bottom() - b.rect.bottom()) > 5)
      return a.rect.bottom() < b.rect.bottom();
    return a.rect.left() < b.rect.left();
  });
  return layout;
}

// The program's own view windows in place of the recording ones.
class ReportOfViewWindowsTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    main->SetViewFactory(&store.Views());
    main->resize(1100, 800);
    ProcessPostedEvents();
    main->MINewClick();
    main->UpdateCaption(dir.filePath("needle.vzt"));
    // A run paused at its first event: the charts have something to show.
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    main->BStartClick();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused || main->CalcState() == CalcStopped; }));
    // Saved and opened again: the report is of a project file, named in its header.
    ASSERT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
    main->OpenProject(dir.filePath("needle.vzt"));
    ASSERT_EQ(main->LastOpenedPath(), QFileInfo(dir.filePath("needle.vzt")).canonicalFilePath());
    ProcessPostedEvents();
  }
  template <class T> T* OpenThroughMenu(QAction* item) {
    const qsizetype before = main->Views().size();
    EXPECT_TRUE(TriggerThroughMenus(*main, item)) << item->objectName().toStdString();
    ProcessPostedEvents();
    if (main->Views().size() != before + 1)
      return nullptr;
    return qobject_cast<T*>(main->Views().last());
  }

  // A 3D view of the potential and the three charts, each at a size of its own.
  void OpenWindows() {
    auto* cube = OpenThroughMenu<TFBit3DView>(main->Actions().MINewCubuiqe);
    ASSERT_NE(cube, nullptr);
    emit cube->Viewer->PopupMenu()->aboutToShow();
    const int32_t potential = main->Gis()->FindArrayByCode(CodePotential)->GetId();
    for (QAction* item : cube->PMIArrays->actions())
      if (item->data().toInt() == potential)
        item->trigger();
    auto* time = OpenThroughMenu<TFTimePlot>(main->Actions().MINewPlot);
    ASSERT_NE(time, nullptr);
    ASSERT_GT(main->Model()->GetSeriesCount(), 1);
    time->SeriesItemClick(KeyOf(*main->Model()->GetSeries(0)));
    time->SeriesItemClick(KeyOf(*main->Model()->GetSeries(1)));
    timePlot = time;
    ASSERT_NE(OpenThroughMenu<TFTreePlot>(main->Actions().MINewTreePlot), nullptr);
    ASSERT_NE(OpenThroughMenu<TFDimPlot>(main->Actions().MIDimension), nullptr);
    const QSize frames[] = {QSize(460, 380), QSize(520, 300), QSize(330, 290), QSize(300, 360)};
    int k = 0;
    for (TFSimpleView* view : main->Views())
      view->parentWidget()->resize(frames[k++]);
    ProcessPostedEvents();
    for (TFSimpleView* view : main->Views())
      normal[view] = view->size();
  }

  // "В отдельном окне" of the 3D view: the section of the potential, in a
  // window of the size it opens at.
  TFSectionView* OpenSection() {
    auto* cube = qobject_cast<TFBit3DView*>(main->Views().first());
    if (!cube)
      return nullptr;
    const qsizetype before = main->Views().size();
    cube->PMISectionView->trigger();
    ProcessPostedEvents();
    if (main->Views().size() != before + 1)
      return nullptr;
    auto* section = qobject_cast<TFSectionView*>(main->Views().last());
    if (section)
      normal[section] = section->NormalClientSize();
    return section;
  }

  // The report through "Инструменты" → "Отчет" → "Просмотр ...", written where the test says.
  QString Report(const QString& name) {
    const QString file = dir.filePath(name);
    main->SetWordBasicMaker([file] { return std::make_unique<TDocxWordBasic>(file); });
    calls.dialogAnswers = {1};
    EXPECT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
    EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
    return file;
  }

  // LibreOffice and poppler's tools are there; where the pass requires them
  // (KESTOVAR_REQUIRE_OFFICE) their absence is a failure, elsewhere the case is skipped.
  static bool OfficeAndPoppler() {
    for (const char* tool : {"soffice", "pdfimages", "pdftohtml"})
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (std::getenv("KESTOVAR_REQUIRE_OFFICE") != nullptr)
          ADD_FAILURE() << "LibreOffice (soffice) and poppler-utils are needed";
        return false;
      }
    return true;
  }

  // The document converted by LibreOffice: the PDF beside it.
  QString ToPdf(const QString& docx) {
    // A profile of its own: another LibreOffice running on the machine is not disturbed.
    const QString profile = QUrl::fromLocalFile(dir.filePath("profile")).toString();
    // Generous: a busy machine takes its time to start LibreOffice.
    ToolOutput(QStandardPaths::findExecutable("soffice"),
               {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf", "--outdir", dir.path(), docx},
               600000);
    return QFileInfo(docx).absolutePath() + "/" + QFileInfo(docx).completeBaseName() + ".pdf";
  }

  std::map<TFSimpleView*, QSize> normal;
  TFTimePlot* timePlot = nullptr;
};

TEST_F(ReportOfViewWindowsTest, PicturesAreReadableWhateverWindowIsMaximised) {
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  const QList<TFSimpleView*> views = main->ViewsLastFirst();
  ASSERT_EQ(views.size(), 4);
  // No window maximised, then each in turn.
  for (int maximised = -1; maximised < views.size(); ++maximised) {
    for (TFSimpleView* view : views)
      view->parentWidget()->showNormal();
    if (maximised >= 0)
      views[maximised]->parentWidget()->showMaximized();
    ProcessPostedEvents();
    std::map<TFSimpleView*, QSize> onScreen;
    for (TFSimpleView* view : views)
      onScreen[view] = view->size();
    const std::vector<QImage> pictures = DocxPictures(Report(QString("report%1.docx").arg(maximised + 1)));
    ASSERT_EQ(pictures.size(), 4u) << maximised;
    for (size_t k = 0; k < pictures.size(); ++k) {
      TFSimpleView* view = views[static_cast<qsizetype>(k)];
      const std::string which = view->windowTitle().toStdString() + " with " + std::to_string(maximised);
      EXPECT_EQ(view->NormalClientSize(), normal[view]) << which;
      EXPECT_GE(pictures[k].width(), 600) << which;
      EXPECT_NEAR(Aspect(pictures[k].size()), Aspect(normal[view]), 0.02) << which;
      // The report changed nothing on the screen.
      EXPECT_EQ(view->size(), onScreen[view]) << which;
    }
  }
}

// A chart exported right after its rebuild shows what it shows once Qt Charts
// has laid it out: the legend and the right axis are in the picture.
TEST_F(ReportOfViewWindowsTest, ChartPicturesTakenRightAfterARebuildHaveTheirLegend) {
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  ProcessPostedEvents();
  timePlot->Refresh();
  const QString now = dir.filePath("now.bmp");
  QString why;
  ASSERT_TRUE(timePlot->SaveBitmap(now, why)) << why.toStdString();
  ProcessPostedEvents();
  EXPECT_FALSE(timePlot->Chart()->legend()->markers().isEmpty());
  EXPECT_EQ(QImage(now).convertToFormat(QImage::Format_RGB888), timePlot->Picture());
}

// The section window draws at a fixed number of pixels per unit: its picture
// in the report shows the section as large as the window does, not a small
// section in a large white field.
TEST_F(ReportOfViewWindowsTest, TheSectionFillsItsPictureAsInTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  TFSectionView* section = OpenSection();
  ASSERT_NE(section, nullptr);
  const QSizeF onScreen = DrawnShare(section->Picture());
  ASSERT_GT(onScreen.width(), 0.5);
  const QList<TFSimpleView*> views = main->ViewsLastFirst();
  const std::vector<QImage> pictures = DocxPictures(Report("section.docx"));
  ASSERT_EQ(pictures.size(), static_cast<size_t>(views.size()));
  const QImage& picture = pictures[static_cast<size_t>(views.indexOf(section))];
  EXPECT_GE(picture.width(), 600);
  const QSizeF inReport = DrawnShare(picture);
  EXPECT_NEAR(inReport.width(), onScreen.width(), 0.03);
  EXPECT_NEAR(inReport.height(), onScreen.height(), 0.03);
}

// "Свернуть все", then the BMP export: every window gives the picture of its
// usual size, as the report does, not of its title bar.
TEST_F(ReportOfViewWindowsTest, MinimisedWindowsAreExportedAtTheirNormalSize) {
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  TFSectionView* section = OpenSection();
  ASSERT_NE(section, nullptr);
  const QSizeF sectionShare = DrawnShare(section->Picture());
  ASSERT_TRUE(main->SaveStep());
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIextended));
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().WindowMinimizeItem));
  ProcessPostedEvents();
  ASSERT_LT(section->parentWidget()->height(), 150);
  // Saved so and opened again: the windows come back minimised, never shown at their size.
  std::vector<QSize> sizes;
  for (TFSimpleView* view : main->ViewsLastFirst())
    sizes.push_back(normal[view]);
  ASSERT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
  main->OpenProject(dir.filePath("needle.vzt"));
  ProcessPostedEvents();
  const QList<TFSimpleView*> views = main->ViewsLastFirst();
  ASSERT_EQ(views.size(), static_cast<qsizetype>(sizes.size()));
  ASSERT_TRUE(main->SaveStep());
  // The export gives the project back as "Открыть" reads it, windows and
  // all: they are named by their ids, which the windows read back keep.
  struct TShown {
    int32_t id;
    QSize normal;
    std::string title;
    bool section;
  };
  std::vector<TShown> shown;
  for (TFSimpleView* view : views)
    shown.push_back({view->WindowId(), view->NormalClientSize(), view->windowTitle().toStdString(),
                     qobject_cast<TFSectionView*>(view) != nullptr});

  ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
  calls.fileAnswers.push_back(dir.filePath("out"));
  calls.inputAnswers.push_back(QString("0"));
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIBMPProjectExport));
  for (const TShown& view : shown) {
    const QImage picture(BmpExportFileName(dir.filePath("out"), view.id, 0));
    EXPECT_EQ(picture.size(), view.normal) << view.title;
    EXPECT_GE(picture.width(), 200) << view.title;
    if (view.section) {
      EXPECT_NEAR(DrawnShare(picture).width(), sectionShare.width(), 0.05);
    }
  }
  ASSERT_EQ(main->Views().size(), static_cast<qsizetype>(shown.size()));
  for (TFSimpleView* view : main->Views())
    EXPECT_TRUE(view->parentWidget()->isMinimized()) << view->windowTitle().toStdString();
}

// The document as LibreOffice reads it: converted to PDF, its page, its
// pictures (their number, size and shape) and the texts of the tables.
TEST_F(ReportOfViewWindowsTest, LibreOfficeReadsTheReportWithItsPictures) {
  if (!OfficeAndPoppler())
    GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  const QList<TFSimpleView*> views = main->ViewsLastFirst();
  views[1]->parentWidget()->showMaximized();
  ProcessPostedEvents();
  const QString pdf = ToPdf(Report("report.docx"));
  ASSERT_TRUE(QFileInfo::exists(pdf));

  const QRegularExpression pages("Pages:\\s+(\\d+)");
  const QRegularExpressionMatch count = pages.match(ToolOutput("pdfinfo", {pdf}));
  ASSERT_TRUE(count.hasMatch());
  EXPECT_GE(count.captured(1).toInt(), 1);
  EXPECT_LE(count.captured(1).toInt(), 2);

  const QString text = ToolOutput("pdftotext", {"-enc", "UTF-8", pdf, "-"});
  for (const char* expected : {"Параметры", "Результаты", "Генератор", "Dim.", "kV", "ns", "Рис. 1", "Рис. 4"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  EXPECT_TRUE(text.contains("needle.vzt")) << text.toStdString();

  // Every heading of the materials table stands on one line: none is wrapped
  // under the others (the texts with a letter, next to the heading "κ, m").
  ASSERT_TRUE(QDir(dir.path()).mkpath("layout"));
  const TPdfLayout layout = PdfLayout(pdf, dir.filePath("layout"));
  const auto kappa = std::find_if(layout.texts.begin(), layout.texts.end(),
                                  [](const TPdfBox& t) { return t.text.startsWith(QString::fromUtf8("κ")); });
  ASSERT_NE(kappa, layout.texts.end());
  const QRectF heading = kappa->rect;
  const QRegularExpression letter("\\p{L}");
  for (const TPdfBox& t : layout.texts)
    if (t.page == kappa->page && t.text.contains(letter) && t.rect.top() > heading.top() - heading.height() &&
        t.rect.top() < heading.top() + 3 * heading.height()) {
      EXPECT_LT(t.rect.bottom(), heading.bottom() + heading.height() / 2) << t.text.toStdString();
    }

  // pdfimages -list: page num type width height ... one line per picture.
  std::vector<QSize> images;
  for (const QString& line : ToolOutput("pdfimages", {"-list", pdf}).split('\n')) {
    const QStringList cells = line.simplified().split(' ');
    if (cells.size() > 4 && cells[2] == "image")
      images.emplace_back(cells[3].toInt(), cells[4].toInt());
  }
  ASSERT_EQ(images.size(), 4u);
  for (size_t k = 0; k < images.size(); ++k) {
    TFSimpleView* view = views[static_cast<qsizetype>(k)];
    EXPECT_GE(images[k].width(), 600) << k;
    EXPECT_NEAR(Aspect(images[k]), Aspect(normal[view]), 0.02) << k;
  }
}

// The report of five windows as LibreOffice lays it out: every caption on the
// page of its picture, right below it, and the section picture filled as the
// window is. The second row of pictures ends right at the foot of the first
// page, with a caption long enough to take two lines.
TEST_F(ReportOfViewWindowsTest, LibreOfficeKeepsEachCaptionBelowItsPicture) {
  if (!OfficeAndPoppler())
    GTEST_SKIP() << "LibreOffice or poppler-utils is not installed";
  ASSERT_NO_FATAL_FAILURE(OpenWindows());
  TFSectionView* section = OpenSection();
  ASSERT_NE(section, nullptr);
  const QSizeF sectionShare = DrawnShare(section->Picture());
  const QList<TFSimpleView*> views = main->ViewsLastFirst();

  const QString pdf = ToPdf(Report("captions.docx"));
  ASSERT_TRUE(QFileInfo::exists(pdf));
  ASSERT_TRUE(QDir(dir.path()).mkpath("layout"));
  const TPdfLayout layout = PdfLayout(pdf, dir.filePath("layout"));
  ASSERT_EQ(layout.images.size(), static_cast<size_t>(views.size()));
  for (size_t k = 0; k < layout.images.size(); ++k) {
    const TPdfBox& picture = layout.images[k];
    const QString caption = QString::fromUtf8("Рис. %1 ").arg(k + 1);
    const auto found = std::find_if(layout.texts.begin(), layout.texts.end(),
                                    [&](const TPdfBox& t) { return t.text.startsWith(caption); });
    ASSERT_NE(found, layout.texts.end()) << caption.toStdString();
    const std::string which = found->text.toStdString();
    EXPECT_EQ(found->page, picture.page) << which;
    // Right below its picture, in its column.
    EXPECT_GE(found->rect.top(), picture.rect.bottom() - 1) << which;
    EXPECT_LE(found->rect.top(), picture.rect.bottom() + 2 * found->rect.height()) << which;
    EXPECT_LT(found->rect.left(), picture.rect.right()) << which;
    EXPECT_GT(found->rect.right(), picture.rect.left() - 30) << which;
  }
  // A caption row stays whole: a caption that takes two lines has both on the page of its picture.
  std::map<int, QString> pageTexts;
  for (const TPdfBox& text : layout.texts)
    pageTexts[text.page] += " " + text.text;
  for (qsizetype k = 0; k < views.size(); ++k) {
    const QString caption = QString::fromUtf8("Рис. %1 ").arg(k + 1) + views[k]->windowTitle();
    EXPECT_TRUE(pageTexts[layout.images[static_cast<size_t>(k)].page].simplified().contains(caption.simplified()))
        << caption.toStdString();
  }

  // The section picture as it went into the PDF fills its frame as the window does.
  ASSERT_TRUE(QDir(dir.path()).mkpath("images"));
  ToolOutput("pdfimages", {"-png", pdf, dir.filePath("images/p")});
  const QStringList images = QDir(dir.filePath("images")).entryList({"p-*.png"}, QDir::Files, QDir::Name);
  ASSERT_EQ(images.size(), views.size());
  const QImage sectionPicture(dir.filePath("images/" + images[views.indexOf(section)]));
  EXPECT_GE(sectionPicture.width(), 600);
  EXPECT_NEAR(DrawnShare(sectionPicture).width(), sectionShare.width(), 0.03);
  EXPECT_NEAR(DrawnShare(sectionPicture).height(), sectionShare.height(), 0.03);
}

} // namespace
