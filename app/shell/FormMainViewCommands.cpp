// The main window's tool modes, its "new window" items and the commands of the
// model's array layers.
#include "shell/FormMain.h"

#include "base/ModalCalls.h"
#include "gis/GIS.h"
#include "model/FormBitModel.h"
#include "model/FormModel3D.h"
#include "shell/ProjectBodyBounds.h"
#include "shell/ViewFactory.h"
#include "shell/actions/MainActions.h"
#include "base/FormGisView.h"
#include "base/WindowKind.h"
#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"
#include "views3d/Form3DView.h"
#include "views3d/FormSectionView.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

// NewViewWindow opens nothing while FViews is null, so the menu items are updated as soon as the
// factory changes.
void TFMain::SetViewFactory(const TViewFactory* views) {
  FViews = views;
  UpdateMenuItems();
}

void TFMain::ConnectViewCommands() {
  // A kind's item becomes usable when the folder of its window registers a
  // maker with the project files' view factory; nothing else needs to change.
  struct TNewWindowCommand {
    int kind;
    const char* caption; // replaces the window's own; null keeps it
    bool refresh;        // drawn at once rather than by the next refresh
  };
  // A kind appears here only if its item should open a window. Any NewWindowItems entry whose kind
  // is not listed stays unconnected. For example, WindowKindDimPlot has a null caption, so it
  // keeps the view's own title, and it is refreshed as soon as it opens.
  static const TNewWindowCommand commands[] = {
      {WindowKindBit3DView, "Массив", false},
      {WindowKindTimePlot, "Временной график", false},
      {WindowKindTreePlot, "Распределение по каналам", false},
      {WindowKindDimPlot, nullptr, true},
  };
  // Each table entry is matched by kind against every item, so an item whose kind is listed twice
  // would open two windows per click.
  for (const TNewWindowCommand& command : commands)
    for (const TMainActions::TNewWindowItem& entry : FActions->NewWindowItems())
      if (entry.kind == command.kind)
        connect(entry.item, &QAction::triggered, this, [this, command] {
          TFSimpleView* view =
              NewViewWindow(command.kind, command.caption ? QString::fromUtf8(command.caption) : QString());
          if (view && command.refresh)
            view->Refresh();
        });
  connect(FActions->MIInfo, &QAction::triggered, this, &TFMain::MIInfoClick);

  // The button and its twin (the SB item) share one slot, so they toggle the same mode.
  for (QAction* item : {FActions->Binspect, FActions->SBInspect})
    connect(item, &QAction::triggered, this, &TFMain::BInspectClick);
  connect(FActions->MPIInspectPoint, &QAction::triggered, this, &TFMain::MPIInspectPointClick);
  connect(FActions->MPIInspectStruct, &QAction::triggered, this, &TFMain::MPIInspectStructClick);
  for (QAction* item : {FActions->Binsert, FActions->SBInsert})
    connect(item, &QAction::triggered, this, &TFMain::BInsertClick);
  for (QAction* item : {FActions->Bedit, FActions->SBEditObj})
    connect(item, &QAction::triggered, this, &TFMain::BEditObjClick);

  connect(FActions->MIDefaultArray, &QAction::triggered, this, &TFMain::MIDefaultArrayClick);
  connect(FActions->MIUpdateArrays, &QAction::triggered, this, &TFMain::MIUpdateArraysClick);
  connect(FActions->MIBuildInfo, &QAction::triggered, this, &TFMain::MIBuildInfoClick);
  connect(FActions->MIBuildArrays, &QAction::triggered, this, &TFMain::MIBuildArraysClick);
}

// --- tool modes -------------------------------------------------------------------

void TFMain::BInspectClick() {
  // Clicking while either inspect mode is on turns inspection off. Otherwise the popup's struct
  // check chooses between structure and point inspection.
  if (FToolMode == ToolInspectPoint || FToolMode == ToolInspectStructure)
    SetToolMode(ToolNone);
  else
    SetToolMode(FActions->MPIInspectStruct->isChecked() ? ToolInspectStructure : ToolInspectPoint);
}

// The two popup items are kept exclusive, so the next BInspectClick picks the mode checked here.
void TFMain::MPIInspectPointClick() {
  FActions->MPIInspectPoint->setChecked(true);
  FActions->MPIInspectStruct->setChecked(false);
  SetToolMode(ToolInspectPoint);
}

void TFMain::MPIInspectStructClick() {
  FActions->MPIInspectStruct->setChecked(true);
  FActions->MPIInspectPoint->setChecked(false);
  SetToolMode(ToolInspectStructure);
}

void TFMain::BInsertClick() { SetToolMode(FToolMode == ToolInsert ? ToolNone : ToolInsert); }

void TFMain::BEditObjClick() {
  // Any mode in the range from ToolEditProperties to ToolEditMoveNode counts as editing, so a
  // second click leaves editing.
  if (FToolMode >= ToolEditProperties && FToolMode <= ToolEditMoveNode) {
    SetToolMode(ToolNone);
    return;
  }
  // The checked popup items add their values into one mode. For example, checking properties and
  // move-node gives ToolEditProperties + ToolEditMoveNode. With nothing checked, the sum is 0.
  SetToolMode((FActions->PMIEditProp->isChecked() ? ToolEditProperties : 0) +
              (FActions->PMIEditMoveAll->isChecked() ? ToolEditMove : 0) +
              (FActions->PMIEditMoveNode->isChecked() ? ToolEditMoveNode : 0));
}

// --- new view windows -----------------------------------------------------------

TFSimpleView* TFMain::NewViewWindow(int kind, const QString& caption) {
  // Without a factory or a GIS there is nothing to build a view for, and callers get null.
  if (!FViews || !FGis)
    return nullptr;
  // A project of more windows than a project file holds would save and then
  // never open again: the one too many is not opened.
  if (Views().size() >= MaxWindowsByCommand()) {
    // The message names the current count so the user knows how many windows must go.
    ShowErrorMessage(this, QString::fromUtf8("Окон в проекте: %1 - больше проект не вмещает.\n"
                                             "Закройте одно из окон, чтобы открыть новое.")
                               .arg(Views().size()));
    return nullptr;
  }
  // The factory returns null for a kind with no registered maker, and that is passed on unchanged.
  TFSimpleView* view = FViews->Create(kind, *this, FModel.get());
  if (!view)
    return nullptr;
  if (!caption.isEmpty())
    view->setWindowTitle(caption);
  // Only GIS views are handed the project's GIS; other views get just the model through the
  // factory.
  if (auto* gisView = qobject_cast<TFGisView*>(view))
    gisView->SetGIS(FGis.get());
  AddView(view);
  // Windows are part of the project, so opening one marks the project modified.
  FModified = true;
  return view;
}

void TFMain::OpenSectionWindow(TF3DView* view) {
  if (!view || !FGis)
    return;
  // The section needs the 3D array behind the view. If that object is gone, no window opens.
  TGObj* array = FGis->FindObjectByIdAndType(view->GetArrayId(), ObjectTypeArray3D);
  if (!array)
    return;
  const QString caption = QString::fromUtf8("Сечение: ") + QString::fromStdString(array->GetName());
  // The cast yields null when no window opened or the view is of another class, and then no source
  // is set.
  if (auto* section = qobject_cast<TFSectionView*>(NewViewWindow(WindowKindSectionView, caption)))
    section->SetSourceView(view);
}

void TFMain::MIInfoClick() {
  // The search runs newest first, so the most recently created info window is the one refreshed,
  // restored and activated.
  QList<QMdiSubWindow*> subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    auto* view = qobject_cast<TFSimpleView*>((*it)->widget());
    if (view && view->Tag() == WindowKindModelInfo) {
      view->Refresh();
      (*it)->showNormal();
      FMdiArea->setActiveSubWindow(*it);
      return;
    }
  }
  // A new info window is opened only when no existing one was found.
  NewViewWindow(WindowKindModelInfo, QString());
}

// --- the model's array layers ---------------------------------------------------

void TFMain::MIDefaultArrayClick() {
  if (!FModel)
    return;
  FModel->SetDefaults();
  RefreshAll();
}

void TFMain::MIUpdateArraysClick() {
  if (!FModel)
    return;
  FModel->UpdateArrayLayers();
  // For the bit model, the snapshot takes the engine's nodes again after the layers are updated.
  if (auto* model = dynamic_cast<TFBitModel*>(FModel.get()))
    model->GetSnapshot().SetTree(model->GetEngine()->Nodes);
  RefreshAll();
}

void TFMain::MIBuildInfoClick() {
  // Only a TFModel3D rebuilds from its layers; for any other model this command just refreshes.
  if (auto* model = dynamic_cast<TFModel3D*>(FModel.get()))
    model->UpdateModelFromLayers();
  RefreshAll();
}

void TFMain::MIBuildArraysClick() {
  if (auto* model = dynamic_cast<TFBitModel*>(FModel.get()))
    model->BuildAllInputArrays();
  RefreshAll();
}
