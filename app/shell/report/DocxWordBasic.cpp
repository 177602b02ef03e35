/*
 * Builds a Word document in memory from WordBasic-style calls and writes it as a .docx package.
 * The calls edit a TDocument held in doc. It keeps a list of body blocks, each either a paragraph
 * or an index into its tables, plus header and footer paragraphs, pasted pictures and a cursor:
 * header mode, current table and cell, selections and the current character format. The editing
 * and writing calls throw EWordBasicError while no document is open, so FileNew comes first.
 * DocumentXml, HeaderXml and FooterXml turn the model into WordprocessingML, sizing free table
 * columns by measuring text with Qt fonts. WriteDocx zips the parts with libzip, and WriteToFile,
 * AppShow and FilePrint save, open or print the result.
 */
#include "shell/report/DocxWordBasic.h"

#include "base/ModalCalls.h"
#include "shell/report/PrintSystem.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QUrl>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// 1440 twips to the inch divided by 2.54, rounded; 2 cm gives 1134.
constexpr int TwipsPerCm = 567;
// 914400 EMU to the inch divided by 2.54, so 8 cm is 2,880,000 EMU.
constexpr int EmuPerCm = 360000;
// 21 cm by 29.7 cm at 567 twips per centimetre.
constexpr int PageWidth = 11906; // A4 in twips
constexpr int PageHeight = 16838;

// The format that typed text takes; AddText starts a new run whenever it differs from the last
// run's.
struct TCharFormat {
  QString font = "Times New Roman";
  // Half points, as w:sz counts them: 24 is 12 pt.
  int halfPoints = 24;
  bool underline = false;
  bool italic = false;
  bool subscript = false;
  bool superscript = false;
  bool operator==(const TCharFormat&) const = default;
};

struct TTab {
  int twips = 0;
  // Any value other than 1 is written as a left stop.
  int align = 0; // 0 left, 1 centred
};

// A run is a picture when picture holds an index into the document's pictures, else a tab when tab
// is set, else text.
struct TRun {
  QString text;
  TCharFormat format;
  bool tab = false;
  int picture = -1;
};

// right wins over centred when both are set; pageNumber appends a PAGE field after the runs.
struct TParagraph {
  std::vector<TRun> runs;
  bool right = false;
  bool centred = false;
  bool pageNumber = false;
  std::vector<TTab> tabs;
};

struct TCell {
  // Starts with one empty paragraph, so Container().back() always has a paragraph to return.
  std::vector<TParagraph> paragraphs{TParagraph()};
  // Border style from BorderBottom; 0 draws none.
  int bottomBorder = 0;
};

struct TTable {
  int columns = 1;
  int rows = 1;
  // Row-major: the cell at row r and column c is cells[r * columns + c].
  std::vector<TCell> cells;
  std::vector<int> widths;             // twips; 0: an equal share of the rest
  // Styles as BorderXml takes them: 0 or less is no line, n is a line of 4n eighths of a point.
  int borders[6] = {0, 0, 0, 0, 0, 0}; // top, left, bottom, right, inside horizontal, inside vertical
  std::vector<TTab> tabs;
};

struct TPicture {
  QByteArray png;
  // Sizes in EMU, which the drawing's extent takes as they are.
  qint64 width = 0; // EMU
  qint64 height = 0;
};

struct TBlock {
  TParagraph paragraph;
  // When table is 0 or more the block stands for tables[table] and its paragraph is not written.
  int table = -1;
};

// A Latin letter typed in the Symbol font is the Greek letter at its place.
QChar SymbolCharacter(QChar c) {
  // Indexed by the letter's distance from 'a' (or 'A' below), so each Latin letter maps to the
  // entry at its alphabet position.
  static const char16_t lower[26] = {u'α', u'β', u'χ', u'δ', u'ε', u'φ', u'γ', u'η', u'ι', u'ϕ', u'κ', u'λ', u'μ',
                                     u'ν', u'ο', u'π', u'θ', u'ρ', u'σ', u'τ', u'υ', u'ϖ', u'ω', u'ξ', u'ψ', u'ζ'};
  static const char16_t upper[26] = {u'Α', u'Β', u'Χ', u'Δ', u'Ε', u'Φ', u'Γ', u'Η', u'Ι', u'ϑ', u'Κ', u'Λ', u'Μ',
                                     u'Ν', u'Ο', u'Π', u'Θ', u'Ρ', u'Σ', u'Τ', u'Υ', u'ς', u'Ω', u'Ξ', u'Ψ', u'Ζ'};
  const char16_t u = c.unicode();
  if (u >= 'a' && u <= 'z')
    return QChar(lower[u - 'a']);
  if (u >= 'A' && u <= 'Z')
    return QChar(upper[u - 'A']);
  if (u == 0xB4)
    return QChar(0xD7);
  return c;
}

// "8.5 cm" and the like in centimetres.
double Centimetres(const QString& measure) {
  // Trims, drops a trailing "cm" and trims again: " 8.5 cm " gives 8.5. Other units fail to parse
  // and throw, as do NaN and infinities; zero and negative values pass.
  QString number = measure.trimmed();
  if (number.endsWith("cm"))
    number.chop(2);
  bool ok = false;
  const double value = number.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value))
    throw EWordBasicError("not a measure: " + measure.toStdString());
  return value;
}

// Replaces the characters that would end XML text or a quoted attribute.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// The size is always written, so every run carries a non-empty property element.
QString RunProperties(const TCharFormat& f) {
  QString p = "<w:rPr>";
  // Symbol letters were turned into Unicode Greek: they take the font around them.
  if (f.font != "Symbol")
    p += QString("<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(Escaped(f.font));
  // In the order the schema gives the properties.
  if (f.italic)
    p += "<w:i/>";
  p += QString("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(f.halfPoints);
  if (f.underline)
    p += "<w:u w:val=\"single\"/>";
  // Subscript and Superscript clear each other, so at most one is set; should both be set,
  // subscript is written.
  if (f.subscript)
    p += "<w:vertAlign w:val=\"subscript\"/>";
  else if (f.superscript)
    p += "<w:vertAlign w:val=\"superscript\"/>";
  return p + "</w:rPr>";
}

// index + 1 names the drawing, its image and the relationship rIdImage<n>, which WriteDocx
// registers for media/image<n>.png with the same numbering; the two must stay in step.
QString PictureXml(int index, const TPicture& picture) {
  const QString size = QString("cx=\"%1\" cy=\"%2\"").arg(picture.width).arg(picture.height);
  return QString("<w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent %1/>"
                 "<wp:docPr id=\"%2\" name=\"Picture %2\"/><a:graphic><a:graphicData "
                 "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
                 "<pic:cNvPr id=\"%2\" name=\"image%2.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
                 "<a:blip r:embed=\"rIdImage%2\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>"
                 "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext %1/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
                 "</a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>")
      .arg(size)
      .arg(index + 1);
}

bool HoldsPicture(const TParagraph& paragraph) {
  return std::any_of(paragraph.runs.begin(), paragraph.runs.end(), [](const TRun& run) { return run.picture >= 0; });
}

// keepWithNext: the paragraph goes to the page of the one after it (a row of
// pictures to the page of its captions).
QString ParagraphXml(const TParagraph& paragraph, const std::vector<TTab>& extraTabs,
                     const std::vector<TPicture>& pictures, bool keepWithNext = false) {
  // Properties go in the schema's order: keepNext, tabs, then justification.
  QString x = "<w:p><w:pPr>";
  if (keepWithNext)
    x += "<w:keepNext/>";
  // The table's stops come first, then the paragraph's own.
  std::vector<TTab> tabs = extraTabs;
  tabs.insert(tabs.end(), paragraph.tabs.begin(), paragraph.tabs.end());
  if (!tabs.empty()) {
    x += "<w:tabs>";
    for (const TTab& tab : tabs)
      x += QString("<w:tab w:val=\"%1\" w:pos=\"%2\"/>").arg(tab.align == 1 ? "center" : "left").arg(tab.twips);
    x += "</w:tabs>";
  }
  if (paragraph.right)
    x += "<w:jc w:val=\"right\"/>";
  else if (paragraph.centred)
    x += "<w:jc w:val=\"center\"/>";
  x += "</w:pPr>";
  for (const TRun& run : paragraph.runs) {
    x += "<w:r>" + RunProperties(run.format);
    if (run.picture >= 0)
      x += PictureXml(run.picture, pictures[static_cast<size_t>(run.picture)]);
    else if (run.tab)
      x += "<w:tab/>";
    else
      x += "<w:t xml:space=\"preserve\">" + Escaped(run.text) + "</w:t>";
    x += "</w:r>";
  }
  // A field of begin, the PAGE instruction, separate, a placeholder "1" and end; the word
  // processor puts the real page number where the placeholder stands.
  if (paragraph.pageNumber)
    x += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  return x + "</w:p>";
}

QString BorderXml(const char* side, int style) {
  if (style <= 0)
    return QString("<w:%1 w:val=\"nil\"/>").arg(side);
  // Style 1 gives sz 4, half a point.
  return QString("<w:%1 w:val=\"single\" w:sz=\"%2\" w:space=\"0\" w:color=\"000000\"/>").arg(side).arg(4 * style);
}

// What a cell keeps free on either side of its text, as Word and LibreOffice
// lay out a table without margins of its own.
constexpr int CellPadding = 108;
// Where a tab without a stop of its own goes: the next multiple of 1.25 cm.
constexpr int DefaultTabTwips = 709;
// A word processor's fonts may set a line a little wider than it measures here.
constexpr double MeasureSlack = 1.05;
// Raised and lowered text is set this much smaller.
constexpr double RaisedScale = 0.58;

// Widths measured in twips: a device of 1440 dots per inch.
const QImage& TwipsDevice() {
  // Built once on first use; 56693 dots per metre is 1440 per inch, so a font metric measured on
  // it comes out in twips.
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.setDotsPerMeterX(56693);
    image.setDotsPerMeterY(56693);
    return image;
  }();
  return device;
}

double TextTwips(const QString& text, const TCharFormat& format, const QString& fontAround) {
  // Symbol letters were turned into Greek in the font around them.
  QFont font(format.font == "Symbol" ? fontAround : format.font);
  const bool raised = format.subscript || format.superscript;
  // A raised or lowered 12 pt run (halfPoints 24) is measured at 12 × 0.58 = 6.96 pt.
  font.setPointSizeF(format.halfPoints / 2.0 * (raised ? RaisedScale : 1.0));
  return QFontMetricsF(font, &TwipsDevice()).horizontalAdvance(text);
}

// The width a paragraph takes on one line, tab stops included.
double LineTwips(const TParagraph& paragraph, const std::vector<TTab>& extraTabs,
                 const std::vector<TPicture>& pictures) {
  // Stops of the table and of the paragraph merged and sorted so a tab can find the next one by
  // binary search.
  std::vector<int> stops;
  for (const auto* tabs : {&extraTabs, &paragraph.tabs})
    for (const TTab& tab : *tabs)
      stops.push_back(tab.twips);
  std::sort(stops.begin(), stops.end());
  double x = 0;
  // Symbol runs at the start of a paragraph are measured in Arial until a run in another font is
  // seen.
  QString fontAround = "Arial";
  for (const TRun& run : paragraph.runs) {
    if (run.format.font != "Symbol")
      fontAround = run.format.font;
    if (run.picture >= 0) {
      // EMU to twips: a 2,880,000 EMU (8 cm) picture adds 2,880,000 × 567 / 360000 = 4536 twips.
      x += double(pictures[static_cast<size_t>(run.picture)].width) * TwipsPerCm / EmuPerCm;
    } else if (run.tab) {
      // A tab goes to the first stop right of the current position; past the last stop it goes to
      // the next multiple of 709. From 1000 with no stops: (floor(1000/709) + 1) × 709 = 1418.
      // From exactly 709 it goes to 1418, so a tab always advances.
      const auto next = std::upper_bound(stops.begin(), stops.end(), static_cast<int>(x));
      x = next != stops.end() ? *next : (std::floor(x / DefaultTabTwips) + 1) * DefaultTabTwips;
    } else {
      x += TextTwips(run.text, run.format, fontAround);
    }
  }
  return x;
}

// The width each column's longest line takes, with the cell's padding.
std::vector<int> ColumnNeeds(const TTable& table, const std::vector<TPicture>& pictures) {
  // Each paragraph is measured as one unwrapped line: a 2000-twip line needs ceil(2100) + 216 =
  // 2316 twips.
  std::vector<int> need(static_cast<size_t>(table.columns), 0);
  for (int row = 0; row < table.rows; ++row)
    for (int col = 0; col < table.columns; ++col) {
      int& column = need[static_cast<size_t>(col)];
      for (const TParagraph& paragraph : table.cells[static_cast<size_t>(row * table.columns + col)].paragraphs)
        column =
            std::max(column, static_cast<int>(std::ceil(MeasureSlack * LineTwips(paragraph, table.tabs, pictures))) +
                                 2 * CellPadding);
    }
  return need;
}

// Shares `free` among the open columns: equally among those whose lines fit
// the share, and a column that needs more gets its need, as long as all fit;
// false when they cannot.
bool ShareByNeed(std::vector<int> open, int free, const std::vector<int>& need, std::vector<int>& widths) {
  // Trace with free 9000 and open columns needing 1000, 5000 and 1500: the share 3000 is too
  // little for the second, which takes 5000, leaving 4000; the other two then get 2000 each. open
  // is never empty on entry or on a later round, as fitting is only carried over when non-empty.
  // The remainder of the integer division goes unassigned. On false the wide columns already hold
  // their needs, and the caller overwrites every open column.
  for (;;) {
    const int share = free / static_cast<int>(open.size());
    std::vector<int> wide, fitting;
    for (int col : open)
      (need[static_cast<size_t>(col)] > share ? wide : fitting).push_back(col);
    if (wide.empty()) {
      for (int col : fitting)
        widths[static_cast<size_t>(col)] = share;
      return true;
    }
    for (int col : wide) {
      widths[static_cast<size_t>(col)] = need[static_cast<size_t>(col)];
      free -= need[static_cast<size_t>(col)];
    }
    if (free < 0)
      return false;
    if (fitting.empty()) {
      for (int col : wide)
        widths[static_cast<size_t>(col)] += free / static_cast<int>(wide.size());
      return true;
    }
    open = fitting;
  }
}

// Columns without a width of their own share what the others leave, equally
// while every line fits its share. A column whose longest line would wrap
// gets that line's width when the rest can still hold theirs, so that a
// heading such as "Ecmin MV/m" stays on one line. A row of two captions keeps
// its halves, one under each picture of its row.
std::vector<int> ColumnWidths(const TTable& table, int textWidth, const std::vector<TPicture>& pictures) {
  // Columns with a width of their own come off first; free may end below zero when they exceed the
  // text width.
  int free = textWidth;
  std::vector<int> open;
  for (int col = 0; col < table.columns; ++col) {
    const int set = table.widths[static_cast<size_t>(col)];
    if (set > 0)
      free -= set;
    else
      open.push_back(col);
  }
  std::vector<int> widths = table.widths;
  // Only tables of three or more columns are shared by need; one or two open-width columns always
  // split equally.
  if (table.columns > 2 && !open.empty() && ShareByNeed(open, free, ColumnNeeds(table, pictures), widths))
    return widths;
  // Not every line can have one: equal shares, as a word processor gives them.
  for (int col : open)
    widths[static_cast<size_t>(col)] = std::max(1, free / std::max<int>(1, static_cast<int>(open.size())));
  return widths;
}

// Declared on the root of the document, header and footer alike, as their paragraphs may hold
// drawings.
const char* const Namespaces = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                               "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

const char* const XmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

// The model and the cursor that the WordBasic calls move through it.
struct TDocxWordBasic::TDocument {
  std::vector<TParagraph> header;
  std::vector<TParagraph> footer;
  // The last block is always a paragraph: TableInsertTable places a table before it or adds a
  // paragraph after it, and Paragraph() writes to it.
  std::vector<TBlock> body{TBlock()};
  std::vector<TTable> tables;
  std::vector<TPicture> pictures;
  // Twips; 1134 is 2 cm and 850 is about 1.5 cm.
  int margins[4] = {1134, 850, 850, 850}; // top, bottom, left, right
  TCharFormat format;
  // Only its tabs and right alignment are carried into new body paragraphs.
  TParagraph bodyStyle; // paragraph settings that new body paragraphs take over
  bool inHeader = false;
  // Index into tables of the table the cursor is in, -1 in the body; cell is a row-major index
  // within it.
  int table = -1;
  int cell = 0;
  // While set, FormatTabs sets a stop for the whole table; moving the cursor within the table or
  // Cancel clears it.
  bool tableSelected = false;
  // Row that BorderBottom draws under; -1 until TableSelectRow, and again after Cancel.
  int selectedRow = -1;
  int borderStyle = 1;
  // One per character, tab, line end or picture inserted; it only grows, and SetSelRange compares
  // against it.
  int position = 0;
  int selectedPicture = -1;

  TTable& Table() {
    if (table < 0)
      throw EWordBasicError("not in a table");
    return tables[static_cast<size_t>(table)];
  }

  // The header is taken before a table; its first paragraph is made when it has none. Body
  // paragraphs live in blocks, so a call here in the body throws.
  std::vector<TParagraph>& Container() {
    if (inHeader) {
      if (header.empty())
        header.emplace_back();
      return header;
    }
    if (table >= 0)
      return Table().cells[static_cast<size_t>(cell)].paragraphs;
    throw EWordBasicError("no paragraph container");
  }

  // Body paragraphs come from the last block; otherwise the last paragraph of the header or of the
  // current cell.
  TParagraph& Paragraph() {
    if (!inHeader && table < 0)
      return body.back().paragraph;
    return Container().back();
  }

  // Only body paragraphs inherit bodyStyle; header and cell paragraphs start plain.
  void NewParagraph() {
    if (!inHeader && table < 0) {
      TBlock block;
      block.paragraph.tabs = bodyStyle.tabs;
      block.paragraph.right = bodyStyle.right;
      body.push_back(block);
    } else {
      Container().emplace_back();
    }
  }

  void AddText(QChar c) {
    TParagraph& p = Paragraph();
    // Text joins the last run only when that run is text in the same format; after a tab, picture
    // or format change a new run starts.
    if (p.runs.empty() || p.runs.back().tab || p.runs.back().picture >= 0 || !(p.runs.back().format == format))
      p.runs.push_back(TRun{QString(), format});
    p.runs.back().text += c;
  }
};

TDocxWordBasic::TDocxWordBasic(const QString& fileName) : fileName(fileName) {}

TDocxWordBasic::~TDocxWordBasic() = default;

void TDocxWordBasic::RequireDocument() const {
  if (!doc)
    throw EWordBasicError("no document");
}

// Replaces any document open before; the template argument is ignored.
void TDocxWordBasic::FileNew(const QString&) { doc = std::make_unique<TDocument>(); }

void TDocxWordBasic::FilePageSetup(int, int, const QString& top, const QString& bottom, const QString& left,
                                   const QString& right) {
  RequireDocument();
  // Margins come in the order top, bottom, left, right, as margins keeps them; a bad measure
  // throws after the earlier sides are already set.
  const QString* sides[4] = {&top, &bottom, &left, &right};
  for (int k = 0; k < 4; ++k)
    doc->margins[k] = static_cast<int>(std::lround(Centimetres(*sides[k]) * TwipsPerCm));
}

// Type 0 adds to the header, any other to the footer; position 1 centres the number, 2 puts it
// right, others leave it left.
void TDocxWordBasic::InsertPageNumbers(int type, int position, int) {
  RequireDocument();
  TParagraph number;
  number.pageNumber = true;
  number.right = position == 2;
  number.centred = position == 1;
  (type == 0 ? doc->header : doc->footer).push_back(number);
}

void TDocxWordBasic::ViewHeader() {
  RequireDocument();
  doc->inHeader = true;
  // Each call starts a new header paragraph, and text goes into the header until
  // CloseViewHeaderFooter.
  doc->header.emplace_back();
}

void TDocxWordBasic::CloseViewHeaderFooter() {
  RequireDocument();
  // The table and cell are untouched, so the cursor returns to where it was before the header.
  doc->inHeader = false;
}

void TDocxWordBasic::Font(const QString& name, std::optional<int> points) {
  RequireDocument();
  doc->format.font = name;
  // 10 points gives halfPoints 20; without a size the old size stays.
  if (points)
    doc->format.halfPoints = 2 * *points;
}

QString TDocxWordBasic::FontName() {
  RequireDocument();
  return doc->format.font;
}

void TDocxWordBasic::RightPara() {
  RequireDocument();
  doc->Paragraph().right = true;
  // In the body, every later body paragraph is right-aligned too; only FileNew resets that.
  if (!doc->inHeader && doc->table < 0)
    doc->bodyStyle.right = true;
}

void TDocxWordBasic::Insert(const QString& text) {
  RequireDocument();
  const bool symbol = doc->format.font == "Symbol";
  // Each character advances position by one, whether it becomes text, a tab run or a new
  // paragraph.
  for (QChar c : text) {
    if (c == '\n') {
      doc->NewParagraph();
    } else if (c == '\t') {
      TRun tab{QString(), doc->format};
      tab.tab = true;
      doc->Paragraph().runs.push_back(tab);
    } else {
      // The letter is turned into Greek as it is inserted; RunProperties then leaves the font out
      // for it.
      doc->AddText(symbol ? SymbolCharacter(c) : c);
    }
    ++doc->position;
  }
}

void TDocxWordBasic::Underline() {
  RequireDocument();
  doc->format.underline = !doc->format.underline;
}

void TDocxWordBasic::Italic() {
  RequireDocument();
  doc->format.italic = !doc->format.italic;
}

void TDocxWordBasic::Subscript() {
  RequireDocument();
  // Turning subscript on or off always drops superscript.
  doc->format.subscript = !doc->format.subscript;
  doc->format.superscript = false;
}

void TDocxWordBasic::Superscript() {
  RequireDocument();
  doc->format.superscript = !doc->format.superscript;
  doc->format.subscript = false;
}

void TDocxWordBasic::TableInsertTable(int, int columns, int rows) {
  RequireDocument();
  // Tables are not nested and not put in the header; the first argument is ignored.
  if (doc->inHeader || doc->table >= 0 || columns < 1 || rows < 1)
    throw EWordBasicError("a table cannot be inserted here");
  TTable table;
  table.columns = columns;
  table.rows = rows;
  table.cells.resize(static_cast<size_t>(columns * rows));
  // Width 0 for every column: ColumnWidths shares the text width among them.
  table.widths.assign(static_cast<size_t>(columns), 0);
  doc->tables.push_back(table);
  TBlock block;
  block.table = static_cast<int>(doc->tables.size()) - 1;
  // In an empty paragraph the table takes its place and the paragraph follows
  // it; after text the table follows with a new paragraph. Either way LineDown
  // out of the table arrives in the paragraph after it.
  if (doc->body.back().paragraph.runs.empty()) {
    // The empty paragraph stays last, after the table.
    doc->body.insert(doc->body.end() - 1, block);
  } else {
    doc->body.push_back(block);
    doc->NewParagraph();
  }
  // The cursor enters the first cell; text now goes into the table until LineDown leaves it.
  doc->table = block.table;
  doc->cell = 0;
  doc->tableSelected = false;
}

void TDocxWordBasic::FormatBordersAndShading(int, int, int top, int left, int bottom, int right, int horizontal,
                                             int vertical) {
  RequireDocument();
  TTable& table = doc->Table();
  const int styles[6] = {top, left, bottom, right, horizontal, vertical};
  // Copied in the order top, left, bottom, right, inside horizontal, inside vertical; the first
  // two arguments are ignored.
  std::copy(std::begin(styles), std::end(styles), table.borders);
}

void TDocxWordBasic::TableSelectTable() {
  RequireDocument();
  // Called only for its throw outside a table.
  doc->Table();
  doc->tableSelected = true;
}

void TDocxWordBasic::TableSelectRow() {
  RequireDocument();
  const TTable& table = doc->Table();
  // With 3 columns and the cursor in cell 7: row 2, and the cursor moves to cell 6.
  doc->selectedRow = doc->cell / table.columns;
  doc->cell = doc->selectedRow * table.columns;
}

void TDocxWordBasic::TableColumnWidth(const QString& width, const QString&, int, int, int, int) {
  RequireDocument();
  TTable& table = doc->Table();
  // Sets the width of the cursor's column, in twips; the other arguments are ignored.
  table.widths[static_cast<size_t>(doc->cell % table.columns)] =
      static_cast<int>(std::lround(Centimetres(width) * TwipsPerCm));
}

void TDocxWordBasic::FormatTabs(const QString& position, const QString&, int align, int, int) {
  RequireDocument();
  const TTab tab{static_cast<int>(std::lround(Centimetres(position) * TwipsPerCm)), align};
  // A selected table takes the stop for all its cells, not for the paragraph.
  if (doc->tableSelected) {
    doc->Table().tabs.push_back(tab);
    return;
  }
  doc->Paragraph().tabs.push_back(tab);
  // In the body the stop also goes to every later body paragraph.
  if (!doc->inHeader && doc->table < 0)
    doc->bodyStyle.tabs.push_back(tab);
}

void TDocxWordBasic::StartOfColumn() {
  RequireDocument();
  // To the top row of the same column: cell 7 of 3 columns becomes 1.
  doc->cell %= doc->Table().columns;
  doc->tableSelected = false;
}

void TDocxWordBasic::StartOfRow() {
  RequireDocument();
  const int columns = doc->Table().columns;
  // To the first cell of the row: cell 7 of 3 columns becomes 6.
  doc->cell = doc->cell / columns * columns;
  doc->tableSelected = false;
}

void TDocxWordBasic::NextCell() {
  RequireDocument();
  TTable& table = doc->Table();
  ++doc->cell;
  // Past the last cell a new row follows, as in any word processor.
  if (doc->cell >= table.columns * table.rows) {
    // A 2 by 2 table at cell 3 grows to 3 rows with the cursor in cell 4.
    ++table.rows;
    table.cells.resize(static_cast<size_t>(table.columns * table.rows));
  }
  doc->tableSelected = false;
}

void TDocxWordBasic::LineDown() {
  RequireDocument();
  if (doc->table < 0)
    return;
  const TTable& table = doc->Table();
  // Down one row; from the last row the cursor leaves the table into the body paragraph after it.
  // Outside a table it does nothing.
  if (doc->cell / table.columns + 1 < table.rows)
    doc->cell += table.columns;
  else
    doc->table = -1;
  doc->tableSelected = false;
}

void TDocxWordBasic::CharRight() {
  RequireDocument();
  // Only drops the picture selection; the cursor does not move.
  doc->selectedPicture = -1;
}

void TDocxWordBasic::Cancel() {
  RequireDocument();
  doc->selectedRow = -1;
  doc->tableSelected = false;
}

void TDocxWordBasic::BorderLineStyle(int style) {
  RequireDocument();
  doc->borderStyle = style;
}

void TDocxWordBasic::BorderBottom(int on) {
  RequireDocument();
  if (doc->selectedRow < 0)
    throw EWordBasicError("no row selected");
  TTable& table = doc->Table();
  for (int col = 0; col < table.columns; ++col)
    table.cells[static_cast<size_t>(doc->selectedRow * table.columns + col)].bottomBorder = on ? doc->borderStyle : 0;
}

int TDocxWordBasic::GetSelStartPos() {
  RequireDocument();
  return doc->position;
}

void TDocxWordBasic::EditPaste(const QImage& image) {
  RequireDocument();
  if (image.isNull())
    throw EWordBasicError("nothing to paste");
  TPicture picture;
  QBuffer buffer(&picture.png);
  buffer.open(QIODevice::WriteOnly);
  // The picture is kept as PNG bytes whatever its source format.
  image.save(&buffer, "PNG");
  // At 96 dots per inch until the picture is sized.
  picture.width = static_cast<qint64>(image.width()) * 9525;
  picture.height = static_cast<qint64>(image.height()) * 9525;
  doc->pictures.push_back(picture);
  TRun run{QString(), doc->format};
  run.picture = static_cast<int>(doc->pictures.size()) - 1;
  // The picture lands in the current paragraph: header, cell or body.
  doc->Paragraph().runs.push_back(run);
  ++doc->position;
}

void TDocxWordBasic::SetSelRange(int start, int end) {
  RequireDocument();
  // Only a pasted picture is ever selected: the last one, when the range holds it.
  doc->selectedPicture = !doc->pictures.empty() && end == doc->position && end - start == 1
                             ? static_cast<int>(doc->pictures.size()) - 1
                             : -1;
}

void TDocxWordBasic::FormatPicture(int, const QString&, const QString&, const QString&, const QString&, int, int,
                                   const QString& width, const QString& height) {
  RequireDocument();
  if (doc->selectedPicture < 0)
    throw EWordBasicError("no picture selected");
  TPicture& picture = doc->pictures[static_cast<size_t>(doc->selectedPicture)];
  // Centimetres to EMU: 8 cm gives 2,880,000.
  picture.width = std::llround(Centimetres(width) * EmuPerCm);
  picture.height = std::llround(Centimetres(height) * EmuPerCm);
}

QByteArray TDocxWordBasic::DocumentXml() const {
  RequireDocument();
  // With the default margins 11906 − 850 − 850 = 10206 twips.
  const int textWidth = PageWidth - doc->margins[2] - doc->margins[3];
  QString x = QString(XmlHead) + "<w:document " + Namespaces + "><w:body>";
  for (size_t k = 0; k < doc->body.size(); ++k) {
    const TBlock& block = doc->body[k];
    if (block.table < 0) {
      // Pictures keep with their caption row below them.
      const bool captioned = k + 1 < doc->body.size() && doc->body[k + 1].table >= 0;
      x += ParagraphXml(block.paragraph, {}, doc->pictures, captioned && HoldsPicture(block.paragraph));
      continue;
    }
    const TTable& table = doc->tables[static_cast<size_t>(block.table)];
    const std::vector<int> widths = ColumnWidths(table, textWidth, doc->pictures);
    // The table's own width is left automatic; the grid and each cell's dxa width carry the column
    // widths.
    x += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    const char* sides[6] = {"top", "left", "bottom", "right", "insideH", "insideV"};
    for (int k = 0; k < 6; ++k)
      x += BorderXml(sides[k], table.borders[k]);
    x += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (int w : widths)
      x += QString("<w:gridCol w:w=\"%1\"/>").arg(w);
    x += "</w:tblGrid>";
    for (int row = 0; row < table.rows; ++row) {
      // A row stays whole on one page.
      x += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
      for (int col = 0; col < table.columns; ++col) {
        const TCell& cell = table.cells[static_cast<size_t>(row * table.columns + col)];
        x += QString("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>").arg(widths[static_cast<size_t>(col)]);
        if (cell.bottomBorder > 0)
          x += "<w:tcBorders>" + BorderXml("bottom", cell.bottomBorder) + "</w:tcBorders>";
        x += "</w:tcPr>";
        for (const TParagraph& paragraph : cell.paragraphs)
          x += ParagraphXml(paragraph, table.tabs, doc->pictures);
        x += "</w:tc>";
      }
      x += "</w:tr>";
    }
    x += "</w:tbl>";
  }
  // margins holds top, bottom, left, right while pgMar is filled top, right, bottom, left; header
  // and footer sit 567 twips (1 cm) from the edge. rIdHeader and rIdFooter must match the
  // relationships WriteDocx writes.
  x += QString("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
               "<w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/><w:pgSz w:w=\"%1\" w:h=\"%2\"/>"
               "<w:pgMar w:top=\"%3\" w:right=\"%4\" w:bottom=\"%5\" w:left=\"%6\" w:header=\"567\" "
               "w:footer=\"567\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>")
           .arg(PageWidth)
           .arg(PageHeight)
           .arg(doc->margins[0])
           .arg(doc->margins[3])
           .arg(doc->margins[1])
           .arg(doc->margins[2]);
  return x.toUtf8();
}

namespace {

// An empty header or footer gets one empty paragraph so the part is never without one.
QByteArray PartXml(const char* element, const std::vector<TParagraph>& paragraphs,
                   const std::vector<TPicture>& pictures) {
  QString x = QString(XmlHead) + "<w:" + element + " " + Namespaces + ">";
  for (const TParagraph& paragraph : paragraphs)
    x += ParagraphXml(paragraph, {}, pictures);
  if (paragraphs.empty())
    x += "<w:p/>";
  return (x + "</w:" + element + ">").toUtf8();
}

} // namespace

QByteArray TDocxWordBasic::HeaderXml() const {
  RequireDocument();
  return PartXml("hdr", doc->header, doc->pictures);
}

QByteArray TDocxWordBasic::FooterXml() const {
  RequireDocument();
  return PartXml("ftr", doc->footer, doc->pictures);
}

bool TDocxWordBasic::WriteDocx(const QString& fileName) const {
  RequireDocument();
  std::vector<std::pair<QString, QByteArray>> parts;
  // PNG, XML and relationship parts are typed by extension; document, header and footer need
  // overrides for their own types.
  QString types =
      QString(XmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/header1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
      "<Override PartName=\"/word/footer1.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>";
  parts.emplace_back("[Content_Types].xml", types.toUtf8());
  parts.emplace_back("_rels/.rels",
                     QString(QString(XmlHead) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>")
                         .toUtf8());
  const QString relation = "<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/%2\" Target=\"%3\"/>";
  QString rels =
      QString(XmlHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      relation.arg("rIdHeader", "header", "header1.xml") + relation.arg("rIdFooter", "footer", "footer1.xml");
  for (size_t k = 0; k < doc->pictures.size(); ++k) {
    const QString name = QString("image%1.png").arg(k + 1);
    rels += relation.arg(QString("rIdImage%1").arg(k + 1), "image", "media/" + name);
    parts.emplace_back("word/media/" + name, doc->pictures[k].png);
  }
  parts.emplace_back("word/_rels/document.xml.rels", (rels + "</Relationships>").toUtf8());
  parts.emplace_back("word/document.xml", DocumentXml());
  parts.emplace_back("word/header1.xml", HeaderXml());
  parts.emplace_back("word/footer1.xml", FooterXml());

  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive)
    return false;
  for (const auto& [name, bytes] : parts) {
    // With 0 as the last argument libzip does not free the bytes; they are read at zip_close, and
    // parts lives until then.
    zip_source_t* source = zip_source_buffer(archive, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
    if (!source || zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      // A source that zip_file_add did not accept is still owned here and freed.
      if (source)
        zip_source_free(source);
      zip_discard(archive);
      return false;
    }
  }
  // Nothing is written before zip_close; when it fails the archive is discarded and the caller
  // sees false.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return true;
}

namespace {

// Saved files get what the user's mask leaves of read and write for all, as
// the project files do.
void GiveSavedFileMode(const QString& name) {
  // umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(QFile::encodeName(name).constData(), 0666 & ~mask);
}

// A closing line naming the written file, added to every message so the user can find the report.
QString WrittenLine(const QString& name) { return "Файл отчета:\n" + QDir::toNativeSeparators(name); }

// Not started and failed runs warn; a crash is shown as code −1; a clean exit reports the printer
// used.
TWordFeedback PrintOutcome(const TPrintRunEnd& end, const QString& printer, const QString& name) {
  if (!end.started)
    return {QMessageBox::Warning, "Отчет не напечатан: LibreOffice не удалось запустить.\n" + WrittenLine(name)};
  if (end.crashed || end.exitCode != 0)
    return {QMessageBox::Warning, QString("Отчет не напечатан: LibreOffice не смог отправить его на печать (код %1).\n")
                                          .arg(end.crashed ? -1 : end.exitCode) +
                                      WrittenLine(name)};
  return {QMessageBox::Information,
          QString("Отчет отправлен на печать через LibreOffice на принтер по умолчанию (%1).\n").arg(printer) +
              WrittenLine(name)};
}

} // namespace

QString TDocxWordBasic::WriteToFile() {
  RequireDocument();
  // Without a name of its own the report goes to a fixed file in the home folder.
  const QString target = fileName.isEmpty() ? QDir::home().filePath("Отчет.docx") : fileName;
  // Cleared so that a failure that set no errno shows no reason text.
  errno = 0;
  if (!WriteDocx(target)) {
    const int reason = errno;
    QString text = "Не удалось записать файл отчета:\n" + QDir::toNativeSeparators(target);
    if (reason != 0)
      text += ": " + QString::fromLocal8Bit(std::strerror(reason));
    throw EReportFileError(text);
  }
  // The mode is given only after a successful write; written records the file for later use.
  GiveSavedFileMode(target);
  written = target;
  return target;
}

void TDocxWordBasic::AppShow() {
  const QString name = WriteToFile();
  // The desktop's program for .docx comes first; LibreOffice is only tried when that fails.
  if (ModalCalls().OpenUrl(QUrl::fromLocalFile(name)))
    return;
  // A desktop that knows no program for .docx may still have the LibreOffice
  // that prints the report.
  const QString office = OfficeProgram();
  if (office.isEmpty()) {
    feedback = {QMessageBox::Information,
                "Отчет записан, но на этом компьютере нет программы, которая открывает документы .docx "
                "(например, LibreOffice Writer).\n" +
                    WrittenLine(name)};
    return;
  }
  // Both fallbacks leave a message in feedback rather than throwing, as the file is already
  // written.
  if (!StartOfficeShow(office, name))
    feedback = {QMessageBox::Warning,
                "Отчет записан, но не открыт: LibreOffice не удалось запустить.\n" + WrittenLine(name)};
}

void TDocxWordBasic::FilePrint() {
  const QString name = WriteToFile();
  const QString office = OfficeProgram();
  // Printing needs LibreOffice and a default printer, checked in turn; each miss leaves a warning
  // and prints nothing.
  if (office.isEmpty()) {
    feedback = {QMessageBox::Warning, "Отчет не напечатан: для печати нужен LibreOffice (программа soffice), "
                                      "а он не установлен.\n" +
                                          WrittenLine(name)};
    return;
  }
  // LibreOffice ends well also when there is nothing to print to.
  const QString printer = DefaultPrinter();
  if (printer.isEmpty()) {
    feedback = {QMessageBox::Warning, "Отчет не напечатан: на этом компьютере не настроен принтер "
                                      "(нет принтера по умолчанию).\n" +
                                          WrittenLine(name)};
    return;
  }
  // The window stays usable while LibreOffice works; its outcome is told when it ends.
  StartOfficePrint(office, name, [printed = printed, name, printer](const TPrintRunEnd& end) {
    if (printed)
      printed(PrintOutcome(end, printer, name));
  });
}

// Later calls that need a document throw until the next FileNew.
void TDocxWordBasic::FileClose(int) { doc.reset(); }

void TDocxWordBasic::FileExit() {}
