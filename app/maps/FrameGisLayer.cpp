/*
 * Shows layer entries, each a whole object type or one object, as a grid of a shown flag, a type
 * column and the name. A press on the flag column toggles the flag of every selected row; a press
 * on the type column selects the run of neighbouring rows of one type and, like a press on the
 * name, starts a drag that moves the selected rows as a block whenever the row under the mouse
 * changes. After each change the grid is rebuilt from entries and the rows are selected again.
 */
#include "maps/FrameGisLayer.h"

#include "gis/GIS.h"
#include "gis/GObj.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

TFmGisLayer::TFmGisLayer(QWidget* owner) : QWidget(owner) {
  SGdata = new QTableWidget(this);
  SGdata->setObjectName("SGdata");
  SGdata->setColumnCount(3);
  SGdata->horizontalHeader()->hide();
  SGdata->verticalHeader()->hide();
  SGdata->verticalHeader()->setDefaultSectionSize(18);
  SGdata->setShowGrid(false);
  SGdata->setSelectionBehavior(QAbstractItemView::SelectRows);
  SGdata->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SGdata->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SGdata->setColumnWidth(0, 18);
  SGdata->setColumnWidth(1, 18);
  SGdata->viewport()->installEventFilter(this);
  // When the grid scrolls during a drag the row under the unmoved cursor changes, so the drag
  // follows it too.
  connect(SGdata->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (dragging)
      MouseMove(SGdata->rowAt(SGdata->viewport()->mapFromGlobal(QCursor::pos()).y()));
  });
}

void TFmGisLayer::SetGis(TGIS* newGis) {
  gis = newGis;
  ShowEntries();
}

void TFmGisLayer::SetEntries(std::vector<TGisLayerEntry> list) {
  entries = std::move(list);
  ShowEntries();
}

// A type entry holds a type code; any other holds an object id, whose type is looked up. Objects
// not found, or no GIS, give -1, so such rows count as one type.
std::int32_t TFmGisLayer::TypeCodeOf(const TGisLayerEntry& entry) const {
  if (entry.Kind == TGisLayerEntry::ObjectType)
    return entry.Code;
  const TGObj* object = gis ? gis->FindObjectById(entry.Code) : nullptr;
  return object ? object->GetTypeCode() : -1;
}

void TFmGisLayer::ShowEntries() {
  SGdata->setRowCount(static_cast<int>(entries.size()));
  for (int row = 0; row < SGdata->rowCount(); ++row) {
    const TGisLayerEntry& entry = entries[static_cast<size_t>(EntryOfRow(row))];
    QString name;
    if (entry.Kind == TGisLayerEntry::ObjectType)
      name = gis ? QString::fromStdString(gis->GetTypePluralName(entry.Code)) : QString();
    else if (const TGObj* object = gis ? gis->FindObjectById(entry.Code) : nullptr)
      name = QString::fromStdString(object->GetDisplayName());
    SGdata->setItem(row, 0, new QTableWidgetItem(entry.Shown ? "+" : ""));
    SGdata->setItem(row, 1, new QTableWidgetItem());
    SGdata->setItem(row, 2, new QTableWidgetItem(name));
  }
}

// Sorted ascending: MoveSelection takes its bounds from the ends and runs a binary search over it.
std::vector<int> TFmGisLayer::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : SGdata->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TFmGisLayer::SelectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int row : rows)
    selection.select(SGdata->model()->index(row, 0), SGdata->model()->index(row, 2));
  SGdata->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TFmGisLayer::ToggleSelectedShown() {
  const std::vector<int> rows = SelectedRows();
  for (int row : rows) {
    TGisLayerEntry& entry = entries[static_cast<size_t>(EntryOfRow(row))];
    entry.Shown = !entry.Shown;
  }
  ShowEntries();
  SelectRows(rows);
}

// Example: with type codes 5, 5, 7, 5 a press on row 1 selects rows 0 and 1; row 3 is not joined
// across the 7.
void TFmGisLayer::SelectTypeRun(int row) {
  if (row < 0 || row >= SGdata->rowCount())
    return;
  const std::int32_t code = TypeCodeOf(entries[static_cast<size_t>(EntryOfRow(row))]);
  auto same = [&](int r) { return TypeCodeOf(entries[static_cast<size_t>(EntryOfRow(r))]) == code; };
  int first = row, last = row;
  while (first > 0 && same(first - 1))
    --first;
  while (last + 1 < SGdata->rowCount() && same(last + 1))
    ++last;
  std::vector<int> rows;
  for (int r = first; r <= last; ++r)
    rows.push_back(r);
  SelectRows(rows);
}

void TFmGisLayer::MoveSelection(int delta) {
  std::vector<int> rows = SelectedRows();
  if (rows.empty() || delta == 0)
    return;
  // The block moves only as far as it fits: with five rows, rows 1 and 3 selected and delta 3,
  // delta becomes 1.
  delta = std::clamp(delta, -rows.front(), SGdata->rowCount() - 1 - rows.back());
  if (delta == 0)
    return;
  // Rows in display order; the selected ones move as a block of their own order.
  std::vector<TGisLayerEntry> shown;
  for (int row = 0; row < SGdata->rowCount(); ++row)
    shown.push_back(entries[static_cast<size_t>(EntryOfRow(row))]);
  std::vector<TGisLayerEntry> picked, rest;
  for (int row = 0; row < static_cast<int>(shown.size()); ++row)
    (std::binary_search(rows.begin(), rows.end(), row) ? picked : rest).push_back(shown[static_cast<size_t>(row)]);
  // Continuing the example, rows 1 and 3 go to 2 and 4 and the others fill 0, 1 and 3 in their
  // order, giving s0, s2, s1, s4, s3, so gaps inside the selection stay.
  std::vector<int> target;
  for (int row : rows)
    target.push_back(row + delta);
  std::vector<TGisLayerEntry> placed(shown.size());
  std::vector<bool> taken(shown.size(), false);
  for (size_t k = 0; k < target.size(); ++k) {
    placed[static_cast<size_t>(target[k])] = picked[k];
    taken[static_cast<size_t>(target[k])] = true;
  }
  size_t next = 0;
  for (size_t row = 0; row < placed.size(); ++row)
    if (!taken[row])
      placed[row] = rest[next++];
  // placed is in display order and is reversed before it is stored as entries.
  std::reverse(placed.begin(), placed.end());
  entries = std::move(placed);
  ShowEntries();
  SelectRows(target);
  moved = true;
}

// A press below the last row does nothing; one on the flag column toggles without starting a drag;
// moved is cleared for each new drag.
void TFmGisLayer::MousePress(int col, int row) {
  if (row < 0)
    return;
  if (col == 0) {
    ToggleSelectedShown();
    return;
  }
  if (col == 1)
    SelectTypeRun(row);
  dragging = true;
  moved = false;
  rowUnderMouse = row;
}

// Rows off the grid (-1) are ignored, and the block moves by the rows passed since the last move,
// so a fast move jumps several rows at once.
void TFmGisLayer::MouseMove(int row) {
  if (!dragging || row < 0 || row == rowUnderMouse)
    return;
  MoveSelection(row - rowUnderMouse);
  rowUnderMouse = row;
}

bool TFmGisLayer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SGdata->viewport()) {
    // Only the mouse cases may take the event for a mouse event.
    const auto mousePosition = [event] { return static_cast<QMouseEvent*>(event)->position().toPoint(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const QPoint at = mousePosition();
      const int col = SGdata->columnAt(at.x());
      const int row = SGdata->rowAt(at.y());
      MousePress(col, row);
      // The flag and type columns set the selection themselves; elsewhere the
      // grid selects the clicked row as usual.
      return col == 0 || (col == 1 && row >= 0);
    }
    case QEvent::MouseMove:
      if (dragging) {
        MouseMove(SGdata->rowAt(mousePosition().y()));
        // Taken so the grid does not extend its own selection while rows are dragged.
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      // The release is not taken, so the grid still sees it.
      if (dragging) {
        dragging = false;
        SGdata->viewport()->update();
      }
      break;
    default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFmGisLayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SGdata->setGeometry(rect());
  const int client = SGdata->viewport()->width();
  // Column 2 takes the rest less 36: a 300-pixel viewport gives 300 - 36 - 18 - 18 = 228, and
  // never less than 0.
  SGdata->setColumnWidth(2, std::max(0, client - 36 - SGdata->columnWidth(0) - SGdata->columnWidth(1)));
}
