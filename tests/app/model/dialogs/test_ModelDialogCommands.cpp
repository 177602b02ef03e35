/*
 * Tests the commands that open the shared model dialogs modally for an engine record.
 * CreateModelDialogs builds the dialog set under an owner widget, and ForgetModelDialogs drops it
 * again. Between the two, each Run command shows its dialog holding the record through the
 * scripted modal calls. It writes back only on acceptance in a state that allows edits, and
 * returns whether it did. The checks also cover the cancel button for a new project, release of
 * the record when a command ends, and forgetting the project while a dialog is open.
 */
#include "model/dialogs/ModelDialogCommands.h"

#include "ActingModalCalls.h"
#include "DialogTestSupport.h"
#include "HeapFixture.h"
#include "maps/Stringgrids.h"
#include "model/dialogs/FormCalcStatus.h"
#include "model/dialogs/FormElectrodes.h"
#include "model/dialogs/FormInhomogeneities.h"
#include "model/dialogs/FormModelArea.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"

#include "data/TextConversion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <vector>
#include "../../../support/CaseName.h"

namespace {

class ModelDialogCommandsTest : public HeapTest {
protected:
  void SetUp() override {
    HeapTest::SetUp();
    CreateModelDialogs(&owner);
  }
  // The dialogs are forgotten before the base fixture tears down its record.
  void TearDown() override {
    ForgetModelDialogs();
    HeapTest::TearDown();
  }

  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  QWidget owner;
};

// state is the model state; the case names read 0 as set-up, 1 as running, 2 as paused and 3 as
// finished. applied is both the expected return value and whether GenU took the typed value.
struct TParamCase {
  const char* name;
  int state;
  bool newProject;
  int answer;
  bool applied;
};

class ParamCommand : public ModelDialogCommandsTest, public ::testing::WithParamInterface<TParamCase> {};

TEST_P(ParamCommand, AppliesOnlyWhenConfirmedAndEditable) {
  const TParamCase& c = GetParam();
  calls.dialogAnswers.push_back(c.answer);
  // cancelShown starts true, so a new-project case fails if the dialog is never shown.
  bool cancelShown = true;
  calls.whileShown = [&](QDialog*) {
    cancelShown = !FParam->Bcancel->isHidden();
    FParam->EgenU->setText("4321");
  };
  EXPECT_EQ(RunParamCommand(heap, c.state, c.newProject), c.applied) << c.name;
  EXPECT_EQ(heap->GenU == 4321, c.applied) << c.name;
  // A new project hides Cancel only while its dialog is shown. Closing that dialog still applies
  // the values, as the last case expects.
  EXPECT_EQ(cancelShown, !c.newProject) << c.name;
  EXPECT_FALSE(FParam->Bcancel->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamCommand,
                         ::testing::Values(TParamCase{"set-up, OK", 0, false, QDialog::Accepted, true},
                                           TParamCase{"finished, OK", 3, false, QDialog::Accepted, true},
                                           TParamCase{"set-up, cancelled", 0, false, QDialog::Rejected, false},
                                           TParamCase{"running, OK", 1, false, QDialog::Accepted, false},
                                           TParamCase{"paused, OK", 2, false, QDialog::Accepted, false},
                                           TParamCase{"new project, closed", 0, true, QDialog::Rejected, true}),
                         CaseName());

TEST_F(ModelDialogCommandsTest, StudentCommandAppliesOnlyWhenEditable) {
  calls.whileShown = [&](QDialog*) { FParamStud->EgenU->setText("150"); };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted};
  // State 1 refuses even an accepted dialog, while state 3 applies it, storing 150 kV as 150000.
  EXPECT_FALSE(RunStudentParamCommand(heap, 1));
  EXPECT_NE(heap->GenU, 150000);
  EXPECT_TRUE(RunStudentParamCommand(heap, 3));
  EXPECT_EQ(heap->GenU, 150000);
}

TEST_F(ModelDialogCommandsTest, ElectrodesCommandReplacesTheListOnlyWhenEditable) {
  std::vector<TElectrodeRecord> list;
  calls.whileShown = [&](QDialog*) {
    SetGridCell(*FElectrodes->SGdata, 0, 1, "0.002");
    SetGridCell(*FElectrodes->SGdata, 8, 1, "-3");
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Rejected, QDialog::Accepted};
  // The three runs take the three queued answers in order. State 2 accepted and state 0 rejected
  // leave the list empty. State 4 accepted fills it with the typed row, start[0] from column 0 and
  // code from column 8.
  EXPECT_FALSE(RunElectrodesCommand(nullptr, heap, 2, list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(RunElectrodesCommand(nullptr, heap, 0, list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(RunElectrodesCommand(nullptr, heap, 4, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].start[0], 0.002);
  EXPECT_EQ(list[0].code, -3);
}

TEST_F(ModelDialogCommandsTest, InhomogeneitiesCommandRebuildsTheMaterialsOnlyWhenEditable) {
  std::vector<TInhomogeneityRecord> list;
  calls.whileShown = [&](QDialog*) {
    SetGridCell(*FInhomogeneities->SGdata, 0, 1, "0.002");
    SetGridCell(*FInhomogeneities->SGdata, 6, 1, "3");
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted};
  const int materials = heap->MaterialCount;
  EXPECT_FALSE(RunInhomogeneitiesCommand(nullptr, heap, 1, list));
  EXPECT_EQ(heap->MaterialCount, materials);
  // After the accepted edit in state 0, the record holds two materials, the second with Eps 3 from
  // column 6.
  EXPECT_TRUE(RunInhomogeneitiesCommand(nullptr, heap, 0, list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(heap->MaterialCount, 2);
  EXPECT_EQ(heap->Materials[1].Eps, 3);
}

TEST_F(ModelDialogCommandsTest, StatusCommandShowsTheModelAndForgetsItAfterwards) {
  TStatusTestModel model;
  // The third time value is the step count that the status label shows.
  model.SetTimes(0, 1, 7);
  calls.whileShown = [&](QDialog*) {
    FCalcStatus->FormActivate();
    EXPECT_EQ(FCalcStatus->Ltimesteps->text(), "7");
  };
  RunCalcStatusCommand(&model);
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(FCalcStatus->GetModel(), nullptr);
}

// The dialogs live for the whole run, the engine record and the GIS only as
// long as their project: a command lets go of them when it ends, and a project
// that goes while its dialog is open takes the command's result with it.
struct TCommandCase {
  const char* name;
  std::function<bool(THeap*)> run;
  std::function<QDialog*()> dialog;
  std::function<const void*()> held;
};

const TCommandCase CommandCases[] = {
    {"parameters", [](THeap* h) { return RunParamCommand(h, 0, false); }, [] { return static_cast<QDialog*>(FParam); },
     [] { return static_cast<const void*>(FParam->GetHeap()); }},
    {"student parameters", [](THeap* h) { return RunStudentParamCommand(h, 0); },
     [] { return static_cast<QDialog*>(FParamStud); }, [] { return static_cast<const void*>(FParamStud->GetHeap()); }},
    {"electrodes",
     [](THeap* h) {
       // This case starts with one record, and a run that changes nothing must leave exactly that
       // one.
       std::vector<TElectrodeRecord> list{TElectrodeRecord{}};
       const bool changed = RunElectrodesCommand(nullptr, h, 0, list);
       EXPECT_EQ(list.size(), changed ? list.size() : 1u);
       return changed;
     },
     [] { return static_cast<QDialog*>(FElectrodes); }, [] { return static_cast<const void*>(FElectrodes->Heap()); }},
    {"inhomogeneities",
     [](THeap* h) {
       std::vector<TInhomogeneityRecord> list;
       return RunInhomogeneitiesCommand(nullptr, h, 0, list);
     },
     [] { return static_cast<QDialog*>(FInhomogeneities); },
     [] { return static_cast<const void*>(FInhomogeneities->Heap()); }},
};

TEST_F(ModelDialogCommandsTest, CommandsLetGoOfTheRecordWhenTheyEnd) {
  for (const TCommandCase& c : CommandCases) {
    const void* heldWhileShown = nullptr;
    // held reads the record pointer the dialog keeps. It must equal the test's record while the
    // dialog is shown and be null afterwards.
    calls.whileShown = [&](QDialog*) { heldWhileShown = c.held(); };
    calls.dialogAnswers = {QDialog::Accepted};
    c.run(heap);
    EXPECT_EQ(heldWhileShown, heap) << c.name;
    EXPECT_EQ(c.held(), nullptr) << c.name;
  }
}

TEST_F(ModelDialogCommandsTest, AProjectThatGoesWhileItsDialogIsOpenChangesNothing) {
  for (const TCommandCase& c : CommandCases) {
    // One hook edits all four dialogs so that it serves every case. It then forgets the project
    // before the dialog is accepted.
    calls.whileShown = [&](QDialog*) {
      FParam->EgenU->setText("4321");
      FParamStud->EgenU->setText("150");
      SetGridCell(*FElectrodes->SGdata, 8, 1, "-3");
      SetGridCell(*FInhomogeneities->SGdata, 0, 1, "0.002");
      ModelDialogsForgetProject();
    };
    calls.dialogAnswers = {QDialog::Accepted};
    const int materials = heap->MaterialCount;
    const double voltage = heap->GenU;
    EXPECT_FALSE(c.run(heap)) << c.name;
    EXPECT_EQ(heap->GenU, voltage) << c.name;
    EXPECT_EQ(heap->MaterialCount, materials) << c.name;
    EXPECT_EQ(c.held(), nullptr) << c.name;
  }
}

TEST_F(ModelDialogCommandsTest, TheElectrodeTableKeepsAListWithoutKeepingTheRecord) {
  TElectrodeRecord record;
  record.start[1] = 0.25 * (heap->N2 - 1) * heap->CellSize2;
  record.code = -5;
  // The record sits at a quarter of the lattice height, so the table shows z = 1 - 0.25 = 0.75 of
  // it. The table keeps the list but not the record.
  KeepElectrodesInTable(nullptr, heap, {record});
  ASSERT_EQ(FElectrodes->Items().size(), 1u);
  EXPECT_EQ(FElectrodes->Heap(), nullptr);
  // z is counted from the plane of the last level, as the record's lattice has it.
  const double l2 = (heap->N2 - 1) * heap->CellSize2;
  EXPECT_NEAR(StrToFloatAny(GridCell(*FElectrodes->SGdata, 2, 1).toStdString()), 0.75 * l2, 1e-9 * l2);
}

} // namespace
