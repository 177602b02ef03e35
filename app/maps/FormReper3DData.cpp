/*
 * Edits reper values, which are (depth, value) pairs that each reper key object stores per 3D
 * array code. The left list holds groups and the grid holds a depth column plus one column per
 * counterpart. The plain form groups by reper object with array columns, and the swapped form
 * (byArray) does the reverse. Each cell is addressed by a key of reper object id and array code.
 * SetGis must come before ShowModal. ShowGroup stores the shown group before filling the next,
 * FormClose stores the last one, and each store marks the GIS modified only if the entries really
 * changed. Both forms are singletons made on first use.
 */
#include "maps/FormReper3DData.h"

#include "base/ModalCalls.h"
#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"
#include "maps/FormArrayData.h"
#include "maps/Stringgrids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace {

// Made on first request by Reper3DDataForm and Reper3DData2Form and deleted by DestroyReper3DData.
TFReper3DData* theReper3DData = nullptr;
TFReper3DData2* theSwappedForm = nullptr;

// A cell keeps the exact number it was shown with while its text is the one
// shown, so that opening and closing the table does not round the entries to
// the digits on screen.
constexpr int ExactRole = Qt::UserRole + 1;

// Six significant digits: 1234.56789 shows as 1234.57.
QString ShortNumberText(double value) { return QString::number(value, 'g', 6); }

void SetNumberCell(QTableWidget& grid, int col, int row, double value) {
  SetGridCell(grid, col, row, ShortNumberText(value));
  if (QTableWidgetItem* item = grid.item(row, col))
    item->setData(ExactRole, value);
}

// The number of a cell; nothing for an empty cell or a text that does not
// stand for a finite number.
std::optional<double> CellNumber(const QTableWidget& grid, int col, int row) {
  const QTableWidgetItem* item = grid.item(row, col);
  const QString text = item ? item->text().trimmed() : QString();
  if (text.isEmpty())
    return std::nullopt;
  const QVariant exact = item->data(ExactRole);
  // The exact value is used only while the text still equals its short form. An untouched 1234.57
  // cell returns 1234.56789, while a typed 1234.5 is parsed as written.
  if (exact.isValid() && text == ShortNumberText(exact.toDouble()))
    return exact.toDouble();
  double value = 0;
  if (!ParseCellText(text, value))
    return std::nullopt;
  return value;
}

// A three-dimensional array names itself with its current level, which says
// nothing about values that belong to every level.
QString ObjectName(const TGObj* object) {
  return object ? QString::fromStdString(object->TGObj::GetName()) : QString();
}

// Cells holding only spaces count as empty.
bool RowIsEmpty(const QTableWidget& grid, int row) {
  for (int c = 0; c < grid.columnCount(); ++c)
    if (!GridCell(grid, c, row).trimmed().isEmpty())
      return false;
  return true;
}

// A damaged file may hold a depth that is not a number: it sorts last and
// still finds its own row.
bool DepthBefore(double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; }

// NaN never equals itself under ==, so this check is needed to gather NaN depths into one row.
bool SameDepth(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// (position, value) pairs of one code, sorted, to tell whether a store changed them.
std::vector<std::pair<double, double>> EntriesOf(const TGObj& object, int code) {
  std::vector<std::pair<double, double>> entries;
  double value = 0, position = 0;
  for (int n = 0; object.GetReperValue(n, code, value, position); ++n)
    entries.emplace_back(position, value);
  std::sort(entries.begin(), entries.end());
  return entries;
}

} // namespace

// Objects whose type has flag bit 1, in GIS order.
std::vector<TGObj*> ReperKeyObjects(const TGIS& gis) {
  std::vector<TGObj*> objects;
  for (int n = 0; n < gis.GetObjectCount(); ++n)
    if (TGObj* object = gis.GetObject(n); object && gis.TypeFlagBit1(object->GetTypeCode()))
      objects.push_back(object);
  return objects;
}

std::vector<TGArray3D*> ReperTargetArrays(const TGIS& gis) {
  std::vector<TGArray3D*> arrays;
  std::set<int> codes;
  for (int n = 0; n < gis.GetObjectCount(); ++n) {
    TGObj* object = gis.GetObject(n);
    auto* array = object && object->GetTypeCode() == ObjectTypeArray3D ? dynamic_cast<TGArray3D*>(object) : nullptr;
    // Values are keyed by array code, so only the first writable array of each code is kept; a
    // second array with the same code would address the same entries.
    if (array && !array->IsReadOnly() && codes.insert(array->GetCode()).second)
      arrays.push_back(array);
  }
  return arrays;
}

TFReper3DData::TFReper3DData(QWidget* owner) : TFReper3DData(owner, QStringLiteral("FReper3DData"), false) {}

TFReper3DData::TFReper3DData(QWidget* owner, const QString& formName, bool swapped)
    : TFSized(owner, formName), byArray(swapped) {
  BuildDesign();
  RestorePlacement();
}

void TFReper3DData::BuildDesign() {
  setWindowTitle(QStringLiteral("Реперные значения для массивов"));
  resize(540, 360);
  setMinimumSize(360, 240);
  auto* layout = new QVBoxLayout(this);
  Splitter = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(Splitter);

  Lgroup = new QListWidget(Splitter);
  Splitter->addWidget(Lgroup);

  auto* right = new QWidget(Splitter);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  auto* values = new QHBoxLayout;
  Lvalues = new QLabel(QStringLiteral("Реперные значения:"), right);
  Lunit = new QLabel(right);
  values->addWidget(Lvalues);
  values->addWidget(Lunit);
  values->addStretch();
  column->addLayout(values);
  // Names what the columns are: arrays here, reper objects in the swapped table.
  Lheading = new QLabel(byArray ? QStringLiteral("объекты") : QStringLiteral("массивы"), right);
  column->addWidget(Lheading);
  SGdata = new QTableWidget(3, 3, right);
  SGdata->horizontalHeader()->hide();
  SGdata->verticalHeader()->hide();
  SGdata->verticalHeader()->setDefaultSectionSize(16);
  SGdata->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SGdata->setContextMenuPolicy(Qt::CustomContextMenu);
  SGdata->installEventFilter(this);
  SetGridFixed(*SGdata, 0, 1);
  column->addWidget(SGdata);
  Splitter->addWidget(right);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({140, 380});

  Bok = new QPushButton(QStringLiteral("Ok"), this);
  Bok->setDefault(true);
  layout->addWidget(Bok, 0, Qt::AlignRight);

  PMdata = new QMenu(this);
  PMIedit = AddCheckable(PMdata, QStringLiteral("Редактирование"), true);
  PMIselect = AddCheckable(PMdata, QStringLiteral("Выделение"), false);
  PMdata->addSeparator();
  PMICopy = PMdata->addAction(QStringLiteral("Копировать"));
  PMICopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  PMIPast = PMdata->addAction(QStringLiteral("Вставить"));
  PMIPast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));

  connect(Bok, &QPushButton::clicked, this, [this] { done(1); });
  connect(Lgroup, &QListWidget::currentRowChanged, this, &TFReper3DData::LgroupClick);
  // FillTable sets cells in bulk under filling; row padding is only wanted after user edits.
  connect(SGdata, &QTableWidget::cellChanged, this, [this] {
    if (!filling)
      KeepTwoEmptyRows();
  });
  connect(SGdata, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PMdata->popup(SGdata->viewport()->mapToGlobal(at)); });
  connect(PMIedit, &QAction::triggered, this, &TFReper3DData::PMIeditClick);
  connect(PMIselect, &QAction::triggered, this, &TFReper3DData::PMIselectClick);
  connect(PMICopy, &QAction::triggered, this, &TFReper3DData::PMICopyClick);
  connect(PMIPast, &QAction::triggered, this, &TFReper3DData::PMIPastClick);
}

void TFReper3DData::SetGis(TGIS* shownGis, TGObj* first) {
  gis = shownGis;
  // Kept as an id; FormShow uses it to choose the group to open on.
  firstId = first ? first->GetId() : 0;
}

void TFReper3DData::ShowModal() {
  // Nothing to show means no dialog. After the dialog closes, FormClose stores the last group's
  // edits.
  if (!FormShow())
    return;
  ModalCalls().ExecDialog(this);
  FormClose();
}

// Both lists must be non-empty, otherwise a message explains which side is missing and the form
// does not open.
bool TFReper3DData::CollectGroups() {
  reperIds.clear();
  arrayIds.clear();
  for (const TGObj* object : ReperKeyObjects(*gis))
    reperIds.push_back(object->GetId());
  if (reperIds.empty()) {
    ModalCalls().Message(this, QMessageBox::Information, QStringLiteral("Сообщение"),
                         QStringLiteral("Нет реперных объектов"), QMessageBox::Ok);
    return false;
  }
  for (const TGArray3D* array : ReperTargetArrays(*gis))
    arrayIds.push_back(array->GetId());
  if (arrayIds.empty()) {
    ModalCalls().Message(this, QMessageBox::Information, QStringLiteral("Сообщение"),
                         QStringLiteral("Нет исходных трехмерных массивов"), QMessageBox::Ok);
    return false;
  }
  return true;
}

int TFReper3DData::GroupCount() const { return static_cast<int>(byArray ? arrayIds.size() : reperIds.size()); }

int TFReper3DData::ColumnCount() const { return static_cast<int>(byArray ? reperIds.size() : arrayIds.size()); }

// The plain form at group 2, column 0 gives reperIds[2] and the code of arrayIds[0]; the swapped
// form reads reperIds[column] and arrayIds[group]. A vanished array gives code 0.
TFReper3DData::TEntryKey TFReper3DData::KeyOf(int group, int column) const {
  const std::int32_t reperId = reperIds[static_cast<size_t>(byArray ? column : group)];
  const TGObj* array = gis->FindObjectById(arrayIds[static_cast<size_t>(byArray ? group : column)]);
  return {reperId, array ? array->GetCode() : 0};
}

bool TFReper3DData::FormShow() {
  // With no group shown, the StoreGroup that ShowGroup runs first cannot write the previous
  // session's grid into the new group.
  shownGroup = -1;
  if (!gis || !CollectGroups())
    return false;
  int first = 0;
  const TGObj* firstObject = gis->FindObjectById(firstId);
  {
    // Blocked so that clearing and filling the list does not call LgroupClick.
    const QSignalBlocker quiet(Lgroup);
    Lgroup->clear();
    for (int g = 0; g < GroupCount(); ++g) {
      const TGObj* object =
          gis->FindObjectById(byArray ? arrayIds[static_cast<size_t>(g)] : reperIds[static_cast<size_t>(g)]);
      Lgroup->addItem(ObjectName(object));
      // The swapped table opens on the array's quantity, whichever array of it was asked for.
      if (firstObject && (byArray ? object && object->GetCode() == firstObject->GetCode() : object == firstObject))
        first = g;
    }
  }
  // Each opening starts in editing mode.
  PMIeditClick();
  ShowGroup(first);
  return true;
}

void TFReper3DData::FormClose() {
  StoreGroup();
  shownGroup = -1;
  SGdata->clearSelection();
  // Without a GIS, later stores and fills return early.
  gis = nullptr;
}

void TFReper3DData::LgroupClick(int row) {
  // Ignores -1 from a cleared list and a click on the group already shown.
  if (row >= 0 && row < GroupCount() && row != shownGroup)
    ShowGroup(row);
}

void TFReper3DData::ShowGroup(int group) {
  // The shown group is stored first, because the grid is about to be overwritten.
  StoreGroup();
  shownGroup = group;
  {
    const QSignalBlocker quiet(Lgroup);
    Lgroup->setCurrentRow(group);
  }
  FillTable();
  Lunit->setText(UnitOfColumns());
}

QString TFReper3DData::UnitOfColumns() const {
  std::set<std::string> units;
  for (size_t a = 0; a < arrayIds.size(); ++a)
    if (!byArray || static_cast<int>(a) == shownGroup)
      if (const auto* array = dynamic_cast<const TGArray*>(gis->FindObjectById(arrayIds[a])))
        units.insert(array->GetUnitText());
  // The plain form looks at all target arrays, the swapped form only at the shown group's array. A
  // unit is shown only when exactly one distinct unit text is found, otherwise the label is blank.
  return units.size() == 1 ? QString::fromStdString(*units.begin()) : QString();
}

void TFReper3DData::FillTable() {
  struct TRow {
    double depth;
    std::vector<std::optional<double>> values;
  };
  const int columns = ColumnCount();
  std::vector<TRow> rows;
  // Each distinct depth becomes one row, and each column fills its own slot. Example: column 0 has
  // depths 10 and 5 and column 1 has 5, giving rows 5 and 10 after sorting, where row 5 holds both
  // values and row 10 holds only column 0's.
  for (int c = 0; c < columns; ++c) {
    const TEntryKey key = KeyOf(shownGroup, c);
    const TGObj* object = gis->FindObjectById(key.objectId);
    double value = 0, position = 0;
    for (int n = 0; object && object->GetReperValue(n, key.code, value, position); ++n) {
      auto row = std::find_if(rows.begin(), rows.end(), [&](const TRow& r) { return SameDepth(r.depth, position); });
      if (row == rows.end())
        row = rows.insert(rows.end(), TRow{position, std::vector<std::optional<double>>(static_cast<size_t>(columns))});
      row->values[static_cast<size_t>(c)] = value;
    }
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TRow& a, const TRow& b) { return DepthBefore(a.depth, b.depth); });

  filling = true;
  SGdata->clearContents();
  SGdata->setColumnCount(columns + 1);
  // Header row, data rows and two empty rows for new entries: 4 depths give 7 rows.
  SGdata->setRowCount(static_cast<int>(rows.size()) + 3);
  SetGridCell(*SGdata, 0, 0, QStringLiteral("глубина (м)"));
  for (int c = 0; c < columns; ++c) {
    const TGObj* object =
        gis->FindObjectById(byArray ? reperIds[static_cast<size_t>(c)] : arrayIds[static_cast<size_t>(c)]);
    SetGridCell(*SGdata, c + 1, 0, ObjectName(object));
  }
  SetGridFixed(*SGdata, 0, 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    SetNumberCell(*SGdata, 0, row, rows[r].depth);
    for (int c = 0; c < columns; ++c)
      if (const auto& value = rows[r].values[static_cast<size_t>(c)])
        SetNumberCell(*SGdata, c + 1, row, *value);
  }
  filling = false;
  // Starts on the first depth cell.
  SGdata->setCurrentCell(1, 0);
}

void TFReper3DData::StoreGroup() {
  if (!gis || shownGroup < 0 || shownGroup >= GroupCount())
    return;
  // Moving off the current cell hands a text still in its editor to the grid.
  SGdata->setCurrentIndex(QModelIndex());
  std::vector<std::pair<int, double>> depths; // grid row, depth
  // A row whose depth cell is empty or not a finite number is left out along with all its values.
  for (int row = 1; row < SGdata->rowCount(); ++row)
    if (const auto depth = CellNumber(*SGdata, 0, row))
      depths.emplace_back(row, *depth);
  for (int c = 0; c < ColumnCount(); ++c) {
    const TEntryKey key = KeyOf(shownGroup, c);
    TGObj* object = gis->FindObjectById(key.objectId);
    if (!object)
      continue;
    // Each column's code is cleared on its object and rewritten from the grid rows that hold both
    // a depth and a value.
    const auto before = EntriesOf(*object, key.code);
    object->DeleteReperValues(key.code);
    for (const auto& [row, depth] : depths)
      if (const auto value = CellNumber(*SGdata, c + 1, row))
        object->SetReperValue(*value, key.code, depth);
    // Comparing the sorted entries means that opening and closing without edits leaves the GIS
    // unmodified; the exact cell values make unchanged cells compare equal.
    if (EntriesOf(*object, key.code) != before)
      gis->SetModified(true);
  }
}

void TFReper3DData::KeepTwoEmptyRows() {
  int empty = 0;
  // Counts empty rows up from the bottom, stopping at two and never counting the header row.
  for (int row = SGdata->rowCount() - 1; row >= 1 && empty < 2 && RowIsEmpty(*SGdata, row); --row)
    ++empty;
  // A filled last row gets 2 new rows; one empty row at the bottom gets 1 more.
  if (empty < 2)
    SGdata->setRowCount(SGdata->rowCount() + 2 - empty);
}

void TFReper3DData::SetGridEditing(bool on) {
  // With no edit triggers, clicks and drags only select cells.
  SGdata->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

void TFReper3DData::PMIeditClick() {
  PMIedit->setChecked(true);
  PMIselect->setChecked(false);
  SetGridEditing(true);
}

void TFReper3DData::PMIselectClick() {
  PMIedit->setChecked(false);
  PMIselect->setChecked(true);
  SetGridEditing(false);
}

void TFReper3DData::PMICopyClick() { GridCopyToClipboard(*QApplication::clipboard(), *SGdata, false, false); }

void TFReper3DData::PMIPastClick() {
  // A pasted list of depths may be longer than the table.
  GridPasteFromClipboard(*QApplication::clipboard(), *SGdata, false, true);
  // Two empty rows are restored below whatever the paste filled.
  KeepTwoEmptyRows();
}

bool TFReper3DData::eventFilter(QObject* watched, QEvent* event) {
  if (watched != SGdata || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
    return TFSized::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Shift held down selects cells instead of opening their editor.
  if (key->key() == Qt::Key_Shift && !key->isAutoRepeat()) {
    // Shift turns editing off while held; its release turns editing back on only if edit mode is
    // chosen in the menu. The event still reaches the grid.
    SetGridEditing(event->type() == QEvent::KeyRelease && PMIedit->isChecked());
    return false;
  }
  if (event->type() == QEvent::KeyPress &&
      (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier) {
    if (key->key() == Qt::Key_C) {
      PMICopyClick();
      return true;
    }
    if (key->key() == Qt::Key_V) {
      PMIPastClick();
      return true;
    }
  }
  return TFSized::eventFilter(watched, event);
}

// Same form with byArray true and its own form name.
TFReper3DData2::TFReper3DData2(QWidget* owner) : TFReper3DData(owner, QStringLiteral("FReper3DData2"), true) {}

TFReper3DData* Reper3DDataForm() {
  // Made on the first call with no owner; later calls return the same form.
  if (!theReper3DData)
    theReper3DData = new TFReper3DData();
  return theReper3DData;
}

TFReper3DData2* Reper3DData2Form() {
  if (!theSwappedForm)
    theSwappedForm = new TFReper3DData2();
  return theSwappedForm;
}

// Deletes both forms and clears the pointers, so the next request builds a fresh one.
void DestroyReper3DData() {
  delete theReper3DData;
  theReper3DData = nullptr;
  delete theSwappedForm;
  theSwappedForm = nullptr;
}
