/*
 * Builds the shared table dialog: a grid with a hidden header row 0 and data rows from 1, "новый"
 * and "удалить" buttons, OK and Cancel, and an optional band of group headings above the columns.
 * The texts a subclass fills in are kept with KeepFilledTexts; Edited compares against them, and
 * CheckOrRefuse restores one of them when a number cell does not read. SetCalcState turns editing
 * on or off, which gates the buttons, the per-column edit triggers and the check on OK. Cells in
 * chooser columns never get a text editor; a double click or an editing key opens the chooser
 * instead, and colour cells are painted in the colour their COLORREF text holds.
 */
#include "model/dialogs/ModelTableDialog.h"

#include "base/ModalCalls.h"
#include "data/TextConversion.h"
#include "maps/Stringgrids.h"
#include "model/dialogs/ChooserCellDelegate.h"
#include "model/dialogs/ParamDialogLayout.h"
#include "model/store/Inhomogeneities.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <korvane.h>

#include <algorithm>

namespace {

// The colour a colour cell falls back to when its text is not an integer. As a COLORREF it is
// QColor(255, 0, 0).
constexpr int DefaultColour = 255;
// Rows the table shows at least.
constexpr int VisibleRows = 3;

// Strict conversion throws EConvertError on text that is not a whole integer; that case yields
// fallback instead.
int IntegerOr(const QString& text, int fallback) {
  try {
    return StrToIntStrict(text.toStdString());
  } catch (const EConvertError&) {
    return fallback;
  }
}

// COLORREF keeps red in the low byte.
QColor FromColorRef(int colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// Inverse of FromColorRef, e.g. QColor(0, 128, 255) gives 0 | 32768 | 16711680 = 16744448.
int ToColorRef(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

// A missing or invalid colour from the modal-call layer counts as a cancel, so the cell keeps its
// text.
std::optional<int> AskColour(QWidget* parent, int initial) {
  const std::optional<QColor> chosen = ModalCalls().ChooseColour(parent, FromColorRef(initial));
  if (!chosen || !chosen->isValid())
    return std::nullopt;
  return ToColorRef(*chosen);
}

// The keys with which a user starts to edit a cell: text, F2, Enter, Space.
bool StartsEditing(const QKeyEvent& key) {
  // Keys with Ctrl, Alt or Meta are shortcuts, not typing, so they never open a chooser.
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  switch (key.key()) {
  case Qt::Key_F2:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space: return true;
  // Any other key counts only when its text starts with a printable character.
  default: return !key.text().isEmpty() && key.text().at(0).isPrint();
  }
}

} // namespace

// The grid starts with two rows: the hidden header row and a single data row. chooseColor defaults
// to AskColour and can be replaced through SetColorChooser.
TModelTableDialog::TModelTableDialog(QWidget* owner, int columns, int colourCol, int firstInteger)
    : QDialog(owner), colourColumn(colourCol), firstIntegerColumn(firstInteger), chooseColor(AskColour) {
  SGdata = new QTableWidget(2, columns, this);
  SGdata->setObjectName("SGdata");
  SGdata->verticalHeader()->hide();
  SGdata->verticalHeader()->setDefaultSectionSize(20);
  SetGridFixed(*SGdata, 0, 1);
  // Row 0 is the grid's fixed header row; the column captions stand above it.
  SGdata->setRowHidden(0, true);
  // The delegate asks ChooserCells which cells must get no editor: data rows in chooser columns.
  SGdata->setItemDelegate(new TChooserCellDelegate(ChooserCells(), SGdata));
  // The filter keeps the group headings in place when the grid moves or resizes, and turns editing
  // keys in chooser cells into the chooser.
  SGdata->installEventFilter(this);
  add = new QPushButton(QStringLiteral("новый"), this);
  del = new QPushButton(QStringLiteral("удалить"), this);
  Ok = new QPushButton(QStringLiteral("Ok"), this);
  Ok->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("Отмена"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(del);
  buttons->addStretch();
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  // The band above the grid holds the headings of column groups; it stays
  // empty and flat for a table without groups.
  groupBand = new QWidget(this);
  groupBand->setObjectName("GroupBand");
  groupBand->hide();
  // At least three data rows stay visible, measured by the default row height of 20 set above.
  SGdata->setMinimumHeight(GridHeightFor(SGdata, VisibleRows));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->addWidget(groupBand);
  layout->addWidget(SGdata);
  // Spacing is 0 so the heading band sits flush on the grid; only the buttons get the usual
  // vertical gap.
  layout->addSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, &TModelTableDialog::addClick);
  connect(del, &QPushButton::clicked, this, &TModelTableDialog::delClick);
  connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Edit triggers depend on the current column, so they are recomputed whenever the current cell
  // moves.
  connect(SGdata, &QTableWidget::currentCellChanged, this, [this](int row, int col) { SGdataSelectCell(row, col); });
  connect(SGdata, &QTableWidget::cellDoubleClicked, this, &TModelTableDialog::SGdataDblClick);
  // Headings follow both column resizing and horizontal scrolling, since either shifts the
  // sections under them.
  connect(SGdata->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceGroupHeadings(); });
  connect(SGdata->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceGroupHeadings(); });
  // A text typed or set in the colour column repaints that cell. PaintColourCell changes the item
  // only when its colour differs, so the itemChanged it raises itself ends there.
  connect(SGdata, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == colourColumn)
      PaintColourCell(item->row());
  });
  // Runs last because it needs the buttons and the grid created above.
  ApplyEditable();
}

// Snapshot of every data row; filledTexts[r - 1] holds grid row r, column by column.
void TModelTableDialog::KeepFilledTexts() {
  filledTexts.clear();
  for (int r = 1; r < SGdata->rowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < SGdata->columnCount(); ++c)
      row.push_back(GridCell(*SGdata, c, r));
    filledTexts.push_back(row);
  }
}

// A different number of data rows is already an edit. QStringList::value gives an empty string for
// a column the snapshot lacks.
bool TModelTableDialog::Edited() const {
  if (static_cast<size_t>(std::max(SGdata->rowCount() - 1, 0)) != filledTexts.size())
    return true;
  for (int r = 1; r < SGdata->rowCount(); ++r)
    for (int c = 0; c < SGdata->columnCount(); ++c)
      if (GridCell(*SGdata, c, r) != filledTexts[static_cast<size_t>(r - 1)].value(c))
        return true;
  return false;
}

// Rows are read top to bottom and columns left to right, stopping at the first column that is not
// a number column, so the first failing cell in that order is reported. TryStrToFloatAny decides
// what reads.
bool TModelTableDialog::NumbersRead(int* refusedRow, int* refusedCol) const {
  // An empty first cell makes the list empty: nothing else is read.
  if (SGdata->rowCount() < 2 || GridCell(*SGdata, 0, 1).isEmpty())
    return true;
  for (int r = 1; r < SGdata->rowCount(); ++r)
    for (int c = 0; c < SGdata->columnCount() && IsNumberColumn(c); ++c) {
      double value = 0;
      if (!TryStrToFloatAny(GridCell(*SGdata, c, r).toStdString(), value)) {
        if (refusedRow)
          *refusedRow = r;
        if (refusedCol)
          *refusedCol = c;
        return false;
      }
    }
  return true;
}

QString TModelTableDialog::FilledText(int row, int col) const {
  // A row added since filling started as a copy of a filled one; the last
  // filled row stands in for it.
  if (filledTexts.empty())
    return QString();
  // The index is clamped to the last snapshot row, e.g. with 3 filled rows, grid row 5 uses
  // filledTexts[2].
  const QStringList& filled = filledTexts[std::min<size_t>(row - 1, filledTexts.size() - 1)];
  return col < filled.size() ? filled[col] : QString();
}

// Without a header item the column number is used. Each group containing the column is prefixed,
// e.g. heading "G" over header "H" gives "G, H".
QString TModelTableDialog::ColumnName(int col) const {
  const QTableWidgetItem* header = SGdata->horizontalHeaderItem(col);
  QString name = header ? header->text() : QString::number(col);
  for (int i = 0; i < groupColumns.size(); ++i)
    if (groupColumns[i].first <= col && col <= groupColumns[i].second)
      name = groupHeadings[i]->text() + ", " + name;
  return name;
}

// EndCellEditing comes first so that text still in an open editor is part of what is checked.
bool TModelTableDialog::CheckOrRefuse() {
  EndCellEditing();
  int row = 0, col = 0;
  if (NumbersRead(&row, &col))
    return true;
  // The refused cell goes back to its filled text before the message is shown. The row in the
  // message is the grid row, which counts data rows from 1 because row 0 is hidden.
  SetGridCell(*SGdata, col, row, FilledText(row, col));
  SGdata->setCurrentCell(row, col);
  SGdata->setFocus();
  ShowErrorMessage(this, QStringLiteral("Недопустимое значение поля \"%1\" в строке %2: число слишком велико.")
                             .arg(ColumnName(col))
                             .arg(row));
  return false;
}

// A read-only table is not checked, since nothing from it is applied.
void TModelTableDialog::accept() {
  if (editable && !CheckOrRefuse())
    return;
  QDialog::accept();
}

void TModelTableDialog::SetCalcState(int state) {
  calcState = state;
  // MaterialTableEditable maps the calculation state to whether the table may change.
  editable = MaterialTableEditable(state);
  ApplyEditable();
}

void TModelTableDialog::ApplyEditable() {
  add->setEnabled(editable);
  del->setEnabled(editable);
  // Re-derives the edit triggers for the current cell under the new mode.
  SGdataSelectCell(SGdata->currentRow(), SGdata->currentColumn());
}

void TModelTableDialog::SGdataSelectCell(int, int col) {
  // Chooser columns take no typed text; a table in use by a run takes none at all.
  const bool typing = editable && !IsChooserColumn(col);
  // With typing allowed, a double click, F2 or any key opens an editor; chooser columns and
  // read-only tables get none.
  SGdata->setEditTriggers(typing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed
                                 : QAbstractItemView::NoEditTriggers);
  SGdata->viewport()->update();
}

void TModelTableDialog::EndCellEditing() {
  // Moving the current index commits and closes an open editor.
  const QModelIndex current = SGdata->currentIndex();
  SGdata->setCurrentIndex(QModelIndex());
  SGdata->setCurrentIndex(current);
}

TChooserCellDelegate::TIsChooser TModelTableDialog::ChooserCells() const {
  // The predicate captures this; the delegate is a child of SGdata, which the dialog owns, so it
  // never outlives the dialog.
  return [this](const QModelIndex& index) { return index.row() >= 1 && IsChooserColumn(index.column()); };
}

// No current row (-1) or the hidden header row both map to the first data row.
int TModelTableDialog::DataRow() const { return std::max(SGdata->currentRow(), 1); }

// Without an engine record the result is 0. For example N2 = 11 and CellSize2 = 0.5 give 5.0.
double TModelTableDialog::L2() const { return heap ? (heap->N2 - 1) * heap->CellSize2 : 0.0; }

void TModelTableDialog::addClick() {
  if (!editable)
    return;
  EndCellEditing();
  // New rows may lack a painted colour cell, so all colour cells are repainted afterwards.
  GridInsertRow(*SGdata, DataRow(), false);
  PaintColourCells();
}

void TModelTableDialog::delClick() {
  if (!editable)
    return;
  EndCellEditing();
  // Row count 2 means the header plus one data row: the last data row is never deleted but reset
  // to the defaults.
  if (SGdata->rowCount() > 2)
    GridDeleteRow(*SGdata, DataRow());
  else
    SetDefaultRow();
  PaintColourCells();
}

// Only data rows of chooser columns in an editable table open a chooser.
void TModelTableDialog::SGdataDblClick() {
  const int row = SGdata->currentRow();
  const int col = SGdata->currentColumn();
  if (editable && row >= 1 && IsChooserColumn(col))
    OpenChooser(row, col);
}

// The base class knows only the colour chooser; other chooser columns are left to subclasses
// overriding this.
void TModelTableDialog::OpenChooser(int row, int col) {
  if (col != colourColumn || !chooseColor)
    return;
  // The chooser starts from the cell's colour, or from DefaultColour when the text is not an
  // integer.
  const std::optional<int> chosen = chooseColor(this, IntegerOr(GridCell(*SGdata, col, row), DefaultColour));
  if (chosen)
    SetGridCell(*SGdata, col, row, QString::number(*chosen));
  // Repainted even on cancel, which also creates a missing colour item through SetGridCell.
  PaintColourCell(row);
}

// Widths beyond the column count are ignored; each column is at least as wide as its header's size
// hint.
void TModelTableDialog::SetColumnWidths(const QList<int>& widths) {
  for (int c = 0; c < widths.size() && c < SGdata->columnCount(); ++c)
    SGdata->setColumnWidth(c, std::max(widths[c], SGdata->horizontalHeader()->sectionSizeHint(c)));
  FitWidthToColumns();
}

// The needed width is the sum of the columns, both frame sides and a vertical scroll bar's extent.
// The dialog only ever grows here, never shrinks.
void TModelTableDialog::FitWidthToColumns() {
  int columns = 0;
  for (int c = 0; c < SGdata->columnCount(); ++c)
    columns += SGdata->columnWidth(c);
  const int gridWidth =
      columns + 2 * SGdata->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SGdata);
  SGdata->setMinimumWidth(gridWidth);
  const QMargins margins = layout()->contentsMargins();
  if (width() < gridWidth + margins.left() + margins.right())
    resize(gridWidth + margins.left() + margins.right(), height());
}

// Headings are named GroupHeading0, GroupHeading1 and so on in the order added. The band takes the
// height of the latest heading and becomes visible.
void TModelTableDialog::AddColumnGroup(int first, int last, const QString& text) {
  auto* heading = new QLabel(text, groupBand);
  heading->setObjectName(QStringLiteral("GroupHeading%1").arg(groupHeadings.size()));
  heading->setAlignment(Qt::AlignCenter);
  groupHeadings.push_back(heading);
  groupColumns.push_back({first, last});
  groupBand->setFixedHeight(heading->sizeHint().height());
  groupBand->show();
  PlaceGroupHeadings();
}

void TModelTableDialog::PlaceGroupHeadings() {
  // The band lines up with the grid, so a heading spans its columns' sections.
  const QHeaderView* header = SGdata->horizontalHeader();
  // sectionViewportPosition counts from the grid's viewport, so the grid's offset inside the
  // band's parent plus its frame converts it to band coordinates. Scrolled-away sections get
  // negative positions, so headings scroll with the grid.
  const int origin = SGdata->geometry().left() - groupBand->geometry().left() + SGdata->frameWidth();
  for (int i = 0; i < groupHeadings.size(); ++i) {
    const auto [first, last] = groupColumns[i];
    const int left = origin + header->sectionViewportPosition(first);
    const int right = origin + header->sectionViewportPosition(last) + header->sectionSize(last);
    groupHeadings[i]->setGeometry(left, 0, right - left, groupBand->height());
  }
}

// Layout geometry is final only once the dialog is shown, so width and heading placement are
// redone here.
void TModelTableDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FitWidthToColumns();
  PlaceGroupHeadings();
}

bool TModelTableDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SGdata && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceGroupHeadings();
  // A key that would start editing opens the chooser of a chooser cell, as a
  // double click does; moving on with Tab or the arrows stays possible.
  if (watched == SGdata && event->type() == QEvent::KeyPress && IsChooserColumn(SGdata->currentColumn()) &&
      SGdata->currentRow() >= 1 && StartsEditing(*static_cast<QKeyEvent*>(event))) {
    // The key is consumed so it does not also reach the grid.
    SGdataDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Row 0 is the hidden header and is never painted.
void TModelTableDialog::PaintColourCell(int row) {
  if (row < 1)
    return;
  QTableWidgetItem* item = SGdata->item(row, colourColumn);
  if (!item) {
    // A missing item is created with the default colour text; the itemChanged this raises calls
    // back here and paints it.
    SetGridCell(*SGdata, colourColumn, row, QString::number(DefaultColour));
    return; // setting the text painted it
  }
  const QColor colour = FromColorRef(IntegerOr(item->text(), DefaultColour));
  if (item->background().color() != colour || item->background().style() != Qt::SolidPattern) {
    // The text takes the same colour as the background, so the number stays hidden and only the
    // colour shows.
    item->setBackground(colour);
    item->setForeground(colour);
  }
}

// Repaints every data row, e.g. after rows were inserted or deleted.
void TModelTableDialog::PaintColourCells() {
  for (int r = 1; r < SGdata->rowCount(); ++r)
    PaintColourCell(r);
}
