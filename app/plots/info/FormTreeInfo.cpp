/*
 * Shows the element picked by NodeIndex from the model's tree snapshot and, in a grid folded out
 * with ">>", one value for each of its 26 neighbour cells: field strength, growth probability in
 * one time step, or steps to an even chance of growth. Refresh writes the grid text and
 * NeighbourEc. The delegate asks CellLook how to draw each cell, and CellLook colours it from
 * GridMode and NeighbourEc, so all three must match what Refresh wrote. A double click cycles the
 * mode, and BmoreClick folds the grid and resizes the window to suit.
 */
#include "plots/info/FormTreeInfo.h"

#include "base/Utf8Text.h"

#include "data/NoValue.h"
#include "plots/info/InfoFields.h"

#include "data/TagStream.h"
#include "data/TextConversion.h"
#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "model/FormBitModel.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The arrays looked up below: cell potentials, critical field strength and material index.
constexpr int32_t GroupTreeInfo = 2205;
constexpr int CodePotential = 20001;
constexpr int CodeCriticalField = 10004;
constexpr int CodeMaterial = 10007;
// Pale green marks a value at or above the critical field, pale red a value below it.
const QColor PaleGreen(0xE6, 0xFF, 0xE6);
const QColor PaleRed(0xFF, 0xF0, 0xF0);

// A cell of a model array by lattice indices (axis 1, axis 3, axis 2); none
// when the array is missing, the cell lies outside it or holds no value.
std::optional<double> CellOf(TGObj* layer, int i, int j, int k) {
  auto* volume = dynamic_cast<TGArray3D*>(layer);
  double value = 0;
  if (!volume || !volume->GetCellValue(i, j, k, value) || !std::isfinite(value) || IsNoValue(value))
    return std::nullopt;
  return value;
}

// Draws each grid cell as the window describes it.
class TNeighbourDelegate : public QStyledItemDelegate {
public:
  TNeighbourDelegate(const TFTreeInfo* info, QObject* parent) : QStyledItemDelegate(parent), info(info) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TFTreeInfo::TCellLook look = info->CellLook(index.column(), index.row());
    painter->fillRect(option.rect, look.background);
    painter->setPen(Qt::black);
    painter->setFont(option.font);
    const QRect text = option.rect.adjusted(2, 2, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, look.text);
  }

private:
  const TFTreeInfo* info;
};

} // namespace

TFTreeInfo::TFTreeInfo(TFMain* mainWindow, QWidget* owner, TFModel* model)
    : TFInfoView(mainWindow, owner, model, WindowKindTreeInfo, GroupTreeInfo) {
  setWindowTitle(Text("Structure"));
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(1);
  int row = 0;
  // Each field is wide enough for the longest text its numbers can give.
  const QString number = WidestInfoNumber();
  // row is captured by reference, so each call takes the next grid row.
  auto add = [&](const char* name, const char* caption, const char* hint, const QString& widest) {
    QLineEdit* edit = AddInfoField(grid, row++, 0, name, Text(caption), hint);
    FitInfoField(edit, widest);
    return edit;
  };
  // Eight eights: room for counts of up to eight digits.
  const QString count = Text("88888888");
  En = add("En", "n", "element number", count);
  Eg = add("Eg", "g", "element conductivity", number + Text(" Sm·m"));
  El = add("El", "L", "element length", number + Text(" mm"));
  Ew = add("Ew", "f", "element potential", number + Text(" - ") + number + Text(" V"));
  Esl = add("Esl", "L", "limb length", number + Text(" mm"));
  Esn = add("Esn", "N", "limb element count", count);
  EI = add("EI", "I", "element current", number + Text(" mA"));
  EE = add("EE", "E", "element strength", number + Text(" MV/m"));
  Eq = add("Eq", "q", "element charge", number + Text(" - ") + number + Text(" C"));
  Ecell = add("Ecell", "", "cell indexes", Text("(888,888,888)"));
  Bmore = new QPushButton(Text(">>"), this);
  Bmore->setObjectName(QStringLiteral("Bmore"));
  Bmore->setFlat(true);
  // At least 28 pixels and wide enough for "<<", so swapping ">>" and "<<" keeps the button's
  // size.
  Bmore->setFixedWidth(std::max(28, Bmore->fontMetrics().horizontalAdvance(Text("<<")) + 12));
  connect(Bmore, &QPushButton::clicked, this, &TFTreeInfo::BmoreClick);
  auto* fields = new QVBoxLayout;
  fields->addLayout(grid);
  fields->addStretch();
  fields->addWidget(Bmore, 0, Qt::AlignLeft);

  // Folded in, the grid is hidden and the window as narrow as its fields.
  GBgrid = new QGroupBox(Text(" Strength (MV/m)"), this);
  GBgrid->setObjectName(QStringLiteral("GBgrid"));
  SGdata = new QTableWidget(9, 3, GBgrid);
  SGdata->setObjectName(QStringLiteral("SGdata"));
  SGdata->horizontalHeader()->hide();
  SGdata->verticalHeader()->hide();
  SGdata->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SGdata->setSelectionMode(QAbstractItemView::NoSelection);
  SGdata->setItemDelegate(new TNeighbourDelegate(this, SGdata));
  // Every cell gets an item up front because Refresh writes through item(row, column) without a
  // null check.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 9; ++r)
      SGdata->setItem(r, c, new QTableWidgetItem);
  FitNeighbourGrid();
  auto* box = new QVBoxLayout(GBgrid);
  box->addWidget(SGdata);
  GBgrid->hide();
  connect(SGdata, &QTableWidget::cellDoubleClicked, this, &TFTreeInfo::SGdataDblClick);
  // A double click on the group box outside the table also steps the mode, through eventFilter.
  GBgrid->installEventFilter(this);

  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(4, 2, 4, 2);
  columns->addLayout(fields);
  columns->addWidget(GBgrid);
  resize(sizeHint());
}

void TFTreeInfo::FitNeighbourGrid() {
  // A cell holds a number of 4 digits written 2 pixels from its left and top edges.
  const QFontMetrics metrics = SGdata->fontMetrics();
  // The widest four-digit number plus the 2-pixel text offset and 6 pixels to spare; the height
  // leaves 2 pixels above and below the text.
  const int cellWidth = metrics.horizontalAdvance(WidestInfoNumber(4)) + 2 + 6;
  const int cellHeight = metrics.height() + 4;
  for (int c = 0; c < 3; ++c)
    SGdata->setColumnWidth(c, cellWidth);
  for (int r = 0; r < 9; ++r)
    SGdata->setRowHeight(r, cellHeight);
  // Every cell in view: the grid is as large as its cells, the window never smaller.
  const int frame = 2 * SGdata->frameWidth();
  // Both sides of the frame are counted, so all 27 cells fit without scroll bars.
  SGdata->setFixedSize(3 * cellWidth + frame, 9 * cellHeight + frame);
}

void TFTreeInfo::Refresh() {
  auto* model = dynamic_cast<TFBitModel*>(Model);
  if (!model || NodeIndex == -1)
    return;
  TNode node{}, parent{};
  const TEngineStatistics s = model->GetSnapshot().Statistics();
  const bool found = model->GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics&) {
    if (tree.count <= 0 || !tree.nodes)
      return false;
    // Any other out-of-range index is clamped to the last element, and NodeIndex keeps the clamped
    // value.
    if (NodeIndex >= tree.count || NodeIndex < 0)
      NodeIndex = tree.count - 1;
    node = tree.nodes[NodeIndex];
    // An element without a valid parent stands in for its own parent, so both ends of the
    // potential and charge ranges show its own value.
    parent = node.parent >= 0 && node.parent < tree.count ? tree.nodes[node.parent] : node;
    return true;
  });
  if (!found)
    return;
  En->setText(QString::number(NodeIndex));
  Eg->setText(InfoNumber(node.g) + Text(" Sm·m"));
  // invLength holds the inverse length; zero shows "-" instead of dividing.
  El->setText(node.invLength != 0 ? InfoNumber(1 / node.invLength * 1000) + Text(" mm") : Text("-"));
  Ew->setText(InfoNumber(node.potential) + Text(" - ") + InfoNumber(parent.potential) + Text(" V"));
  Esl->setText(InfoNumber(node.pathLength * 1000) + Text(" mm"));
  Esn->setText(QString::number(node.generation));
  EI->setText(InfoNumber(node.current * 1000) + Text(" mA"));
  EE->setText(InfoNumber(node.field * 1e-6) + Text(" MV/m"));
  Eq->setText(InfoNumber(node.charge) + Text(" - ") + InfoNumber(parent.charge) + Text(" C"));
  // The order x, z, y matches CellOf's order of axis 1, axis 3, axis 2.
  Ecell->setText(QString::asprintf("(%i,%i,%i)", node.x, node.z, node.y));
  GBgrid->setTitle(GridMode == GridProbability        ? Text("Probability")
                   : GridMode == GridStepsToHalfBreak ? Text("Steps to 1/2 break")
                                                      : Text("Strength, MV/m"));

  TGObj* potentials = FViewGis ? FViewGis->FindArrayByCode(CodePotential) : nullptr;
  TGObj* criticals = FViewGis ? FViewGis->FindArrayByCode(CodeCriticalField) : nullptr;
  TGObj* materials = FViewGis ? FViewGis->FindArrayByCode(CodeMaterial) : nullptr;
  const std::optional<double> own = CellOf(potentials, node.x, node.z, node.y);
  for (int b = -1; b <= 1; ++b)
    for (int c = -1; c <= 1; ++c)
      for (int a = -1; a <= 1; ++a) {
        if (a == 0 && b == 0 && c == 0)
          continue;
        // a runs along axis 1 and picks the column; b and c, along axes 3 and 2, pick one of nine
        // rows. a = -1, b = 1, c = 0 gives column 0, row 7, and the centre cell (column 1, row 4)
        // is never written.
        const int column = a + 1, row = 3 * (b + 1) + (c + 1);
        const int i = node.x + a, j = node.z + b, k = node.y + c;
        QString text = Text("-");
        // Cleared first, so no old critical field survives for a cell that now shows "-".
        NeighbourEc[column][row] = 0;
        // Centre-to-centre distance with each axis's own cell size; one step along axis 1 alone
        // gives r = cellSize1.
        const double r =
            std::sqrt(std::pow(a * s.cellSize1, 2) + std::pow(b * s.cellSize3, 2) + std::pow(c * s.cellSize2, 2));
        const std::optional<double> other = CellOf(potentials, i, j, k);
        const std::optional<double> ec = CellOf(criticals, i, j, k);
        const bool inside = i >= 0 && i < s.n1 && j >= 0 && j < s.n3 && k >= 0 && k < s.n2;
        if (inside && r > 0 && own && other && ec) {
          // Potential drop per unit distance, shown in millions: a drop of 1000 over 0.001 gives
          // 1e6, which shows as 1.
          const double e = (*own - *other) / r;
          double value = e * 1e-6;
          bool known = true;
          if (GridMode == GridProbability || GridMode == GridStepsToHalfBreak) {
            // The material index comes from a cell value that may be the no-value mark.
            const std::optional<double> material = CellOf(materials, i, j, k);
            const double m = material ? std::floor(*material) : -1;
            // A material index outside the coefficient table leaves the cell at "-".
            known = m >= 0 && m < static_cast<double>(s.growthCoefficients.size());
            if (known) {
              const double am = s.growthCoefficients[static_cast<size_t>(m)];
              // Growth probability over one step of length dt; a field below 1e-100, including
              // zero or a negative field, counts as no growth instead of being raised to the
              // growth exponent.
              const double p = e < 1e-100 ? 0 : 1 - std::exp(-am * std::pow(e, s.growthExponent) * s.dt);
              // The step count n solves (1 - p)^n = 1/2, so n = -ln 2 / ln(1 - p): p = 0.5 gives 1
              // step, and p = 0 shows 0.
              value = GridMode == GridProbability ? p : (p == 0 ? 0 : -std::log(2.0) / std::log(1 - p));
              // A value below the critical field turns negative, and CellLook then shows it
              // unsigned on pale red.
              if (e < *ec)
                value = -value;
            }
          }
          if (known) {
            text = InfoNumber(value, 4);
            NeighbourEc[column][row] = *ec * 1e-6;
          }
        }
        SGdata->item(row, column)->setText(text);
      }
  // Cell colours follow GridMode and NeighbourEc, which the table does not track, so the whole
  // view is repainted.
  SGdata->viewport()->update();
}

TFTreeInfo::TCellLook TFTreeInfo::CellLook(int column, int row) const {
  TCellLook look{QString(), Qt::white};
  // The centre cell is the element itself, drawn blank and white.
  if (column == 1 && row == 4)
    return look;
  const QTableWidgetItem* item = SGdata->item(row, column);
  look.text = item ? item->text() : QString();
  bool number = false;
  const double value = look.text.toDouble(&number);
  if (!number)
    return look;
  if (GridMode == GridProbability || GridMode == GridStepsToHalfBreak) {
    look.background = value > 0 ? PaleGreen : PaleRed;
    if (value <= 0)
      look.text = InfoNumber(std::fabs(value), 4);
  } else {
    // Strength mode compares the shown MV/m value with the same cell's critical field, also in
    // MV/m.
    look.background = value < NeighbourEc[column][row] ? PaleRed : PaleGreen;
  }
  return look;
}

void TFTreeInfo::SGdataDblClick() {
  // Cycles from strength to probability to steps to half break, then back to strength.
  GridMode = GridMode + 1 > GridStepsToHalfBreak ? GridStrength : GridMode + 1;
  Refresh();
}

void TFTreeInfo::BmoreClick() {
  const bool unfold = GBgrid->isHidden();
  GBgrid->setVisible(unfold);
  Bmore->setText(unfold ? Text("<<") : Text(">>"));
  // The window takes the width its content needs, folded in or out.
  layout()->activate();
  // The content's own hint: the view's sizeHint() never goes below the current size.
  const QSize content = QWidget::sizeHint();
  // The width is stored before the window grows, so folding back returns to it unless the content
  // now needs more room.
  if (unfold)
    FFoldedWidth = width();
  const int folded = std::max(FFoldedWidth, content.width());
  // Height never shrinks: it takes the larger of the current height and the content's.
  const QSize wanted(unfold ? std::max(width(), content.width()) : folded, std::max(height(), content.height()));
  // Inside an MDI sub-window the frame is resized by the same difference, which keeps its border
  // and title bar around the view.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->resize(frame->size() + (wanted - size()));
  else
    resize(wanted);
}

bool TFTreeInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == GBgrid && event->type() == QEvent::MouseButtonDblClick) {
    SGdataDblClick();
    return true;
  }
  return TFInfoView::eventFilter(watched, event);
}
