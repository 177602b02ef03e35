// A new project with the breakdown model: the parameter dialog, the geo
// reference from the lattice, the model's layers and the drawing of the potential.
#include "support/ShellTestSupport.h"

#include "gis/GArray.h"
#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"
#include "model/FormBitModel.h"
#include "model/dialogs/FormCalcStatus.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "shell/BitModelWindowMaker.h"
#include "base/ScriptedModalCalls.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test builds its own main window with the maker installed. Members are set up in declaration
// order, so the calls record exists before the scope that takes it.
class BitModelWindowMakerTest : public ::testing::Test {
protected:
  void SetUp() override {
    main = std::make_unique<TFMain>(QStringList());
    main->SetModelWindowMaker(&maker);
  }
  // Resetting the window here, before the members go, ends its use of the maker and dialogs while
  // they still exist.
  void TearDown() override { main.reset(); }

  TDialogScope<TFParam> param{FParam};
  TDialogScope<TFParamStud> paramStud{FParamStud};
  TDialogScope<TFCalcStatus> calcStatus{FCalcStatus};
  TScriptedModalCalls calls;
  // The scope records every modal call in calls, so the tests can read calls.dialogs afterwards.
  TModalCallsScope scope{calls};
  TBitModelWindowMaker maker;
  std::unique_ptr<TFMain> main;
};

TEST_F(BitModelWindowMakerTest, NewProjectGetsTheBreakdownModelAndItsLayers) {
  // The new-project command creates the model, shows the parameter dialog once and sets up the
  // map.
  main->MINewClick();
  auto* model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(model, nullptr);
  TGIS* gis = main->Gis();
  ASSERT_NE(gis, nullptr);
  // The parameter dialog was shown without its Cancel button, and shows it again afterwards.
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(calls.dialogs[0], FParam);
  EXPECT_FALSE(FParam->Bcancel->isHidden());
  const THeap* engine = model->GetEngine();
  // The map's width and height must match the lattice: cell count times cell size along axes 1 and
  // 3.
  EXPECT_DOUBLE_EQ(gis->GetX1() - gis->GetX0(), engine->N1 * engine->CellSize1);
  EXPECT_DOUBLE_EQ(gis->GetY1() - gis->GetY0(), engine->N3 * engine->CellSize3);
  EXPECT_EQ(gis->GetCoordKind(), CoordGeographic);
  EXPECT_EQ(gis->CountObjectsOfType(ObjectTypeMap), 0);
  EXPECT_EQ(gis->CountObjectsOfType(ObjectTypeModelRect), 0);
  ASSERT_GT(gis->CountObjectsOfType(ObjectTypeArray3D), 0);
  // The loop ends at the first index where no 3D array object is found; each volume must be as
  // deep as the lattice along axis 2.
  for (int n = 0; TGObj* volume = gis->GetObjectOfType(n, ObjectTypeArray3D); ++n)
    EXPECT_DOUBLE_EQ(volume->GetWorldDepth(), engine->N2 * engine->CellSize2);
  auto* potential = dynamic_cast<TGArray*>(gis->FindArrayByCode(20001));
  ASSERT_NE(potential, nullptr);
  EXPECT_EQ(potential->GetLevelScheme().kind, LevelSchemeStep);
  EXPECT_EQ(potential->GetLevelScheme().boldStep, 100000.0);
  EXPECT_EQ(potential->GetLevelScheme().thinStep, 20000.0);
  EXPECT_TRUE(potential->GetLevelScheme().automaticRange);
  EXPECT_EQ(potential->GetDrawSettings().steppedFill, 0);
  EXPECT_EQ(potential->GetDrawSettings().labelThin, 0);
  EXPECT_EQ(potential->GetDrawSettings().labelBold, 1);
  EXPECT_EQ(main->CalcState(), CalcNotStarted);
}

TEST_F(BitModelWindowMakerTest, ParameterDialogsEditOnlyBeforeOrAfterARun) {
  main->MINewClick();
  // Clearing the record here leaves out the parameter dialog from the new project, so only later
  // commands are counted.
  calls.dialogs.clear();
  main->MIModelParamsStudClick();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(calls.dialogs[0], FParamStud);
  EXPECT_TRUE(FParamStud->IsEditable());
  // While paused, both parameter dialogs open read-only; once the run is stopped, they can be
  // edited again.
  main->SetCalcState(CalcPaused);
  main->MIModelParamsStudClick();
  EXPECT_FALSE(FParamStud->IsEditable());
  main->MIModelParamsClick();
  EXPECT_FALSE(FParam->IsEditable());
  main->SetCalcState(CalcStopped);
  main->MIModelParamsClick();
  EXPECT_TRUE(FParam->IsEditable());
  // After the dialog is shown, it must no longer point at the model.
  main->MICalcStatusClick();
  EXPECT_EQ(calls.dialogs.back(), FCalcStatus);
  // Closed again, the window no longer follows the model.
  EXPECT_EQ(FCalcStatus->GetModel(), nullptr);
}

} // namespace
