/*
 * Edits inhomogeneities in a twelve-column grid whose data rows start at row 1, with one
 * inhomogeneity per row. The shape and transparency cells hold integer tags, and a delegate shows
 * them as names with a painted drop-down button. A click on such a cell stores it as the popup
 * cell and opens a menu, and the chosen action's integer data is written back into that cell.
 * SetItems fills the grid from records through the heap. ReadItems turns the grid back into
 * records and rebuilds the material table. RasterizeInhomogeneities passes a list, with the gis
 * and a heap value, to the free function of the same name.
 */
#include "model/dialogs/FormInhomogeneities.h"

#include "maps/Stringgrids.h"
#include "model/dialogs/InhomogeneityCellText.h"
#include "model/store/Inhomogeneities.h"
#include "model/store/layers/ModelLayerStamping.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTableWidget>

#include <korvane.h>

TFInhomogeneities* FInhomogeneities = nullptr;

namespace {

// Columns 0 to 8 hold numbers; 9 to 11 are the shape, colour and transparency choosers that
// IsChooserColumn reports.
constexpr int InhomogeneityColumnCount = 12;
constexpr int ShapeColumn = 9;
constexpr int InhomogeneityColourColumn = 10;
constexpr int AlphaColumn = 11;
// Width in pixels of the painted drop-down button, also reserved in the chooser column widths;
// ArrowWidth and ArrowHeight size the arrow inside it.
constexpr int DropDownWidth = 12;
constexpr int ArrowWidth = 9;
constexpr int ArrowHeight = 5;

// Only data rows, from row 1, of the shape and transparency columns get the button; the colour
// column is a chooser without one.
bool IsDropDownCell(const QModelIndex& index) {
  return index.row() >= 1 && (index.column() == ShapeColumn || index.column() == AlphaColumn);
}

// The drop-down button at the right of a shape or transparency cell: light
// grey, raised by a white and a black edge, with a black arrow pointing down.
void PaintDropDownButton(QPainter& painter, const QRect& cell) {
  // The button takes the rightmost DropDownWidth pixels of the cell at full height: for a cell
  // spanning x 100 to 199 it covers 188 to 199.
  const QRect button(cell.right() - DropDownWidth + 1, cell.top(), DropDownWidth, cell.height());
  painter.save();
  // Antialiasing is off so the one-pixel edges and arrow rows land on whole pixels; save and
  // restore keep this setting and the pens from reaching the rest of the painting.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(button, QColor(0xC0, 0xC0, 0xC0));
  painter.setPen(Qt::white);
  painter.drawLine(button.topLeft(), button.topRight());
  painter.drawLine(button.topLeft(), button.bottomLeft());
  painter.setPen(Qt::black);
  painter.drawLine(button.bottomLeft(), button.bottomRight());
  painter.drawLine(button.topRight(), button.bottomRight());
  const int left = button.left() + 2;
  // The arrow is centred vertically but starts at least one pixel below the top: a 20-pixel cell
  // gives an offset of (20 - 5) / 2 = 7.
  const int top = cell.top() + std::max(1, (cell.height() - ArrowHeight) / 2);
  // Each row is two pixels narrower than the one above, from 9 pixels down to 1, which draws the
  // downward triangle.
  for (int row = 0; row < ArrowHeight; ++row)
    painter.drawLine(left + row, top + row, left + ArrowWidth - 1 - row, top + row);
  painter.restore();
}

// Shows the shape and transparency integers as their names, with a drop-down
// button; the cells keep the integers.
class TInhomogeneityDelegate : public TChooserCellDelegate {
public:
  using TChooserCellDelegate::TChooserCellDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base draws the cell first, with the text chosen in initStyleOption, and the button is
    // painted over its right end.
    TChooserCellDelegate::paint(painter, option, index);
    if (IsDropDownCell(index))
      PaintDropDownButton(*painter, option.rect);
  }

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    TChooserCellDelegate::initStyleOption(option, index);
    // The integer in the cell is turned into the name shown; every other cell keeps the base's
    // text.
    const std::string text = index.data(Qt::DisplayRole).toString().toStdString();
    if (index.row() >= 1 && index.column() == ShapeColumn)
      option->text = QString::fromStdString(ShapeCellText(text));
    else if (index.row() >= 1 && index.column() == AlphaColumn)
      option->text = QString::fromStdString(AlphaCellText(text));
  }
};

} // namespace

// Passes the column count and the colour and shape columns to the base, then sets headers, widths,
// the delegate and both menus, and ends by filling the default row.
TFInhomogeneities::TFInhomogeneities(QWidget* owner)
    : TModelTableDialog(owner, InhomogeneityColumnCount, InhomogeneityColourColumn, ShapeColumn) {
  setObjectName("FInhomogeneities");
  setWindowTitle(QStringLiteral("Неоднородности"));
  resize(740, 199);
  SGdata->setHorizontalHeaderLabels({QStringLiteral("x, м"), QStringLiteral("y, м"), QStringLiteral("z, м"),
                                     QStringLiteral("x, м"), QStringLiteral("y, м"), QStringLiteral("z, м"),
                                     QStringLiteral("ε"), QStringLiteral("σ, См/м"), QStringLiteral("ρ, Кл/м³"),
                                     QStringLiteral("форма"), QStringLiteral("цвет"), QStringLiteral("прозр.")});
  // Tooltips are set by column index, so they must follow the header order above: 6 is ε, 8 is ρ
  // and 11 is transparency.
  SGdata->horizontalHeaderItem(6)->setToolTip(QStringLiteral("относительная диэлектрическая проницаемость"));
  SGdata->horizontalHeaderItem(8)->setToolTip(QStringLiteral("плотность индуцированного объемного заряда"));
  SGdata->horizontalHeaderItem(11)->setToolTip(QStringLiteral("степень прозрачности"));
  // The shape and transparency cells hold their longest name beside the button.
  const int margin = 2 * (SGdata->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, SGdata) + 1);
  // Returns the given width or, if wider, the widest name plus the focus margins and the button
  // width.
  const auto chooserWidth = [&](std::initializer_list<const char*> names, int width) {
    for (const char* name : names)
      width =
          std::max(width, SGdata->fontMetrics().horizontalAdvance(QString::fromUtf8(name)) + margin + DropDownWidth);
    return width;
  };
  SetColumnWidths({60, 60, 60, 60, 60, 60, 60, 60, 62, chooserWidth({"эллипсоид", "\"кубик\""}, 77), 44,
                   chooserWidth({"100%"}, 39)});
  AddColumnGroup(0, 2, QStringLiteral("положение центра"));
  AddColumnGroup(3, 5, QStringLiteral("размеры"));
  // The delegate has the grid as its QObject parent, which deletes it.
  SGdata->setItemDelegate(new TInhomogeneityDelegate(ChooserCells(), SGdata));

  PMshape = new QMenu(this);
  // An action's data is the tag written into the cell: 0 for the box and 1 for the ellipsoid,
  // which is the default row's shape.
  PMshape->addAction(QStringLiteral("\"кубик\""))->setData(0);
  PMshape->addAction(QStringLiteral("эллипсоид"))->setData(1);
  PMalpha = new QMenu(this);
  const int alphaTags[] = {6554, 13107, 19661, 26214, 32768, 39322, 45875, 52429, 58982};
  // Nine actions labelled 90% down to 10% in steps of ten, each tagged with the matching alphaTags
  // entry; the action added after them carries 65536, the default row's value.
  for (int i = 0; i < 9; ++i)
    PMalpha->addAction(QStringLiteral("%1%").arg(90 - 10 * i))->setData(alphaTags[i]);
  PMalpha->addAction(QStringLiteral("не прозрачный"))->setData(65536);
  connect(PMshape, &QMenu::triggered, this, &TFInhomogeneities::PMIshapeClick);
  connect(PMalpha, &QMenu::triggered, this, &TFInhomogeneities::PMIalphaClick);
  connect(SGdata, &QTableWidget::cellClicked, this, &TFInhomogeneities::SGdataClick);
  SetDefaultRow();
}

void TFInhomogeneities::SetDefaultRow() {
  // Clears row 1, then sets the chooser defaults: shape 1 (the ellipsoid in PMshape), colour 255
  // and transparency 65536 (the tag of the non-transparent action).
  GridClearCells(*SGdata, 0, 1, -1, 1);
  SetGridCell(*SGdata, InhomogeneityColourColumn, 1, QStringLiteral("255"));
  SetGridCell(*SGdata, ShapeColumn, 1, QStringLiteral("1"));
  SetGridCell(*SGdata, AlphaColumn, 1, QStringLiteral("65536"));
}

bool TFInhomogeneities::IsChooserColumn(int col) const {
  return col == ShapeColumn || col == InhomogeneityColourColumn || col == AlphaColumn;
}

void TFInhomogeneities::SetItems(const std::vector<TInhomogeneityRecord>& records) {
  items = records;
  // Without a heap no rows can be derived, so the grid falls back to one default row, as for an
  // empty list, while items still keeps the records given.
  const std::vector<TInhomogeneityRow> rows =
      heap ? InhomogeneityRows(records, *heap) : std::vector<TInhomogeneityRow>{};
  if (rows.empty()) {
    SGdata->setRowCount(2);
    SetDefaultRow();
  } else {
    // One grid row per record plus row 0, with record k in grid row k + 1.
    SGdata->setRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t k = 0; k < rows.size(); ++k)
      for (int c = 0; c < InhomogeneityColumnCount; ++c)
        SetGridCell(*SGdata, c, static_cast<int>(k) + 1, QString::fromStdString(rows[k][c]));
  }
  PaintColourCells();
  KeepFilledTexts();
}

std::vector<TInhomogeneityRecord> TFInhomogeneities::ReadItems() {
  // A number too large to be a double never reaches the list or the materials.
  if (!IsEditable() || !heap || !NumbersRead())
    return items;
  // Each grid row from 1 to the end is collected as twelve strings in column order.
  std::vector<TInhomogeneityRow> rows;
  for (int r = 1; r < SGdata->rowCount(); ++r) {
    TInhomogeneityRow row;
    for (int c = 0; c < InhomogeneityColumnCount; ++c)
      row[c] = GridCell(*SGdata, c, r).toStdString();
    rows.push_back(row);
  }
  const TInhomogeneityTable table = InhomogeneitiesFromTable(rows, LatticeLengthsOf(*heap));
  // Without the materials for them, the records would point past the table.
  if (!RebuildMaterialTable(*heap, table, GetCalcState()))
    return items;
  items = table.records;
  return items;
}

bool TFInhomogeneities::RasterizeInhomogeneities(const std::vector<TInhomogeneityRecord>& records) {
  // Returns false when gis or heap is null, without calling the stamping; otherwise returns the
  // free function's result.
  return gis && heap && ::RasterizeInhomogeneities(*gis, records, heap->AuxParam21);
}

void TFInhomogeneities::SGdataClick(int row, int col) {
  // A click anywhere in a shape or transparency cell opens its menu, not
  // only one on the narrow button.
  if (row < 1 || !IsEditable())
    return;
  if (col == ShapeColumn || col == AlphaColumn)
    OpenChooser(row, col);
}

// Shape and transparency open this dialog's menus; any other chooser column, such as the colour,
// goes to the base.
void TFInhomogeneities::OpenChooser(int row, int col) {
  if (col == ShapeColumn || col == AlphaColumn) {
    SetPopupCell(row, col);
    if (col == ShapeColumn)
      ShowShapeMenu();
    else
      ShowAlphaMenu();
    return;
  }
  TModelTableDialog::OpenChooser(row, col);
}

void TFInhomogeneities::PopUp(QMenu* menu) {
  // The menu opens just below the popup cell's bottom-left corner, mapped from viewport to screen
  // coordinates.
  const QRect cell = SGdata->visualRect(SGdata->model()->index(popupRow, popupCol));
  menu->popup(SGdata->viewport()->mapToGlobal(cell.bottomLeft()));
}

void TFInhomogeneities::ShowShapeMenu() { PopUp(PMshape); }

void TFInhomogeneities::ShowAlphaMenu() { PopUp(PMalpha); }

void TFInhomogeneities::WriteTagToPopupCell(QAction* item) {
  // Checked again when the action fires, because popup does not block and the table may have
  // become read-only in the meantime.
  if (!IsEditable() || popupRow < 1)
    return;
  // The action's integer data is written as decimal text.
  SetGridCell(*SGdata, popupCol, popupRow, QString::number(item->data().toInt()));
}

void TFInhomogeneities::PMIshapeClick(QAction* item) { WriteTagToPopupCell(item); }

void TFInhomogeneities::PMIalphaClick(QAction* item) { WriteTagToPopupCell(item); }
