// The main window's model menu: the parameter dialogs, the electrode and
// inhomogeneity tables, the model area and the calculation status.
#include "shell/FormMain.h"

#include "gis/GIS.h"
#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"
#include "maps/FormOBrowser.h"
#include "model/FormBitModel.h"
#include "model/dialogs/FormCalcStatus.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "model/dialogs/ModelDialogCommands.h"
#include "model/store/layers/ModelLayerStamping.h"
#include "shell/BitModelWindowMaker.h"
#include "base/ModalCalls.h"

#include <QDialog>

namespace {

// What places the lattice's cells in the world: their counts and sizes.
struct TLatticeGeometry {
  int n1, n2, n3;
  double cellSize1, cellSize2, cellSize3;
  bool operator==(const TLatticeGeometry&) const = default;
};

TLatticeGeometry GeometryOf(const THeap& engine) {
  return {engine.N1, engine.N2, engine.N3, engine.CellSize1, engine.CellSize2, engine.CellSize3};
}

// Which code layers hold their tables' lists as stamped, before a change.
TStampedLayers StampedLayersOf(TGIS* gis, TFBitModel& model) {
  if (!gis)
    return {};
  return LayersHoldingTheirStamps(*gis, model.Electrodes(), model.Inhomogeneities(), model.GetEngine()->AuxParam21);
}

// A lattice of other cells resamples the code layers, which leaves electrode
// and material codes where no record puts them: a layer that held its table's
// list is stamped afresh, as OK on the table stamps it, and the engine takes
// the layers again. A layer that held anything else (typed, pasted, imported,
// filled by formula) keeps it, resampled.
void StampListsAfresh(TGIS& gis, TFBitModel& model, const TStampedLayers& stamped) {
  StampChosenLayers(gis, stamped, model.Electrodes(), model.Inhomogeneities(), model.GetEngine()->AuxParam21);
  model.LoadInputArrays(model.GetState() == TFModel::StateSetup);
}

} // namespace

void TFMain::MIModelParamsClick() {
  auto* model = dynamic_cast<TFBitModel*>(FModel.get());
  if (!model)
    return;
  const TLatticeGeometry before = GeometryOf(*model->GetEngine());
  const TStampedLayers stamped = StampedLayersOf(FGis.get(), *model);
  if (!RunParamCommand(model->GetEngine(), FCalcState, false))
    return;
  TBitModelWindowMaker::ApplyGeoReference(*this);
  model->UpdateLatticeSize();
  TBitModelWindowMaker::ApplyVolumeDepth(*this);
  if (FGis && GeometryOf(*model->GetEngine()) != before)
    StampListsAfresh(*FGis, *model, stamped);
  RefreshViews();
}

void TFMain::MIModelParamsStudClick() {
  auto* model = dynamic_cast<TFBitModel*>(FModel.get());
  if (!model || !RunStudentParamCommand(model->GetEngine(), FCalcState))
    return;
  RefreshViews();
}

void TFMain::MIElectrodesClick() {
  auto* model = dynamic_cast<TFBitModel*>(FModel.get());
  if (!model || !FGis)
    return;
  if (!RunElectrodesCommand(FGis.get(), model->GetEngine(), FCalcState, model->Electrodes()))
    return;
  RefreshIfDue();
  FModified = true;
}

void TFMain::MIinhomogeneitiesClick() {
  auto* model = dynamic_cast<TFBitModel*>(FModel.get());
  if (!model || !FGis)
    return;
  if (!RunInhomogeneitiesCommand(FGis.get(), model->GetEngine(), FCalcState, model->Inhomogeneities()))
    return;
  RefreshIfDue();
  FModified = true;
}

void TFMain::MIObjectsClick() {
  if (!FGis)
    return;
  if (!FOBrowser)
    FOBrowser = new TFOBrowser(this);
  // Resizing the area resamples every array, the model's layers among them:
  // never under a run that is on or paused.
  const bool editable = ModelEditable();
  FOBrowser->SetEditableCheck(
      [editable](const TGObj& object) { return editable || object.GetTypeCode() != ObjectTypeModelRect; });
  FOBrowser->SetGis(FGis.get(), nullptr);
  ModalCalls().ExecDialog(FOBrowser);
}

void TFMain::MICalcStatusClick() { RunCalcStatusCommand(FModel.get()); }
