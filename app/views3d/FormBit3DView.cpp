/*
 * Shows the bit model's discharge tree in a 3D viewer, drawing it as segments together with
 * electrodes and inhomogeneities as bodies. The popup menu gains toggles for these, a dialog for
 * tree options and an inspect mouse mode that picks a limb. UpdateData is the central rebuild: it
 * shows either the chosen array or the lattice's own box, then redraws the tree and the bodies
 * from FSettings. A pick updates the first TFTreeInfo window and the oldest tree plot. FSettings
 * is written to and read from the tag stream in one fixed order under its own group.
 */
#include "views3d/FormBit3DView.h"

#include "base/Utf8Text.h"

#include "views3d/DialogNumbers.h"
#include "views3d/FormBit3DViewOptions.h"
#include "views3d/FrameCubuiqe.h"

#include "base/ModalCalls.h"
#include "base/ModelView.h"
#include "data/TagStream.h"
#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "model/FormBitModel.h"
#include "plots/info/FormTreeInfo.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>

namespace {

// This group number separates this window's fields in the tag stream. SaveToStream and
// LoadFromStream must use the same group and keep the same field order.
constexpr int32_t GroupBit3DView = 1204;
// The array with this code gives the per-cell codes that the tree lookup reads.
constexpr int CodeElectrodes = 10005;

} // namespace

TFBit3DView::TFBit3DView(TFMain* mainWindow, QWidget* owner, TFModel* model, TSectionWindowCallback sectionWindow)
    : TF3DView(mainWindow, owner, model, std::move(sectionWindow)) {
  SetTag(WindowKindBit3DView);
  Viewer->UseGL = true;
  Viewer->GLIntoBitmap = true;
  Viewer->MenuItem(QStringLiteral("PMIOrientSection"))->setVisible(false);
  Viewer->MenuItem(QStringLiteral("PMIGrid"))->setVisible(false);
  Viewer->MenuItem(QStringLiteral("PMIfillingDlg"))->setVisible(false);
  QMenu* menu = Viewer->PopupMenu();
  // The new submenu and actions are inserted before the existing Redraw item.
  QAction* before = PMIRedraw;
  PMITree = new QMenu(Text("Разрядная структура"), menu);
  PMITree->setObjectName(QStringLiteral("PMITree"));
  menu->insertMenu(before, PMITree);
  PMITreeShow = PMITree->addAction(Text("Показывать"));
  PMITreeShow->setObjectName(QStringLiteral("PMITreeShow"));
  PMITreeShow->setCheckable(true);
  PMITreeShow->setChecked(true);
  PMITreeOptions = PMITree->addAction(Text("Настройки ..."));
  PMITreeOptions->setObjectName(QStringLiteral("PMITreeOptions"));
  PMIElectrodesShow = new QAction(Text("Показать электроды"), menu);
  PMIElectrodesShow->setObjectName(QStringLiteral("PMIElectrodesShow"));
  PMIInhomogeneitiesShow = new QAction(Text("Показать неоднородности"), menu);
  PMIInhomogeneitiesShow->setObjectName(QStringLiteral("PMIInhomogeneitiesShow"));
  for (QAction* item : {PMIElectrodesShow, PMIInhomogeneitiesShow}) {
    item->setCheckable(true);
    menu->insertAction(before, item);
  }
  PMIInspctTree = Viewer->MenuItem(QStringLiteral("PMIMotion"))->menu()->addAction(Text("Инспектор структуры"));
  PMIInspctTree->setObjectName(QStringLiteral("PMIInspctTree"));
  PMIInspctTree->setCheckable(true);
  connect(PMITreeShow, &QAction::triggered, this, [this] { ToggleFlag(FSettings.showTree); });
  connect(PMIElectrodesShow, &QAction::triggered, this, [this] { ToggleFlag(FSettings.showElectrodes); });
  connect(PMIInhomogeneitiesShow, &QAction::triggered, this, [this] { ToggleFlag(FSettings.showInhomogeneities); });
  connect(PMITreeOptions, &QAction::triggered, this, &TFBit3DView::PMITreeOptionsClick);
  connect(PMIInspctTree, &QAction::triggered, this, &TFBit3DView::PMIInspctTreeClick);
}

// The flag is a member of FSettings. UpdateData rebuilds the segments and bodies from it before
// Refresh shows them.
void TFBit3DView::ToggleFlag(bool& flag) {
  flag = !flag;
  UpdateData();
  Refresh();
}

void TFBit3DView::UpdateData() {
  auto* model = dynamic_cast<TFBitModel*>(FModel);
  // Nothing is drawn unless the model is a TFBitModel and a GIS is set.
  if (!model || !FViewGis)
    return;
  // The window is there to watch the tree: without a chosen array it stands
  // in the lattice's own box.
  if (HandArrayToViewer())
    LoadSectionPositions();
  else
    ShowLatticeBox(model->GetSnapshot().Statistics());
  DrawDischargeTree();
  DrawElectrodes();
}

void TFBit3DView::ShowLatticeBox(const TEngineStatistics& lattice) {
  // Cube x is the lattice's first axis, y its third and z the second (the
  // axis between the plates); the last two run against the lattice's.
  const double ex = lattice.n1 * lattice.cellSize1;
  const double ey = -lattice.n3 * lattice.cellSize3;
  const double ez = -lattice.n2 * lattice.cellSize2;
  // The negated test also rejects NaN sizes. An empty lattice leaves the viewer's data as it is.
  if (!(ex > 0 && ey < 0 && ez < 0))
    return;
  // No array is shown, so the mesh source is dropped before the bare box is handed over.
  FMeshSource.reset();
  Viewer->SetData(nullptr, 0, 0, 0, 0, ex, ey, ez, FAutoRange, nullptr, nullptr, nullptr, nullptr);
}

void TFBit3DView::DrawDischargeTree() {
  auto* model = dynamic_cast<TFBitModel*>(FModel);
  std::vector<CubeViewSegment> segments;
  if (model && FSettings.showTree) {
    auto* codes = FViewGis ? dynamic_cast<TGArray3D*>(FViewGis->FindArrayByCode(CodeElectrodes)) : nullptr;
    // The lookup reports no code when the electrode array is absent or GetCellValue finds no value
    // for the cell.
    const TCellCodeLookup lookup = [codes](int i, int j, int k, double& code) {
      return codes && codes->GetCellValue(i, j, k, code);
    };
    // The segments are built inside the snapshot's Read call, from the tree and the lattice sizes
    // that Read passes in.
    segments = model->GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics& s) {
      return BuildTreeSegments(FSettings, tree, s.n1, s.n2, s.n3, lookup);
    });
  }
  // An empty vector clears the segments drawn before, for example when the tree is switched off.
  Viewer->SetSegments(segments.data(), static_cast<int32_t>(segments.size()));
}

void TFBit3DView::DrawElectrodes() {
  auto* model = dynamic_cast<TFBitModel*>(FModel);
  std::vector<CubeViewBody> bodies;
  if (model && (FSettings.showElectrodes || FSettings.showInhomogeneities))
    bodies =
        BuildModelBodies(FSettings, model->Electrodes(), model->Inhomogeneities(), model->GetSnapshot().Statistics());
  // As with the tree, an empty vector removes bodies shown earlier.
  Viewer->SetBodies(bodies.data(), static_cast<int32_t>(bodies.size()));
}

void TFBit3DView::PickLimb() {
  FSettings.pickedSegment = Viewer->PickSegment();
  // The tree is rebuilt so that BuildTreeSegments sees the new pickedSegment in FSettings.
  DrawDischargeTree();
  Viewer->Redraw();
  PointChannel(FSettings.pickedNode);
  TFTreeInfo* info = FindTreeInfo();
  // The first TFTreeInfo in creation order is reused. Only when none exists is a new one created
  // and bound to this GIS.
  if (!info) {
    info = new TFTreeInfo(MainWindow(), nullptr, FModel);
    info->SetGIS(FViewGis);
  }
  info->NodeIndex = FSettings.pickedNode;
  info->Refresh();
  BringForward(info);
}

void TFBit3DView::PointChannel(int node) const {
  QMdiArea* area = MdiArea();
  if (!area)
    return;
  // The oldest tree plot is the one that follows the pointer; the others keep
  // their channel, so two plots can compare a picked channel with a fixed one.
  for (QMdiSubWindow* each : area->subWindowList(QMdiArea::CreationOrder))
    if (auto* follower = dynamic_cast<TTreePickView*>(each->widget())) {
      follower->SetPointedChannel(node);
      return;
    }
}

TFTreeInfo* TFBit3DView::FindTreeInfo() const {
  QMdiArea* area = MdiArea();
  if (!area)
    return nullptr;
  for (QMdiSubWindow* each : area->subWindowList(QMdiArea::CreationOrder))
    if (auto* info = qobject_cast<TFTreeInfo*>(each->widget()))
      return info;
  return nullptr;
}

void TFBit3DView::PMITreeOptionsClick() {
  TFBit3DViewOptions dialog(this);
  dialog.Fill(FSettings);
  // If the dialog is cancelled, FSettings is left untouched.
  if (ModalCalls().ExecDialog(&dialog) != QDialog::Accepted)
    return;
  // A width, value or transparency beyond a double could be neither drawn nor
  // kept in the project: the settings stay as they were.
  if (!NumbersInRange(this, {{dialog.Ewidth, "обычный"},
                             {dialog.EwidthSel, "выдел."},
                             {dialog.EwidthBD, "пробоя"},
                             {dialog.EminValue, "мин"},
                             {dialog.EmaxValue, "макс"},
                             {dialog.Ealphamin, "прозрачность %"},
                             {dialog.Ealphamax, "прозрачность %"}}))
    return;
  // Apply runs only after every number passed NumbersInRange. UpdateData then rebuilds the picture
  // from the new settings.
  dialog.Apply(FSettings);
  UpdateData();
  Refresh();
}

// Mouse action 3 is the inspect mode that ViewerMouseDown and PMPopup test for.
void TFBit3DView::PMIInspctTreeClick() { Viewer->SetMouseAction(3); }

void TFBit3DView::PMPopup() {
  TF3DView::PMPopup();
  // The check marks are set from the current state each time the menu opens.
  PMIInspctTree->setChecked(Viewer->GetMouseAction() == 3);
  PMITreeShow->setChecked(FSettings.showTree);
  PMIElectrodesShow->setChecked(FSettings.showElectrodes);
  PMIInhomogeneitiesShow->setChecked(FSettings.showInhomogeneities);
}

void TFBit3DView::ViewerMouseDown(QMouseEvent* event) {
  TF3DView::ViewerMouseDown(event);
  // The base class handles the press first; a left click in inspect mode then picks a limb.
  if (Viewer->GetMouseAction() == 3 && event->button() == Qt::LeftButton)
    PickLimb();
}

void TFBit3DView::SaveToStream(TTagStream* stream) {
  TF3DView::SaveToStream(stream);
  stream->SetGroup(GroupBit3DView);
  const TTreeDisplaySettings& s = FSettings;
  stream->WriteBool(s.showTree);
  // A pick only looks at the tree.
  stream->WriteInt(WritingSettingsImage() ? -1 : s.pickedSegment);
  stream->WriteInt(WritingSettingsImage() ? -1 : s.pickedNode);
  stream->WriteInt(s.valueKind);
  stream->WriteDouble(s.width);
  stream->WriteDouble(s.widthPicked);
  stream->WriteDouble(s.widthBreakdown);
  // Automatic limits follow the tree shown.
  stream->WriteDouble(WritingSettingsImage() && s.autoMax ? 0.0 : s.valueMax);
  stream->WriteDouble(WritingSettingsImage() && s.autoMin ? 0.0 : s.valueMin);
  stream->WriteBool(s.autoMax);
  stream->WriteBool(s.autoMin);
  // COLORREF values are stored as their int32 bits.
  stream->WriteInt(static_cast<int32_t>(s.colourMin));
  stream->WriteInt(static_cast<int32_t>(s.colourMax));
  stream->WriteInt(s.mixMode);
  stream->WriteInt(s.opacityMin);
  stream->WriteInt(s.opacityMax);
  stream->WriteBool(s.logarithmic);
  stream->WriteBool(s.showElectrodes);
  stream->WriteBool(s.showInhomogeneities);
}

void TFBit3DView::LoadFromStream(TTagStream* stream) {
  TF3DView::LoadFromStream(stream);
  stream->SetGroup(GroupBit3DView);
  TTreeDisplaySettings& s = FSettings;
  // The fields are read in exactly the order SaveToStream writes them.
  stream->Read(s.showTree);
  stream->Read(s.pickedSegment);
  stream->Read(s.pickedNode);
  stream->Read(s.valueKind);
  stream->Read(s.width);
  stream->Read(s.widthPicked);
  stream->Read(s.widthBreakdown);
  stream->Read(s.valueMax);
  stream->Read(s.valueMin);
  stream->Read(s.autoMax);
  stream->Read(s.autoMin);
  // The colour is read into a temporary, so s keeps its previous colour when Read fails.
  int32_t colour = static_cast<int32_t>(s.colourMin);
  if (stream->Read(colour))
    s.colourMin = static_cast<COLORREF>(colour);
  colour = static_cast<int32_t>(s.colourMax);
  if (stream->Read(colour))
    s.colourMax = static_cast<COLORREF>(colour);
  stream->Read(s.mixMode);
  stream->Read(s.opacityMin);
  stream->Read(s.opacityMax);
  stream->Read(s.logarithmic);
  stream->Read(s.showElectrodes);
  stream->Read(s.showInhomogeneities);
  Refresh();
}
