/*
 * Shows the cells of a two-dimensional array in a table whose first row and column carry labels,
 * and writes edits back into the array. A caller sets the array with SetArray, and then ShowModal
 * runs FormShow, the modal loop and FormClose before dropping the array. The table is a copy of
 * the data: CommitGrid parses its cells into the array and RefreshGrid redraws them from it. For
 * that reason each step that changes the data outside the table (fill, build, close) commits typed
 * cells first. Changed collects whether the data differed from what was shown when the window
 * opened.
 */
#include "maps/FormArrayData.h"

#include "base/FormArrayBuildProgress.h"
#include "base/ModalCalls.h"
#include "data/FormulaParser.h"
#include "data/NoValue.h"
#include "data/TextConversion.h"
#include "data/NullArrayBuildProgress.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/GArray.h"
#include "gis/GIS.h"
#include "maps/FormArrayFilling.h"
#include "maps/FormExtraIntraOptions.h"
#include "maps/Stringgrids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

// The label mode of the header cells, shared by every data window of the run and kept between
// openings. 0 shows cell indices, 1 shows cell-centre coordinates, and any other value leaves the
// labels untouched.
std::int32_t CellLabelMode = 0;

namespace {
TFArrayData* theArrayData = nullptr;

// The least width of the window; KeepControlsWhole raises it when the controls above the grid need
// more.
constexpr int MinimumWidth = 360;

const QString kArrayFileFilter = QStringLiteral("текст (*.txt);;все файлы (*.*)");
} // namespace

QAction* AddCheckable(QMenu* menu, const QString& caption, bool checked) {
  QAction* action = menu->addAction(caption);
  action->setCheckable(true);
  action->setChecked(checked);
  return action;
}

// Operation 0 replaces the cell with the result, 1 adds, 2 subtracts the result from the old
// value, 3 multiplies and 4 divides the old value by the result. A missing old value stays missing
// for every operation except replacement. A failed evaluation, an infinite or NaN value, or one at
// least NoValue in size gives NoValue. Example: operation 4 with old 6 and result 3 gives 2, but
// with result 0 it gives infinity and so NoValue.
double FillCellValue(int operation, double oldValue, double result, bool evalFailed) {
  if (operation != 0 && IsNoValue(oldValue))
    return NoValue;
  double value = result;
  switch (operation) {
  case 1: value = result + oldValue; break;
  case 2: value = oldValue - result; break;
  case 3: value = result * oldValue; break;
  case 4: value = oldValue / result; break;
  default: break;
  }
  if (evalFailed || !std::isfinite(value) || std::fabs(value) >= NoValue)
    return NoValue;
  return value;
}

// Blank text stands for a missing value and counts as parsed. Any other text goes to
// TryStrToFloatAny, whose success is returned.
bool ParseCellText(const QString& text, double& value) {
  const std::string trimmed = text.trimmed().toStdString();
  if (trimmed.empty()) {
    value = NoValue;
    return true;
  }
  return TryStrToFloatAny(trimmed, value);
}

// A missing value shows as an empty cell; any other value shows with six significant digits, so
// 1234567 appears as 1.23457e+06.
QString CellText(double value) {
  if (value == NoValue)
    return QString();
  return QString::number(value, 'g', 6);
}

// Delegates with the base window's name; the three-dimensional window passes its own.
TFArrayData::TFArrayData(QWidget* owner) : TFArrayData(owner, QStringLiteral("FArrayData")) {}

TFArrayData::TFArrayData(QWidget* owner, const QString& formName) : TFSized(owner, formName) {
  BuildDesign();
  KeepControlsWhole();
  RestorePlacement();
}

// The null check skips a row that has not been made yet. The base constructor calls this before
// any level row exists, and the three-dimensional window calls it again after adding one.
void TFArrayData::KeepControlsWhole() {
  // The controls above the grid never shrink below what shows their texts:
  // the window is at least as wide as they need.
  for (QLayout* row : {static_cast<QLayout*>(toolbar), static_cast<QLayout*>(levelbar)})
    for (int i = 0; row && i < row->count(); ++i)
      if (QWidget* control = row->itemAt(i)->widget())
        control->setSizePolicy(QSizePolicy::Minimum, control->sizePolicy().verticalPolicy());
  // Activated so that minimumSize reflects the size policies just set.
  layout()->activate();
  setMinimumWidth(std::max(MinimumWidth, layout()->minimumSize().width()));
}

void TFArrayData::BuildDesign() {
  setWindowTitle(QStringLiteral("Данные"));
  resize(398, 448);
  setMinimumSize(MinimumWidth, 360);
  auto* layout = new QVBoxLayout(this);

  auto* top = toolbar = new QHBoxLayout;
  CBipType = new QComboBox(this);
  CBipType->addItems({QStringLiteral("Лаплас"), QStringLiteral("Гаусс"), QStringLiteral("Естественные соседи 1"),
                      QStringLiteral("Естественные соседи 2"), QStringLiteral("Обратные расстояния"),
                      QStringLiteral("Минимальная кривизна"), QStringLiteral("Кригинг")});
  Bexoptions = new QPushButton(QStringLiteral("параметры ..."), this);
  Bexoptions->setFlat(true);
  Bbuild = new QPushButton(QStringLiteral("Генерация"), this);
  Bbuild->setFlat(true);
  top->addWidget(CBipType);
  top->addWidget(Bexoptions);
  top->addWidget(Bbuild);
  layout->addLayout(top);

  // The table's own headers are hidden: FormShow makes its first row and column fixed, and
  // FillHeaders writes the labels there.
  SGdata = new QTableWidget(this);
  SGdata->horizontalHeader()->hide();
  SGdata->verticalHeader()->hide();
  SGdata->verticalHeader()->setDefaultSectionSize(16);
  // Contiguous selection keeps the selection a single rectangle, which GridSelection reports to
  // the fill dialogs.
  SGdata->setSelectionMode(QAbstractItemView::ContiguousSelection);
  SGdata->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter sends key presses on the table to SGdataKeyDown for the copy and paste shortcuts.
  SGdata->installEventFilter(this);
  layout->addWidget(SGdata);

  Bok = new QPushButton(QStringLiteral("Закрыть"), this);
  Bok->setDefault(true);
  layout->addWidget(Bok, 0, Qt::AlignRight);

  PopupMenu1 = new QMenu(this);
  PMIedit = AddCheckable(PopupMenu1, QStringLiteral("Редактирование"), true);
  PMIselect = AddCheckable(PopupMenu1, QStringLiteral("Выделение"), false);
  PopupMenu1->addSeparator();
  PMIfilldata = PopupMenu1->addAction(QStringLiteral("Заполнить ..."));
  PMIselectall = PopupMenu1->addAction(QStringLiteral("Выделить все"));
  // Select-all is enabled only in selection mode, and paste after a copy from this window.
  PMIselectall->setEnabled(false);
  PMICopy = PopupMenu1->addAction(QStringLiteral("Копировать"));
  PMIPast = PopupMenu1->addAction(QStringLiteral("Вставить"));
  PMIPast->setEnabled(false);
  PMISave = PopupMenu1->addAction(QStringLiteral("Сохранить ..."));
  PMILoad = PopupMenu1->addAction(QStringLiteral("Загрузить ..."));
  N2 = PopupMenu1->addMenu(QStringLiteral("Подписи ячеек"));
  PMIRangeCell = AddCheckable(N2, QStringLiteral("координаты"), false);
  PMINumCell = AddCheckable(N2, QStringLiteral("индексы"), true);

  connect(Bok, &QPushButton::clicked, this, &TFArrayData::BokClick);
  connect(Bbuild, &QPushButton::clicked, this, &TFArrayData::BbuildClick);
  connect(Bexoptions, &QPushButton::clicked, this, &TFArrayData::BexoptionsClick);
  // The request position is in viewport coordinates, so it is mapped from the viewport to place
  // the menu at the cursor.
  connect(SGdata, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(SGdata->viewport()->mapToGlobal(at)); });
  connect(SGdata, &QTableWidget::cellDoubleClicked, this, &TFArrayData::SGdataDblClick);
  connect(PMIedit, &QAction::triggered, this, &TFArrayData::PMIeditClick);
  connect(PMIselect, &QAction::triggered, this, &TFArrayData::PMIselectClick);
  connect(PMIfilldata, &QAction::triggered, this, &TFArrayData::PMIfilldataClick);
  connect(PMIselectall, &QAction::triggered, this, &TFArrayData::PMIselectallClick);
  connect(PMICopy, &QAction::triggered, this, &TFArrayData::PMICopyClick);
  connect(PMIPast, &QAction::triggered, this, &TFArrayData::PMIPastClick);
  connect(PMISave, &QAction::triggered, this, &TFArrayData::PMISaveClick);
  connect(PMILoad, &QAction::triggered, this, &TFArrayData::PMILoadClick);
  connect(PMINumCell, &QAction::triggered, this, &TFArrayData::PMINumCellClick);
  connect(PMIRangeCell, &QAction::triggered, this, &TFArrayData::PMIRangeCellClick);
}

// Caches the sizes, plus the world origin and cell size for coordinate labels. Example: a world
// width of 100 over 20 columns gives cellX 5, while nx 0 gives 0 with no division.
void TFArrayData::SetArray(TGArray* shown) {
  array = shown;
  nx = array->GetNX();
  ny = array->GetNY();
  originX = array->GetWorldX();
  originY = array->GetWorldY();
  cellX = nx > 0 ? array->GetWorldWidth() / nx : 0;
  cellY = ny > 0 ? array->GetWorldHeight() / ny : 0;
  QString caption = QString::fromStdString(array->GetName());
  if (!array->GetUnitText().empty())
    caption += QStringLiteral(", ") + QString::fromStdString(array->GetUnitText());
  setWindowTitle(caption);
}

// Returns 1 when the dialog ended with 1, and 2 for any other result.
int TFArrayData::ShowModal() {
  FormShow();
  const int result = ModalCalls().ExecDialog(this);
  FormClose();
  // The window lives for the whole run, its array only as long as its project.
  ForgetArray();
  return result == 1 ? 1 : 2;
}

// On, any trigger starts editing a cell; off, the table only selects.
void TFArrayData::SetGridEditing(bool on) {
  SGdata->setEditTriggers(on ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
}

bool TFArrayData::GridEditing() const { return SGdata->editTriggers() != QAbstractItemView::NoEditTriggers; }

// A read-only array hides the build controls, starts in selection mode and cannot load files. The
// table gets one row and one column more than the array, for the labels. Changed is reset at the
// end so that it reports only changes made during this showing.
void TFArrayData::FormShow() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  editable = !array->IsReadOnly();
  Bbuild->setVisible(editable);
  Bexoptions->setVisible(editable);
  CBipType->setVisible(editable);
  PMIedit->setEnabled(editable);
  PMIedit->setChecked(editable);
  PMIselect->setEnabled(editable);
  PMIselect->setChecked(!editable);
  PMILoad->setEnabled(editable);
  SetGridEditing(editable);
  CBipType->setCurrentIndex(array->BuildParams().fillMethod);
  SGdata->clear();
  SGdata->setRowCount(ny + 1);
  SGdata->setColumnCount(nx + 1);
  SetGridFixed(*SGdata, 1, 1);
  FillHeaders();
  RefreshGrid();
  // Every value readable at once, however many digits it prints with.
  SGdata->resizeColumnsToContents();
  QApplication::restoreOverrideCursor();
  // Lets the restored cursor and the filled table be processed before the modal loop starts.
  QApplication::processEvents();
  Changed = false;
}

// Row labels go down the first column and column labels along the first row, leaving out the
// corner cell. In coordinate mode each label is the cell centre with one decimal: with originX 100
// and cellX 10, column 0 shows 105.0 and column 1 shows 115.0.
void TFArrayData::FillHeaders() {
  if (CellLabelMode != 0 && CellLabelMode != 1)
    return;
  const bool byIndex = CellLabelMode == 0;
  for (int j = 0; j < ny; ++j)
    SetGridCell(*SGdata, 0, j + 1, byIndex ? QString::number(j) : QString::number((j + 0.5) * cellY + originY, 'f', 1));
  for (int i = 0; i < nx; ++i)
    SetGridCell(*SGdata, i + 1, 0, byIndex ? QString::number(i) : QString::number((i + 0.5) * cellX + originX, 'f', 1));
}

// Values are stored row by row with x fastest: cell (i, j) is values[j * nx + i] and shows at
// table row j + 1, column i + 1. With no data the table keeps what it shows.
void TFArrayData::RefreshGrid() {
  const double* values = array->GetData();
  if (!values)
    return;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      SetGridCell(*SGdata, i + 1, j + 1, CellText(values[j * nx + i]));
}

// Returns false without touching anything for a read-only array or one with no data. Otherwise it
// parses every data cell, writes only those that differ from the stored value, and returns whether
// any did. An emptied cell becomes NoValue.
bool TFArrayData::CommitGrid() {
  double* values = array ? array->GetData() : nullptr;
  if (!editable || !values)
    return false;
  bool changed = false;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      double& stored = values[j * nx + i];
      // A number too large for a double leaves the cell as it was.
      double value = stored;
      ParseCellText(GridCell(*SGdata, i + 1, j + 1), value);
      if (value != stored) {
        stored = value;
        changed = true;
      }
    }
  return changed;
}

// The grid is committed before the range update so that the automatic range covers what was typed.
// The selection, current cell and editing mode are then reset for the next showing.
void TFArrayData::FormClose() {
  if (!array->IsReadOnly()) {
    array->BuildParams().fillMethod = CBipType->currentIndex();
    Changed |= CommitGrid();
    // The automatic drawing range follows the values as they are now.
    array->UpdateMinMax();
    array->AutoScaleRange();
  }
  SGdata->clearSelection();
  SGdata->setCurrentCell(1, 1);
  SetGridEditing(true);
}

// Fill and select-all work on a selection, so they are disabled while cells are being typed.
void TFArrayData::PMIeditClick() {
  PMIedit->setChecked(true);
  PMIselect->setChecked(false);
  PMIfilldata->setEnabled(false);
  PMIselectall->setEnabled(false);
  SetGridEditing(true);
}

// Fill, select-all and load are enabled only for a writable array.
void TFArrayData::PMIselectClick() {
  PMIedit->setChecked(false);
  PMIselect->setChecked(true);
  PMIfilldata->setEnabled(editable);
  PMIselectall->setEnabled(editable);
  PMILoad->setEnabled(editable);
  SetGridEditing(false);
}

// Does nothing in edit mode. Otherwise it selects the data cells from row and column 1 to the
// last, leaving out the label row and column.
void TFArrayData::PMIselectallClick() {
  if (GridEditing())
    return;
  SGdata->clearSelection();
  SGdata->setRangeSelected(QTableWidgetSelectionRange(1, 1, SGdata->rowCount() - 1, SGdata->columnCount() - 1), true);
}

// Key presses on the table that SGdataKeyDown handles are consumed; the rest go on to the base
// filter.
bool TFArrayData::eventFilter(QObject* watched, QEvent* event) {
  if (watched == SGdata && event->type() == QEvent::KeyPress && SGdataKeyDown(static_cast<QKeyEvent*>(event)))
    return true;
  return TFSized::eventFilter(watched, event);
}

bool TFArrayData::SGdataKeyDown(QKeyEvent* event) {
  // Only Control and Shift are compared, so another held modifier such as Alt does not stop a
  // shortcut.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  const int key = event->key();
  if (modifiers == Qt::ControlModifier && (key == Qt::Key_Insert || key == Qt::Key_C)) {
    PMICopyClick();
    return true;
  }
  if ((modifiers == Qt::ControlModifier && key == Qt::Key_V) ||
      (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert)) {
    PMIPastClick();
    return true;
  }
  return false;
}

// Copying enables the paste item and a successful paste disables it again. The keyboard shortcuts
// call these slots whatever the item's state.
void TFArrayData::PMICopyClick() {
  GridCopyToClipboard(*QApplication::clipboard(), *SGdata, false, false);
  PMIPast->setEnabled(true);
}

void TFArrayData::PMIPastClick() {
  if (GridPasteFromClipboard(*QApplication::clipboard(), *SGdata, false, false))
    PMIPast->setEnabled(false);
}

// The folder setting keeps the chosen file's folder: it is handed the file.
void TFArrayData::PMISaveClick() {
  const QString fileName = ModalCalls().SaveFileTitled(this, QStringLiteral("Сохранение данных"),
                                                       TSettingsGuard::Read(ReadLastImportFolder, QString()),
                                                       kArrayFileFilter, QStringLiteral("txt"));
  if (fileName.isEmpty())
    return;
  if (GridSaveToFile(fileName, *SGdata, false, false))
    TSettingsGuard::Write([&] { WriteLastImportFolder(fileName); });
}

// Loads into the table only; the values reach the array the next time the grid is committed.
void TFArrayData::PMILoadClick() {
  if (!editable)
    return;
  const QString fileName = ModalCalls().OpenFileTitled(this, QStringLiteral("Загрузка данных"),
                                                       TSettingsGuard::Read(ReadLastImportFolder, QString()),
                                                       kArrayFileFilter, QStringLiteral("txt"));
  if (fileName.isEmpty())
    return;
  if (GridLoadFromFile(fileName, *SGdata, false, false))
    TSettingsGuard::Write([&] { WriteLastImportFolder(fileName); });
}

// Changes the shared mode and relabels this window; another window picks up the mode at its next
// FillHeaders.
void TFArrayData::PMINumCellClick() {
  CellLabelMode = 0;
  PMINumCell->setChecked(true);
  PMIRangeCell->setChecked(false);
  FillHeaders();
}

void TFArrayData::PMIRangeCellClick() {
  CellLabelMode = 1;
  PMIRangeCell->setChecked(true);
  PMINumCell->setChecked(false);
  FillHeaders();
}

// The selection bounds go into the 1-based spin boxes as they are, limited to 1..nx and 1..ny. The
// chosen values less one become the 0-based box. The single level 0 keeps the fill to one level,
// and volume false lets the formula see only nx, ny, x and y.
void TFArrayData::PMIfilldataClick() {
  TFArrayFilling* dialog = ArrayFillingForm();
  const TGridRect selection = GridSelection(*SGdata);
  for (QSpinBox* box : {dialog->Ex1, dialog->Ex2})
    box->setMaximum(std::max(1, nx));
  for (QSpinBox* box : {dialog->Ey1, dialog->Ey2})
    box->setMaximum(std::max(1, ny));
  dialog->Ex1->setValue(selection.Left);
  dialog->Ex2->setValue(selection.Right);
  dialog->Ey1->setValue(selection.Top);
  dialog->Ey2->setValue(selection.Bottom);
  if (ModalCalls().ExecDialog(dialog) != 1)
    return;
  // Typed cells go in first, or the refresh after the fill would lose them.
  Changed |= CommitGrid();
  const TFillBox box{
      dialog->Ex1->value() - 1, dialog->Ex2->value() - 1, dialog->Ey1->value() - 1, dialog->Ey2->value() - 1, 0, 0};
  if (array->GetData() &&
      FillCells(array->GetData(), 1, dialog->Evalue->text(), dialog->CBtype->currentIndex(), box, false)) {
    Changed = true;
    RefreshGrid();
  }
}

// Compiles the text once (at most 511 characters) and evaluates it for every cell in the box. x, y
// and z hold the 1-based cell numbers and nx, ny and nz the sizes, with z and nz set only for a
// volume. Returns false after an error message when the formula does not compile; an evaluation
// error only makes its cell NoValue.
bool TFArrayData::FillCells(double* values, int nz, const QString& text, int operation, TFillBox box, bool volume) {
  const std::string source = text.left(511).toStdString();
  formula* compiled = formula_compile(source.c_str());
  if (!compiled || formula_compile_error) {
    formula_free(&compiled);
    ModalCalls().Message(this, QMessageBox::Critical, QString::fromUtf8(FormulaErrorCaption),
                         QString::fromUtf8(FormulaErrorText), QMessageBox::Ok | QMessageBox::Cancel);
    return false;
  }
  // A reversed pair is swapped, and both bounds are clamped to the array: i1 7 and i2 2 with nx 5
  // become 2 to 4. A count of 0 gives a last bound of -1, so the loop does not run.
  const auto ordered = [](int& first, int& last, int count) {
    if (first > last)
      std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, count - 1);
  };
  ordered(box.i1, box.i2, nx);
  ordered(box.j1, box.j2, ny);
  ordered(box.k1, box.k2, nz);
  formula_set_variable(compiled, "nx", nx);
  formula_set_variable(compiled, "ny", ny);
  if (volume)
    formula_set_variable(compiled, "nz", nz);
  for (int k = box.k1; k <= box.k2; ++k) {
    if (volume)
      formula_set_variable(compiled, "z", k + 1);
    for (int j = box.j1; j <= box.j2; ++j) {
      formula_set_variable(compiled, "y", j + 1);
      for (int i = box.i1; i <= box.i2; ++i) {
        formula_set_variable(compiled, "x", i + 1);
        const double result = formula_evaluate(compiled);
        // The offset is computed in long, so that k * ny * nx is not limited to the range of int.
        double& cell = values[(static_cast<long>(k) * ny + j) * nx + i];
        cell = FillCellValue(operation, cell, result, formula_eval_error);
      }
    }
  }
  formula_free(&compiled);
  return true;
}

void TFArrayData::BbuildClick() {
  array->BuildParams().fillMethod = CBipType->currentIndex();
  // The build starts from the values as the grid shows them.
  Changed |= CommitGrid();
  // When no shared progress window exists, the build reports to a null progress that shows
  // nothing.
  TNullArrayBuildProgress silent;
  TArrayBuildProgress& progress = FArrayBuildProgress ? static_cast<TArrayBuildProgress&>(*FArrayBuildProgress)
                                                      : static_cast<TArrayBuildProgress&>(silent);
  progress.SetStepCount(1);
  progress.SetStep(0);
  progress.Show();
  progress.SetName(array->GetName());
  progress.SetProgress(0);
  QString failure;
  // A false result and an exception both end in a message. The grid is redrawn whatever the
  // outcome, but on a failure Changed keeps only what the commit set.
  try {
    if (!array->Build(progress))
      failure = QStringLiteral("Нет известных значений для построения массива");
  } catch (const std::exception& error) {
    failure = QString::fromStdString(error.what());
  }
  progress.Hide();
  RefreshGrid();
  if (!failure.isEmpty()) {
    ShowErrorMessage(this, failure);
    return;
  }
  // A cancelled build has changed the cells it computed as well.
  Changed = true;
  // The owning GIS, when there is one, is told that the data changed.
  if (TGIS* gis = array->GetOwner())
    gis->NotifyChanged();
}

// Opens the options for the method currently chosen in the combo box, which may not yet be the one
// stored in the array.
void TFArrayData::BexoptionsClick() { ExtraIntraOptionsForm()->Open(array, this, CBipType->currentIndex()); }

// Created on the first call and kept until DestroyArrayData, which also deletes the fill and
// options dialogs.
TFArrayData* ArrayDataForm() {
  if (!theArrayData)
    theArrayData = new TFArrayData();
  return theArrayData;
}

void DestroyArrayData() {
  delete theArrayData;
  theArrayData = nullptr;
  DestroyArrayFilling();
  DestroyExtraIntraOptions();
}
