#include "model/dialogs/ModelDialogCommands.h"

#include "model/dialogs/FormCalcStatus.h"
#include "model/dialogs/FormElectrodes.h"
#include "model/dialogs/FormInhomogeneities.h"
#include "model/dialogs/FormModelArea.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "base/ModalCalls.h"
#include "gis/GArray3D.h"
#include "model/store/Electrodes.h"
#include "model/store/EngineStateStore.h"
#include "model/store/Inhomogeneities.h"
#include "model/store/layers/ModelLayerStamping.h"

#include <QPushButton>

#include <initializer_list>

namespace {

// What a command gives a table dialog lasts as long as the command: the
// dialogs live for the whole run, the GIS and the engine record only as long
// as their project.
class TTableDataScope {
public:
  TTableDataScope(TModelTableDialog& table, TGIS* gis, THeap* heap) : dialog(table) { dialog.SetModelData(gis, heap); }
  ~TTableDataScope() { dialog.ForgetModelData(); }
  TTableDataScope(const TTableDataScope&) = delete;
  TTableDataScope& operator=(const TTableDataScope&) = delete;

private:
  TModelTableDialog& dialog;
};

// The same for the parameter dialogs, which keep the record they show.
template <class TDialog> class TEngineScope {
public:
  explicit TEngineScope(TDialog& shown) : dialog(shown) {}
  ~TEngineScope() { dialog.ForgetEngine(); }
  TEngineScope(const TEngineScope&) = delete;
  TEngineScope& operator=(const TEngineScope&) = delete;

private:
  TDialog& dialog;
};

// The values of the model layers with these codes, one after another, as
// bytes: a stamp that left them as they were leaves them bit for bit.
std::vector<uint8_t> LayerBytes(TGIS* gis, std::initializer_list<int> codes) {
  std::vector<uint8_t> bytes;
  if (!gis)
    return bytes;
  for (int code : codes) {
    TGArray3D* layer = FindModelLayer(*gis, code);
    if (!layer || !layer->GetVolumeData())
      continue;
    const auto* first = reinterpret_cast<const uint8_t*>(layer->GetVolumeData());
    bytes.insert(bytes.end(), first, first + static_cast<size_t>(layer->GetCellCount()) * sizeof(double));
  }
  return bytes;
}

} // namespace

void CreateModelDialogs(QWidget* owner) {
  FCalcStatus = new TFCalcStatus(owner);
  FModelArea = new TFModelArea(owner);
  FElectrodes = new TFElectrodes(owner);
  FInhomogeneities = new TFInhomogeneities(owner);
  FParamStud = new TFParamStud(owner);
  FParam = new TFParam(owner);
}

void ForgetModelDialogs() {
  FParam = nullptr;
  FParamStud = nullptr;
  FElectrodes = nullptr;
  FInhomogeneities = nullptr;
  FModelArea = nullptr;
  FCalcStatus = nullptr;
}

bool RunParamCommand(THeap* heap, int calcState, bool newProject) {
  if (!FParam || !heap)
    return false;
  const bool editable = newProject || TFParam::EditableInState(calcState);
  TEngineScope<TFParam> scope(*FParam);
  FParam->LoadParams(heap, editable);
  FParam->Bcancel->setVisible(!newProject);
  const int result = ModalCalls().ExecDialog(FParam);
  FParam->Bcancel->setVisible(true);
  // The project went while the dialog was open: its record with it.
  if (FParam->GetHeap() != heap || (!newProject && result != QDialog::Accepted))
    return false;
  // Texts read back round in their last digits: an OK without an edit
  // writes nothing rather than values a hair off the stored ones.
  if (!newProject && !FParam->Edited())
    return false;
  // The record's set-up as the project stores it tells a change of the
  // parameters from a confirmation that leaves them as they were.
  const std::vector<uint8_t> before = HeapParamsBytes(*heap);
  if (!FParam->ApplyParams())
    return false;
  // Applying resets the engine before it writes the new steps, so the step in
  // use would still be the old start step: the reset record starts with the
  // new one, as a run's reset would give it.
  heap->Dt = heap->DtInit;
  return HeapParamsBytes(*heap) != before;
}

bool RunStudentParamCommand(THeap* heap, int calcState) {
  if (!FParamStud || !heap)
    return false;
  const bool editable = TFParam::EditableInState(calcState);
  TEngineScope<TFParamStud> scope(*FParamStud);
  FParamStud->LoadParams(heap, editable);
  if (ModalCalls().ExecDialog(FParamStud) != QDialog::Accepted || !editable || FParamStud->GetHeap() != heap)
    return false;
  FParamStud->ApplyParams();
  return true;
}

bool RunElectrodesCommand(TGIS* gis, THeap* heap, int calcState, std::vector<TElectrodeRecord>& list) {
  if (!FElectrodes)
    return false;
  TTableDataScope scope(*FElectrodes, gis, heap);
  FElectrodes->SetCalcState(calcState);
  FElectrodes->SetItems(list);
  if (ModalCalls().ExecDialog(FElectrodes) != QDialog::Accepted || !FElectrodes->IsEditable() ||
      !FElectrodes->Holds(gis, heap) || !FElectrodes->CheckOrRefuse())
    return false;
  // Texts read back round in their last digits: a table left as it was
  // filled keeps its list. OK writes the list into the layer all the same:
  // that is what puts the electrodes right in a layer that no longer matches.
  bool listChanged = false;
  if (FElectrodes->Edited()) {
    std::vector<TElectrodeRecord> read = FElectrodes->ReadItems();
    listChanged = read != list;
    list = std::move(read);
  }
  const std::vector<uint8_t> before = LayerBytes(gis, {kElectrodeLayerCode});
  FElectrodes->RasterizeElectrodes(list);
  return listChanged || LayerBytes(gis, {kElectrodeLayerCode}) != before;
}

bool RunInhomogeneitiesCommand(TGIS* gis, THeap* heap, int calcState, std::vector<TInhomogeneityRecord>& list) {
  if (!FInhomogeneities)
    return false;
  TTableDataScope scope(*FInhomogeneities, gis, heap);
  FInhomogeneities->SetCalcState(calcState);
  FInhomogeneities->SetItems(list);
  if (ModalCalls().ExecDialog(FInhomogeneities) != QDialog::Accepted || !FInhomogeneities->IsEditable() ||
      !FInhomogeneities->Holds(gis, heap) || !FInhomogeneities->CheckOrRefuse())
    return false;
  // The centres and sizes show 6 digits: an untouched table keeps the list and
  // the materials made for it, and only stamps the list.
  bool listChanged = false;
  if (FInhomogeneities->Edited()) {
    std::vector<TInhomogeneityRecord> read = FInhomogeneities->ReadItems();
    listChanged = read != list;
    list = std::move(read);
  }
  const std::vector<uint8_t> before = LayerBytes(gis, {kMaterialLayerCode, kChargeLayerCode});
  FInhomogeneities->RasterizeInhomogeneities(list);
  return listChanged || LayerBytes(gis, {kMaterialLayerCode, kChargeLayerCode}) != before;
}

void RunCalcStatusCommand(TFModel* model) {
  if (!FCalcStatus)
    return;
  FCalcStatus->SetModel(model);
  ModalCalls().ExecDialog(FCalcStatus);
  FCalcStatus->FormClose();
}

void KeepElectrodesInTable(TGIS* gis, THeap* heap, const std::vector<TElectrodeRecord>& list) {
  if (!FElectrodes)
    return;
  TTableDataScope scope(*FElectrodes, gis, heap);
  FElectrodes->SetItems(list);
}

void ModelDialogsForgetProject() {
  // A dialog still open on the project that goes closes as cancelled.
  for (QDialog* dialog :
       std::initializer_list<QDialog*>{FParam, FParamStud, FElectrodes, FInhomogeneities, FCalcStatus})
    if (dialog && dialog->isVisible())
      dialog->reject();
  for (TModelTableDialog* table : std::initializer_list<TModelTableDialog*>{FElectrodes, FInhomogeneities})
    if (table)
      table->ForgetModelData();
  if (FParam)
    FParam->ForgetEngine();
  if (FParamStud)
    FParamStud->ForgetEngine();
  if (FCalcStatus)
    FCalcStatus->FormClose();
}
