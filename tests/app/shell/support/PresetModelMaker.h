#pragma once
// New projects whose model a test or benchmark makes itself: no parameter
// dialog and no autosave, the lattice's geo reference and layers, and the
// potential drawing of the real maker.

#include "model/FormBitModel.h"
#include "shell/BitModelWindowMaker.h"
#include "shell/FormMain.h"

class TPresetModelMaker : public TModelWindowMaker {
public:
  void SetUpNewProject(TFMain& main) override {
    TBitModelWindowMaker::ApplyGeoReference(main);
    if (auto* model = dynamic_cast<TFBitModel*>(main.Model())) {
      model->UpdateLatticeSize();
      model->SetSaveFlags(0);
    }
  }
  void FinishNewProject(TFMain& main) override { TBitModelWindowMaker().FinishNewProject(main); }
};
