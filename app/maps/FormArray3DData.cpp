/*
 * Extends the array data window to a three-dimensional array, whose grid shows one level of the
 * volume at a time. A 1-based level spin box switches the level: typed cells are committed into
 * the level shown so far, and then the grid is redrawn from the new one. The level fill mode goes
 * to the volume when chosen and again before a build. The fill covers a box of levels, and export
 * and import run through the extract dialog. Closing returns the volume to the level it had when
 * the window was opened. The window is a single instance for the run.
 */
#include "maps/FormArray3DData.h"

#include "base/ModalCalls.h"
#include "gis/GArray3D.h"
#include "maps/FormArray3DExtract.h"
#include "maps/FormArrayFilling.h"
#include "maps/Stringgrids.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The single instance that Array3DDataForm makes and DestroyArray3DData deletes.
TFArray3DData* theArray3DData = nullptr;
} // namespace

TFArray3DData::TFArray3DData(QWidget* owner) : TFArrayData(owner, QStringLiteral("FArray3DData")) {
  // The level controls get a row of their own: beside the building controls
  // the window would have to be far wider than its grid needs.
  levelbar = new QHBoxLayout;
  qobject_cast<QVBoxLayout*>(layout())->insertLayout(0, levelbar);
  levelbar->addWidget(new QLabel(QStringLiteral("Уровень"), this));
  Elevel = new QSpinBox(this);
  Elevel->setMinimum(1);
  levelbar->addWidget(Elevel);
  Eleveltype = new QComboBox(this);
  Eleveltype->addItems({QStringLiteral("не изменять"), QStringLiteral("перенос сверху"),
                        QStringLiteral("перенос снизу"), QStringLiteral("линейно")});
  Eleveltype->setToolTip(QStringLiteral("интерполяция для уровней без реперных значений"));
  levelbar->addWidget(Eleveltype);
  levelbar->addStretch();
  // Runs again now that the level row exists, because the base constructor measured the controls
  // before it was added.
  KeepControlsWhole();
  // Export and import go at the end of the base popup menu.
  PMIExtract = PopupMenu1->addAction(QStringLiteral("Экспорт ..."));
  PMIImport = PopupMenu1->addAction(QStringLiteral("Импорт ..."));
  connect(Elevel, &QSpinBox::valueChanged, this, &TFArray3DData::ElevelChange);
  connect(Eleveltype, &QComboBox::currentIndexChanged, this, &TFArray3DData::EleveltypeChange);
  connect(PMIExtract, &QAction::triggered, this, &TFArray3DData::PMIExtractClick);
  connect(PMIImport, &QAction::triggered, this, &TFArray3DData::PMIImportClick);
}

// Keeps the level shown at opening so that FormClose can return the volume to it. The volume
// pointer is set before the base call, which reads the sizes and the title through the same
// object.
void TFArray3DData::SetArray(TGArray3D* shown) {
  volume = shown;
  openedLevel = shown->GetLevel();
  TFArrayData::SetArray(shown);
}

void TFArray3DData::FormShow() {
  // updating keeps the value settings below from running ElevelChange and EleveltypeChange. The
  // spin box counts levels from 1, so level 0 shows as 1, and its maximum stays at least 1 for a
  // volume with no levels.
  updating = true;
  Elevel->setMaximum(std::max(1, volume->GetNZ()));
  Elevel->setValue(volume->GetLevel() + 1);
  Eleveltype->setVisible(!volume->IsReadOnly());
  TFArrayData::FormShow();
  Eleveltype->setCurrentIndex(volume->GetLevelFillMode());
  updating = false;
}

// Commits the grid, switches the level, and then shows the level the volume reports back, under
// the guard so that this does not re-enter, before it redraws the grid.
void TFArray3DData::ElevelChange() {
  if (updating)
    return;
  // The typed cells belong to the level shown until now.
  Changed |= CommitGrid();
  volume->SetLevel(Elevel->value() - 1);
  updating = true;
  Elevel->setValue(volume->GetLevel() + 1);
  updating = false;
  RefreshGrid();
  SGdata->resizeColumnsToContents();
}

// Ignored while FormShow sets the box. A choice by the user goes to the volume at once and marks
// the data changed.
void TFArray3DData::EleveltypeChange() {
  if (updating)
    return;
  volume->SetLevelFillMode(Eleveltype->currentIndex());
  Changed = true;
}

// The base close commits typed cells into the level that is still shown, and only then is the
// opened level restored. In the other order the cells would be written into the wrong level.
void TFArray3DData::FormClose() {
  TFArrayData::FormClose();
  volume->SetLevel(openedLevel);
}

// The fill mode shown goes to the volume before the base build runs.
void TFArray3DData::BbuildClick() {
  volume->SetLevelFillMode(Eleveltype->currentIndex());
  TFArrayData::BbuildClick();
}

// Unlike the two-dimensional fill, this refuses a single selected cell with a message. Both level
// boxes start at the level shown: level index 2 appears as 3. Bounds go to the dialog 1-based and
// come back 0-based.
void TFArray3DData::PMIfilldataClick() {
  const TGridRect selection = GridSelection(*SGdata);
  if (selection.Left == selection.Right && selection.Top == selection.Bottom) {
    ModalCalls().Message(this, QMessageBox::Information, QStringLiteral("Заполнение"),
                         QStringLiteral("Выделите регион для заполнения"), QMessageBox::Ok | QMessageBox::Cancel);
    return;
  }
  TFArray3DFilling* dialog = Array3DFillingForm();
  const int nz = volume->GetNZ();
  const auto put = [](QSpinBox* first, QSpinBox* last, int from, int to, int count) {
    for (QSpinBox* box : {first, last})
      box->setMaximum(std::max(1, count));
    first->setValue(from);
    last->setValue(to);
  };
  put(dialog->Ex1, dialog->Ex2, selection.Left, selection.Right, nx);
  put(dialog->Ey1, dialog->Ey2, selection.Top, selection.Bottom, ny);
  put(dialog->Elevel1, dialog->Elevel2, volume->GetLevel() + 1, volume->GetLevel() + 1, nz);
  if (ModalCalls().ExecDialog(dialog) != 1)
    return;
  // Typed cells go in first, or the refresh after the fill would lose them.
  Changed |= CommitGrid();
  const TFillBox box{dialog->Ex1->value() - 1, dialog->Ex2->value() - 1,     dialog->Ey1->value() - 1,
                     dialog->Ey2->value() - 1, dialog->Elevel1->value() - 1, dialog->Elevel2->value() - 1};
  // The fill works on the whole volume data across nz levels. Without volume data nothing changes.
  double* values = volume->GetVolumeData();
  if (!values || !FillCells(values, nz, dialog->Evalue->text(), dialog->CBtype->currentIndex(), box, true))
    return;
  Changed = true;
  RefreshGrid();
}

// Direction 0 exports and 1 imports. The dialog holds the volume only for this call and is
// detached afterwards. The grid is redrawn only after an import that transferred values.
void TFArray3DData::Transfer(int direction) {
  // The export writes what the grid shows; the refresh after an import must
  // not lose typed cells either.
  Changed |= CommitGrid();
  TFArray3DExtract* dialog = Array3DExtractForm();
  dialog->SetDirection(direction);
  dialog->SetArray(volume);
  dialog->FormShow();
  ModalCalls().ExecDialog(dialog);
  dialog->SetArray(nullptr);
  if (direction == 1 && dialog->Transferred()) {
    // Imported values are the project's data like typed ones.
    Changed = true;
    RefreshGrid();
  }
}

// Created on the first call. DestroyArray3DData also deletes the export and import dialog.
TFArray3DData* Array3DDataForm() {
  if (!theArray3DData)
    theArray3DData = new TFArray3DData();
  return theArray3DData;
}

void DestroyArray3DData() {
  delete theArray3DData;
  theArray3DData = nullptr;
  DestroyArray3DExtract();
}
