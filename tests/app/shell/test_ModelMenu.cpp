// The model menu with the breakdown model: the electrode and inhomogeneity
// tables reached from their menu items stamp the model's layers and mark the
// project modified, only show the lists while a run is on or paused, and the
// model area is edited in the frame the program's factory makes. A lattice side
// file that cannot be written is reported with its reason, the project itself
// written.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "gis/GArray3D.h"
#include "gis/GModelRect.h"
#include "gis/ObjectTypeCode.h"
#include "maps/FormOBrowser.h"
#include "maps/FrameCoord.h"
#include "maps/FormArray3DData.h"
#include "maps/FormArrayFilling.h"
#include "maps/FrameArray.h"
#include "maps/FrameGisBrowser.h"
#include "maps/Stringgrids.h"
#include "model/FormBitModel.h"
#include "model/breakdown/RunCheck.h"
#include "model/dialogs/FormCalcStatus.h"
#include "model/dialogs/FormElectrodes.h"
#include "model/dialogs/FormInhomogeneities.h"
#include "model/dialogs/FormModelArea.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "model/dialogs/FrameModelRect.h"
#include "model/dialogs/ModelDialogCommands.h"
#include "model/store/Electrodes.h"
#include "model/store/Inhomogeneities.h"
#include "model/store/layers/ModelLayerStamping.h"
#include "shell/ProgramEditorFrames.h"
#include "base/ScriptedModalCalls.h"
#include "../model/dialogs/ActingModalCalls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "../../support/CaseName.h"

using namespace projecttest;

namespace {

class ModelMenuTest : public ModelDialogsTest {
protected:
  void SetUp() override {
    ModelDialogsTest::SetUp();
    main->SetModified(false);
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }

  // Cells of a model layer that hold the value.
  int CountInLayer(int code, double value) const {
    auto* layer = dynamic_cast<TGArray3D*>(main->Gis()->FindArrayByCode(code));
    if (!layer || !layer->GetVolumeData())
      return -1;
    int n = 0;
    const double* data = layer->GetVolumeData();
    for (int i = 0; i < layer->GetCellCount(); ++i)
      n += data[i] == value ? 1 : 0;
    return n;
  }

  // One electrode with code -5 in the middle of the lattice, standing a quarter
  // of the gap high on the plate of the last level, across from the needle.
  void TypeElectrode() const {
    const THeap& h = *Model()->GetEngine();
    const QString x = QString::number(h.N1 * h.CellSize1 / 2, 'g', 17);
    const QString y = QString::number(h.N3 * h.CellSize3 / 2, 'g', 17);
    const QString d = QString::number(2 * h.CellSize1, 'g', 17);
    const QString tip = QString::number((h.N2 - 1) * h.CellSize2 / 4, 'g', 17);
    const QString cells[10] = {x, y, "0", d, x, y, tip, d, "-5", "255"};
    for (int col = 0; col < 10; ++col)
      SetGridCell(*FElectrodes->SGdata, col, 1, cells[col]);
  }

  // One box of permittivity 3 about the middle of the lattice.
  void TypeInhomogeneity() const {
    const THeap& h = *Model()->GetEngine();
    const QString x = QString::number(h.N1 * h.CellSize1 / 2, 'g', 17);
    const QString y = QString::number(h.N3 * h.CellSize3 / 2, 'g', 17);
    const QString z = QString::number((h.N2 - 1) * h.CellSize2 / 2, 'g', 17);
    const QString s = QString::number(3 * h.CellSize1, 'g', 17);
    const QString cells[12] = {x, y, z, s, s, s, "3", "0", "0", "0", "255", "65536"};
    for (int col = 0; col < 12; ++col)
      SetGridCell(*FInhomogeneities->SGdata, col, 1, cells[col]);
  }
};

TEST_F(ModelMenuTest, ElectrodeItemStampsTheElectrodeLayerAndMarksTheProjectModified) {
  ASSERT_EQ(CountInLayer(10005, -5), 0);
  calls.whileShown = [&](QDialog*) {
    EXPECT_EQ(FElectrodes->Gis(), main->Gis());
    EXPECT_EQ(FElectrodes->Heap(), Model()->GetEngine());
    TypeElectrode();
  };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(calls.dialogs[0], FElectrodes);
  // The table lets go of them with the command: they die with their project.
  EXPECT_EQ(FElectrodes->Gis(), nullptr);
  EXPECT_EQ(FElectrodes->Heap(), nullptr);
  ASSERT_EQ(Model()->Electrodes().size(), 1u);
  EXPECT_EQ(Model()->Electrodes()[0].code, -5);
  EXPECT_GT(CountInLayer(10005, -5), 0);
  EXPECT_TRUE(main->Modified());
}

// What the table stamped is what the engine takes at the next run.
TEST_F(ModelMenuTest, StampedElectrodesReachTheEngineAtTheNextRun) {
  calls.whileShown = [&](QDialog*) { TypeElectrode(); };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  const int stamped = CountInLayer(10005, -5);
  ASSERT_GT(stamped, 0);
  // The run takes its inputs as it starts; paused, the engine may be read.
  main->BStartClick();
  main->BPauseClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  const THeap& h = *Model()->GetEngine();
  int inEngine = 0;
  for (int i = 0; i < h.N1 * h.N2 * h.N3; ++i)
    inEngine += h.ElectrodeCodes[i] == -5 ? 1 : 0;
  EXPECT_EQ(inEngine, stamped);
}

TEST_F(ModelMenuTest, InhomogeneityItemStampsTheMaterialLayerAndRebuildsTheMaterials) {
  ASSERT_EQ(CountInLayer(10007, 1), 0);
  calls.whileShown = [&](QDialog*) { TypeInhomogeneity(); };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIinhomogeneities->trigger();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(calls.dialogs[0], FInhomogeneities);
  ASSERT_EQ(Model()->Inhomogeneities().size(), 1u);
  EXPECT_EQ(Model()->GetEngine()->MaterialCount, 2);
  EXPECT_EQ(Model()->GetEngine()->Materials[1].Eps, 3);
  EXPECT_GT(CountInLayer(10007, 1), 0);
  EXPECT_TRUE(main->Modified());
}

// The model's current list is what the table shows, and a cancelled table
// changes neither the list, the layer nor the modified flag.
TEST_F(ModelMenuTest, CancelledTableChangesNothing) {
  TElectrodeRecord kept{};
  kept.code = -3;
  kept.shape = 2;
  Model()->Electrodes() = {kept};
  int rowsShown = 0;
  calls.whileShown = [&](QDialog*) {
    rowsShown = FElectrodes->SGdata->rowCount() - 1;
    TypeElectrode();
  };
  main->Actions().MIElectrodes->trigger();
  EXPECT_EQ(rowsShown, 1);
  ASSERT_EQ(Model()->Electrodes().size(), 1u);
  EXPECT_EQ(Model()->Electrodes()[0].code, -3);
  EXPECT_EQ(CountInLayer(10005, -5), 0);
  EXPECT_FALSE(main->Modified());
}

struct TStateCase {
  const char* name;
  int32_t state;
  bool applied;
};

class ModelMenuStates : public ModelMenuTest, public ::testing::WithParamInterface<TStateCase> {};

// While a run is on or paused the engine's tables belong to the worker: the
// tables only show the lists, whatever button closes them.
TEST_P(ModelMenuStates, TablesApplyOnlyOutsideARun) {
  const TStateCase& c = GetParam();
  const int materials = Model()->GetEngine()->MaterialCount;
  main->SetCalcState(c.state);
  bool electrodesEditable = !c.applied;
  bool inhomogeneitiesEditable = !c.applied;
  calls.whileShown = [&](QDialog* dialog) {
    if (dialog == FElectrodes) {
      electrodesEditable = FElectrodes->IsEditable();
      TypeElectrode();
    } else {
      inhomogeneitiesEditable = FInhomogeneities->IsEditable();
      TypeInhomogeneity();
    }
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  main->Actions().MIinhomogeneities->trigger();
  EXPECT_EQ(calls.dialogs.size(), 2u) << c.name;
  EXPECT_EQ(electrodesEditable, c.applied) << c.name;
  EXPECT_EQ(inhomogeneitiesEditable, c.applied) << c.name;
  EXPECT_EQ(Model()->Electrodes().size(), c.applied ? 1u : 0u) << c.name;
  EXPECT_EQ(Model()->Inhomogeneities().size(), c.applied ? 1u : 0u) << c.name;
  EXPECT_EQ(Model()->GetEngine()->MaterialCount, c.applied ? 2 : materials) << c.name;
  EXPECT_EQ(CountInLayer(10005, -5) > 0, c.applied) << c.name;
  EXPECT_EQ(main->Modified(), c.applied) << c.name;
}

// The editors of a parameter dialog that only shows the values.
std::vector<QWidget*> EditorsOf(QDialog& dialog) {
  std::vector<QWidget*> editors;
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
    editors.push_back(edit);
  for (QComboBox* combo : dialog.findChildren<QComboBox*>())
    editors.push_back(combo);
  for (QCheckBox* check : dialog.findChildren<QCheckBox*>())
    editors.push_back(check);
  for (QTableWidget* grid : dialog.findChildren<QTableWidget*>())
    editors.push_back(grid);
  return editors;
}

// Opened during a run, both parameter dialogs only show the values: their
// editors show disabled, while the buttons that close them stay usable.
TEST_P(ModelMenuStates, ParameterDialogsShowDisabledEditorsDuringARun) {
  const TStateCase& c = GetParam();
  Model()->GetEngine()->GenIdle = 0; // the growth groups enabled
  main->SetCalcState(c.state);
  std::vector<std::string> wrong;
  bool closable = false;
  calls.whileShown = [&](QDialog* dialog) {
    const std::vector<QWidget*> editors = EditorsOf(*dialog);
    EXPECT_GE(editors.size(), 10u) << c.name;
    for (QWidget* editor : editors)
      if (editor->isEnabled() != c.applied)
        wrong.push_back((dialog->objectName() + "." + editor->objectName()).toStdString());
    QPushButton* cancel = dialog == FParam ? FParam->Bcancel : FParamStud->Bcancel;
    QPushButton* ok = dialog == FParam ? FParam->Bok : FParamStud->Bok;
    closable = cancel->isEnabled() && ok->isEnabled();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIModelParams->trigger();
  EXPECT_TRUE(closable) << c.name;
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIModelParamsStud->trigger();
  EXPECT_TRUE(closable) << c.name;
  EXPECT_EQ(calls.dialogs.size(), 2u) << c.name;
  EXPECT_EQ(wrong, std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelMenuStates,
                         ::testing::Values(TStateCase{"not started", CalcNotStarted, true},
                                           TStateCase{"running", CalcRunning, false},
                                           TStateCase{"paused", CalcPaused, false},
                                           TStateCase{"stopped", CalcStopped, true}),
                         CaseName());

// A number typed into a field of the model menu's dialogs, and how the field
// takes it.
struct TTypedCase {
  const char* name;
  const char* field;
  const char* text;
  // Refused: a message names the field and the model keeps its old value.
  bool refused;
  double taken;
};

class TypedNumber : public ModelMenuTest, public ::testing::WithParamInterface<TTypedCase> {
protected:
  struct TField {
    QAction* action;
    std::function<void()> type;
    std::function<double()> read;
    // Named in the message of a refusal.
    const char* caption;
  };

  TField Field(const std::string& name, const QString& text) {
    const auto inhomogeneity = [&](int col) {
      return [this, col, text] {
        TypeInhomogeneity();
        SetGridCell(*FInhomogeneities->SGdata, col, 1, text);
      };
    };
    const auto electrode = [&](int col) {
      return [this, col, text] {
        TypeElectrode();
        SetGridCell(*FElectrodes->SGdata, col, 1, text);
      };
    };
    const auto param = [&](QLineEdit* edit) { return [edit, text] { edit->setText(text); }; };
    TFBitModel* m = Model();
    THeap* h = m->GetEngine();
    QAction* inhomogeneities = main->Actions().MIinhomogeneities;
    QAction* electrodes = main->Actions().MIElectrodes;
    QAction* params = main->Actions().MIModelParams;
    if (name == "conductivity")
      return {inhomogeneities, inhomogeneity(7), [h] { return h->MaterialCount > 1 ? h->Materials[1].Sigma : -1; },
              "σ, См/м"};
    if (name == "charge")
      return {inhomogeneities, inhomogeneity(8),
              [m] { return m->Inhomogeneities().empty() ? -1 : m->Inhomogeneities()[0].charge; }, "Кл/м"};
    if (name == "centre x")
      return {inhomogeneities, inhomogeneity(0),
              [m] {
                return m->Inhomogeneities().empty()
                           ? -1
                           : (m->Inhomogeneities()[0].lower[0] + m->Inhomogeneities()[0].upper[0]) / 2;
              },
              "положение центра, x, м"};
    if (name == "electrode start x")
      return {electrodes, electrode(0), [m] { return m->Electrodes().empty() ? -1 : m->Electrodes()[0].start[0]; },
              "точка начала, x, м"};
    if (name == "electrode end d")
      return {electrodes, electrode(7), [m] { return m->Electrodes().empty() ? -1 : m->Electrodes()[0].endDiameter; },
              "точка конца, d, м"};
    if (name == "dx")
      return {params, param(FParam->Edx), [h] { return h->CellSize1; }, "\"dx\""};
    if (name == "dz")
      return {params, param(FParam->Edy), [h] { return h->CellSize2; }, "\"dz\""};
    if (name == "eps0")
      return {params, param(FParam->Eeps0), [h] { return h->Eps0; }, "\"ε0\""};
    return {params, param(FParam->Edtinit), [h] { return h->DtInit; }, "\"старт\""};
  }
};

// Whatever is typed, the model takes only finite numbers: a number too large
// for a double is refused with the field named and the old value kept, so the
// project saved afterwards opens again.
TEST_P(TypedNumber, OnlyFiniteNumbersAreTaken) {
  const TTypedCase& c = GetParam();
  const TField field = Field(c.field, QString::fromUtf8(c.text));
  const double before = field.read();
  calls.whileShown = [&](QDialog*) { field.type(); };
  calls.dialogAnswers = {QDialog::Accepted};
  field.action->trigger();
  const double after = field.read();
  EXPECT_TRUE(std::isfinite(after)) << c.name;
  if (c.refused) {
    EXPECT_EQ(after, before) << c.name;
    ASSERT_EQ(calls.messages.size(), 1u) << c.name;
    EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(field.caption)))
        << c.name << ": " << calls.messages[0].text.toStdString();
    EXPECT_FALSE(main->Modified()) << c.name;
  } else {
    EXPECT_DOUBLE_EQ(after, c.taken) << c.name;
    EXPECT_TRUE(calls.messages.empty()) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedNumber,
                         ::testing::Values(
                             // The tables read what starts with a number, and a text with none as 0.
                             TTypedCase{"conductivity too large", "conductivity", "1e999", true, 0},
                             TTypedCase{"conductivity too small", "conductivity", "-1e999", true, 0},
                             TTypedCase{"conductivity nan", "conductivity", "nan", false, 0},
                             TTypedCase{"conductivity inf", "conductivity", "inf", false, 0},
                             TTypedCase{"conductivity with trailing text", "conductivity", "1e-3abc", false, 1e-3},
                             TTypedCase{"conductivity", "conductivity", "1e-15", false, 1e-15},
                             TTypedCase{"charge too large", "charge", "1e999", true, 0},
                             TTypedCase{"charge", "charge", "-2,5e-3", false, -2.5e-3},
                             TTypedCase{"centre too large", "centre x", "-1e999", true, 0},
                             TTypedCase{"electrode start too large", "electrode start x", "1e999", true, 0},
                             TTypedCase{"electrode start inf", "electrode start x", "inf", false, 0},
                             TTypedCase{"electrode diameter too large", "electrode end d", "1e400", true, 0},
                             TTypedCase{"electrode diameter", "electrode end d", "2e-4", false, 2e-4},
                             // The parameter dialog takes whole numbers only, each above zero here.
                             TTypedCase{"cell size too large", "dx", "1e999", true, 0},
                             TTypedCase{"cell size nan", "dx", "nan", true, 0},
                             TTypedCase{"cell size inf", "dz", "inf", true, 0},
                             TTypedCase{"cell size with trailing text", "dz", "1e-3abc", true, 0},
                             TTypedCase{"cell size", "dx", "2e-4", false, 2e-4},
                             TTypedCase{"start step too large", "start step", "1e999", true, 0},
                             TTypedCase{"start step with trailing text", "start step", "1e-9s", true, 0},
                             TTypedCase{"start step", "start step", "1e-9", false, 1e-9},
                             TTypedCase{"vacuum permittivity zero", "eps0", "0", true, 0},
                             TTypedCase{"vacuum permittivity negative", "eps0", "-8.8542e-12", true, 0},
                             TTypedCase{"vacuum permittivity", "eps0", "8.85e-12", false, 8.85e-12}),
                         CaseName());

// The electrode list of the open model is the table's before another project
// opens, so a project without electrode records takes the electrodes shown last.
TEST_F(ModelMenuTest, TheTableHoldsTheOpenModelsElectrodesBeforeAnotherProjectOpens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  calls.whileShown = [&](QDialog*) { TypeElectrode(); };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  const QString project = dir.filePath("needle.vzt");
  main->UpdateCaption(project);
  ASSERT_TRUE(main->MISaveClick(TSaveSender::Button));
  FElectrodes->SetItems({});
  main->OpenProject(project);
  ASSERT_EQ(FElectrodes->Items().size(), 1u);
  EXPECT_EQ(FElectrodes->Items()[0].code, -5);
}

class ModelAreaTest : public ModelMenuTest {
protected:
  void SetUp() override {
    ModelMenuTest::SetUp();
    auto area = std::make_unique<TGModelRect>(main->Gis());
    TGIS* gis = main->Gis();
    areaId = gis->AddObjectAt(nullptr, std::move(area), gis->GetX0(), gis->GetY0(), false);
    Area()->SetWorldWidth((gis->GetX1() - gis->GetX0()) / 2);
    Area()->SetWorldHeight((gis->GetY1() - gis->GetY0()) / 2);
    gis->SetModified(false);
  }

  TGObj* Area() const { return main->Gis()->FindObjectById(areaId); }

  int32_t areaId = 0;
  TProgramEditorFrames frames;
  TEditorFramesScope framesInstalled{frames};
};

TEST_F(ModelAreaTest, TheFactoryMakesTheModelAreaFrame) {
  QWidget owner;
  // The owner widget owns the frame.
  auto* areaFrame = dynamic_cast<TFmModelRect*>(Area()->CreateEditorFrame(false, false, &owner));
  ASSERT_NE(areaFrame, nullptr);
  EXPECT_EQ(areaFrame->GetObject(), Area());
  EXPECT_EQ(areaFrame->parentWidget(), &owner);
}

// The object browser of "Редактировать ...", shown, with the model area selected.
TFmModelRect* ShowAreaInBrowser(QDialog* dialog, const TGObj* area) {
  auto* browser = dynamic_cast<TFOBrowser*>(dialog);
  if (!browser)
    return nullptr;
  browser->show();
  QTreeWidget* tree = browser->GisBrowser->Tree;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if (TFmGisBrowser::NodeId(*it) == area->GetId())
      tree->setCurrentItem(*it);
  return dynamic_cast<TFmModelRect*>(browser->Frame());
}

TEST_F(ModelAreaTest, ObjectsItemAppliesTheEditedCornersOutsideARun) {
  const double width = Area()->GetWorldWidth();
  calls.whileShown = [&](QDialog* dialog) {
    TFmModelRect* frame = ShowAreaInBrowser(dialog, Area());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isEnabled());
    const double x = Area()->GetWorldX();
    const double y = Area()->GetWorldY();
    frame->Coord2->SetPosition(x + 2 * width, y + Area()->GetWorldHeight());
    dynamic_cast<TFOBrowser*>(dialog)->BapplayClick();
  };
  main->Actions().MIObjects->trigger();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_DOUBLE_EQ(Area()->GetWorldWidth(), 2 * width);
  EXPECT_TRUE(main->Gis()->IsModified());
}

TEST_F(ModelAreaTest, ObjectsItemOnlyShowsTheAreaDuringARun) {
  const double width = Area()->GetWorldWidth();
  main->SetCalcState(CalcPaused);
  bool enabled = true;
  bool applyEnabled = true;
  calls.whileShown = [&](QDialog* dialog) {
    TFmModelRect* frame = ShowAreaInBrowser(dialog, Area());
    ASSERT_NE(frame, nullptr);
    enabled = frame->isEnabled();
    applyEnabled = dynamic_cast<TFOBrowser*>(dialog)->Bapplay->isEnabled();
    frame->Coord2->SetPosition(Area()->GetWorldX() + 2 * width, Area()->GetWorldY() + Area()->GetWorldHeight());
    dynamic_cast<TFOBrowser*>(dialog)->BapplayClick();
  };
  main->Actions().MIObjects->trigger();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(applyEnabled);
  EXPECT_DOUBLE_EQ(Area()->GetWorldWidth(), width);
  EXPECT_FALSE(main->Gis()->IsModified());
}

// The values of level k of a model volume layer.
std::set<double> LevelValues(TGIS* gis, int code, int k) {
  auto* layer = dynamic_cast<TGArray3D*>(gis->FindArrayByCode(code));
  if (!layer || !layer->GetVolumeData() || k < 0 || k >= layer->GetNZ())
    return {};
  const int n = layer->GetNX() * layer->GetNY();
  const double* level = layer->GetVolumeData() + static_cast<size_t>(k) * n;
  return std::set<double>(level, level + n);
}

struct TLatticeCase {
  const char* name;
  int n1, n2, n3;
};

class LatticeChange : public ModelMenuTest, public ::testing::WithParamInterface<TLatticeCase> {};

// The needle model (7 x 10 x 7) with a box of material 1 gets a new lattice
// through the parameter dialog: the plates stay on the first and last level,
// one level thick, and every cell of both code layers holds a whole code.
TEST_P(LatticeChange, TheParameterDialogKeepsPlatesAndWholeCodes) {
  const TLatticeCase& c = GetParam();
  calls.whileShown = [&](QDialog* dialog) {
    if (dialog == FInhomogeneities) {
      TypeInhomogeneity();
      return;
    }
    FParam->Emx->setText(QString::number(c.n1));
    FParam->Emy->setText(QString::number(c.n2));
    FParam->Emz->setText(QString::number(c.n3));
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted};
  main->Actions().MIinhomogeneities->trigger();
  main->Actions().MIModelParams->trigger();
  const THeap& h = *Model()->GetEngine();
  ASSERT_EQ(h.N1, c.n1) << c.name;
  ASSERT_EQ(h.N2, c.n2) << c.name;
  ASSERT_EQ(h.N3, c.n3) << c.name;
  TGIS* gis = main->Gis();
  EXPECT_EQ(LevelValues(gis, 10005, 0), std::set<double>{-2.0}) << c.name;
  EXPECT_EQ(LevelValues(gis, 10005, c.n2 - 1), std::set<double>{-4.0}) << c.name;
  for (int k = 1; k < c.n2 - 1; ++k) {
    const std::set<double> inner = LevelValues(gis, 10005, k);
    EXPECT_FALSE(inner.empty()) << c.name << " level " << k;
    for (double v : inner)
      EXPECT_TRUE(v == -1.0 || v == -3.0) << c.name << " level " << k << ": " << v;
  }
  for (int k = 0; k < c.n2; ++k)
    for (double v : LevelValues(gis, 10007, k))
      EXPECT_TRUE(v == 0.0 || v == 1.0) << c.name << " level " << k << ": " << v;
  // The engine took the layers: the run may start.
  const int cells = h.N1 * h.N2 * h.N3;
  auto* electrodes = dynamic_cast<TGArray3D*>(gis->FindArrayByCode(10005));
  ASSERT_NE(electrodes, nullptr);
  EXPECT_TRUE(std::equal(h.ElectrodeCodes, h.ElectrodeCodes + cells, electrodes->GetVolumeData())) << c.name;
  EXPECT_EQ(CheckEngineInputs(h), "") << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LatticeChange,
                         ::testing::Values(TLatticeCase{"fewer levels", 7, 4, 7}, TLatticeCase{"more levels", 7, 19, 7},
                                           TLatticeCase{"two levels", 7, 2, 7}, TLatticeCase{"narrower", 4, 10, 7},
                                           TLatticeCase{"wider", 11, 10, 7}, TLatticeCase{"shallower", 7, 10, 3},
                                           TLatticeCase{"deeper", 7, 10, 12}),
                         CaseName());

// The electrode and inhomogeneity lists stamped afresh into layers of the
// geometry of the model's own: what OK on both tables writes.
struct TFreshStamp {
  std::vector<double> electrodes, materials, charges;
};

TFreshStamp FreshStamp(TGIS& gis, const TFBitModel& model) {
  TFreshStamp fresh;
  const auto stampInto = [&gis](int code, std::vector<double>& values) {
    TGArray3D* layer = FindModelLayer(gis, code);
    if (!layer)
      return TCellVolume{};
    TCellVolume volume = CellVolumeOf(*layer);
    values.assign(static_cast<size_t>(volume.Count()), 0.0);
    volume.data = values.data();
    return volume;
  };
  StampElectrodes(stampInto(10005, fresh.electrodes), model.Electrodes());
  const TCellVolume materials = stampInto(10007, fresh.materials);
  const TCellVolume charges = stampInto(10000, fresh.charges);
  StampInhomogeneities(materials, charges, model.Inhomogeneities(), model.GetEngine()->AuxParam21);
  return fresh;
}

std::vector<double> LayerValues(TGIS& gis, int code) {
  TGArray3D* layer = FindModelLayer(gis, code);
  if (!layer || !layer->GetVolumeData())
    return {};
  return std::vector<double>(layer->GetVolumeData(), layer->GetVolumeData() + layer->GetCellCount());
}

class LatticeRestamp : public ModelMenuTest, public ::testing::WithParamInterface<TLatticeCase> {};

// An electrode and an inhomogeneity typed into their tables, then the lattice
// sizes a needle lab is given: the layers, and the engine that takes them,
// hold the tables' lists stamped afresh, not the old cells resampled.
TEST_P(LatticeRestamp, TheLayersHoldTheTablesStampedAfresh) {
  const TLatticeCase& c = GetParam();
  calls.whileShown = [&](QDialog* dialog) {
    if (dialog == FElectrodes) {
      TypeElectrode();
    } else if (dialog == FInhomogeneities) {
      TypeInhomogeneity();
    } else {
      FParam->Emx->setText(QString::number(c.n1));
      FParam->Emy->setText(QString::number(c.n2));
      FParam->Emz->setText(QString::number(c.n3));
    }
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted, QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  main->Actions().MIinhomogeneities->trigger();
  main->Actions().MIModelParams->trigger();
  const THeap& h = *Model()->GetEngine();
  ASSERT_EQ(h.N1, c.n1) << c.name;
  ASSERT_EQ(h.N2, c.n2) << c.name;
  ASSERT_EQ(h.N3, c.n3) << c.name;
  TGIS& gis = *main->Gis();
  const TFreshStamp fresh = FreshStamp(gis, *Model());
  ASSERT_FALSE(fresh.electrodes.empty()) << c.name;
  EXPECT_EQ(LayerValues(gis, 10005), fresh.electrodes) << c.name;
  EXPECT_EQ(LayerValues(gis, 10007), fresh.materials) << c.name;
  EXPECT_EQ(LayerValues(gis, 10000), fresh.charges) << c.name;
  const size_t cells = static_cast<size_t>(h.N1) * h.N2 * h.N3;
  ASSERT_EQ(fresh.electrodes.size(), cells) << c.name;
  EXPECT_EQ(std::vector<double>(h.ElectrodeCodes, h.ElectrodeCodes + cells), fresh.electrodes) << c.name;
  EXPECT_EQ(std::vector<double>(h.MaterialOfCell, h.MaterialOfCell + cells), fresh.materials) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LatticeRestamp,
                         ::testing::Values(TLatticeCase{"needle lab 31 x 33 x 31", 31, 33, 31},
                                           TLatticeCase{"needle lab 17 x 19 x 17", 17, 19, 17},
                                           TLatticeCase{"needle lab 25 x 40 x 25", 25, 40, 25}),
                         CaseName());

// "Данные" of a model layer in "Редактировать ...", filled with a value over
// every cell of every level, as a student fills it by hand.
void FillLayerByHand(TActingModalCalls& calls, QAction* objectsItem, const TGArray3D& layer, const QString& value) {
  calls.whileShown = [&](QDialog* dialog) {
    if (auto* browser = dynamic_cast<TFOBrowser*>(dialog)) {
      browser->show();
      QTreeWidget* tree = browser->GisBrowser->Tree;
      for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (TFmGisBrowser::NodeId(*it) == layer.GetId())
          tree->setCurrentItem(*it);
      auto* frame = dynamic_cast<TFmArray*>(browser->Frame());
      ASSERT_NE(frame, nullptr);
      frame->Bdata->click();
    } else if (auto* window = dynamic_cast<TFArray3DData*>(dialog)) {
      window->PMIselect->trigger();
      window->PMIselectall->trigger();
      window->PMIfilldata->trigger();
    } else if (auto* fill = dynamic_cast<TFArray3DFilling*>(dialog)) {
      fill->Elevel1->setValue(1);
      fill->Elevel2->setValue(layer.GetNZ());
      fill->Evalue->setText(value);
    }
  };
  // The fill, the data window, then the browser close, the innermost first.
  calls.dialogAnswers = {1, 1, QDialog::Accepted};
  objectsItem->trigger();
  calls.whileShown = nullptr;
}

struct TTypedLayerCase {
  const char* name;
  int code; // the layer filled by hand
  const char* value;
  bool moreCells; // more cells, or cells of another size
};

class TypedLayerOverALatticeChange : public ModelMenuTest, public ::testing::WithParamInterface<TTypedLayerCase> {
protected:
  TProgramEditorFrames frames;
  TEditorFramesScope framesInstalled{frames};
};

// A layer filled by hand keeps its values when the lattice changes: resampled
// onto more cells, untouched by another cell size. The layers that held what
// their tables stamp follow the lattice as the tables stamp them afresh.
TEST_P(TypedLayerOverALatticeChange, KeepsItsValuesWhileStampedLayersFollow) {
  const TTypedLayerCase& c = GetParam();
  calls.whileShown = [&](QDialog* dialog) {
    if (dialog == FElectrodes)
      TypeElectrode();
    else
      TypeInhomogeneity();
  };
  calls.dialogAnswers = {QDialog::Accepted, QDialog::Accepted};
  main->Actions().MIElectrodes->trigger();
  main->Actions().MIinhomogeneities->trigger();
  TGIS& gis = *main->Gis();
  TGArray3D* layer = FindModelLayer(gis, c.code);
  ASSERT_NE(layer, nullptr);
  FillLayerByHand(calls, main->Actions().MIObjects, *layer, c.value);
  const double value = std::stod(c.value);
  ASSERT_EQ(CountInLayer(c.code, value), layer->GetCellCount()) << c.name;

  calls.whileShown = [&](QDialog*) {
    if (c.moreCells) {
      FParam->Emx->setText("11");
      FParam->Emy->setText("13");
    } else {
      FParam->Edx->setText(QString::number(2 * Model()->GetEngine()->CellSize1, 'g', 17));
    }
  };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIModelParams->trigger();
  const THeap& h = *Model()->GetEngine();
  ASSERT_EQ(h.N1, c.moreCells ? 11 : 7) << c.name;
  layer = FindModelLayer(gis, c.code);
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetCellCount(), h.N1 * h.N2 * h.N3) << c.name;
  // Resampled, a field of one value keeps it but for the last digits.
  const double* values = layer->GetVolumeData();
  EXPECT_TRUE(std::all_of(values, values + layer->GetCellCount(), [value](double v) {
    return std::fabs(v - value) <= 1e-12 * value;
  })) << c.name;
  const TFreshStamp fresh = FreshStamp(gis, *Model());
  EXPECT_EQ(LayerValues(gis, 10005), fresh.electrodes) << c.name;
  for (const auto& [code, stamped] : {std::pair{10007, &fresh.materials}, std::pair{10000, &fresh.charges}})
    if (code != c.code) {
      EXPECT_EQ(LayerValues(gis, code), *stamped) << c.name << " layer " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedLayerOverALatticeChange,
                         ::testing::Values(TTypedLayerCase{"charge of 5 over more cells", 10000, "5.0", true},
                                           TTypedLayerCase{"charge of 5 over larger cells", 10000, "5.0", false},
                                           TTypedLayerCase{"material 1 over more cells", 10007, "1", true}),
                         CaseName());

struct TTableOkCase {
  const char* name;
  bool electrodes;
  // A cell of the layer holds a code that no record puts there, as the lattice
  // change of an earlier build left it in a saved project.
  bool strayCode;
};

class TableOk : public ModelMenuTest, public ::testing::WithParamInterface<TTableOkCase> {};

// OK on a table whose list stays as it was writes the list into the layers:
// a stray code is mended, and only a mend marks the project.
TEST_P(TableOk, OkOnAnUnchangedTableStampsTheList) {
  const TTableOkCase& c = GetParam();
  QAction* command = c.electrodes ? main->Actions().MIElectrodes : main->Actions().MIinhomogeneities;
  calls.whileShown = [&](QDialog*) {
    if (c.electrodes)
      TypeElectrode();
    else
      TypeInhomogeneity();
  };
  calls.dialogAnswers = {QDialog::Accepted};
  command->trigger();
  main->Gis()->SetModified(false);
  main->Model()->SetModified(false);
  main->SetModified(false);
  TGIS& gis = *main->Gis();
  const int code = c.electrodes ? 10005 : 10007;
  const TFreshStamp fresh = FreshStamp(gis, *Model());
  const std::vector<double>& stamped = c.electrodes ? fresh.electrodes : fresh.materials;
  ASSERT_EQ(LayerValues(gis, code), stamped) << c.name;
  if (c.strayCode) {
    TGArray3D* layer = FindModelLayer(gis, code);
    ASSERT_NE(layer, nullptr);
    const int middle = layer->GetNX() * layer->GetNY() * (layer->GetNZ() / 2) + 1;
    layer->GetVolumeData()[middle] = c.electrodes ? -7.0 : 5.0;
  }
  calls.whileShown = nullptr;
  calls.dialogAnswers = {QDialog::Accepted};
  command->trigger();
  EXPECT_EQ(LayerValues(gis, code), stamped) << c.name;
  EXPECT_EQ(main->ProjectModified(), c.strayCode) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TableOk,
                         ::testing::Values(TTableOkCase{"electrodes over their stamp", true, false},
                                           TTableOkCase{"electrodes over a stray code", true, true},
                                           TTableOkCase{"inhomogeneities over their stamp", false, false},
                                           TTableOkCase{"inhomogeneities over a stray code", false, true}),
                         CaseName());

// Moving the area by a cell and a quarter through the frame moves every layer
// with it: the code layers take the old cell under each new cell, so they keep
// whole codes and, away from the border, as many cells of each.
TEST_F(ModelAreaTest, ObjectsItemMovesTheCodeLayersWithoutBlendingCodes) {
  calls.whileShown = [&](QDialog* dialog) {
    if (dialog == FInhomogeneities)
      TypeInhomogeneity();
  };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIinhomogeneities->trigger();
  const int materialCells = CountInLayer(10007, 1);
  const int needleCells = CountInLayer(10005, -3);
  const int plateCells = CountInLayer(10005, -2);
  ASSERT_GT(materialCells, 0);
  ASSERT_GT(needleCells, 0);
  TGIS* gis = main->Gis();
  const double shift = 1.25 * (gis->GetX1() - gis->GetX0()) / Model()->GetEngine()->N1;
  calls.whileShown = [&](QDialog* dialog) {
    TFmModelRect* frame = ShowAreaInBrowser(dialog, Area());
    ASSERT_NE(frame, nullptr);
    frame->Coord1->SetPosition(gis->GetX0() + shift, gis->GetY0());
    frame->Coord2->SetPosition(gis->GetX1() + shift, gis->GetY1());
    dynamic_cast<TFOBrowser*>(dialog)->BapplayClick();
  };
  calls.messageAnswers = {QMessageBox::No};
  main->Actions().MIObjects->trigger();
  EXPECT_EQ(CountInLayer(10007, 1), materialCells);
  EXPECT_EQ(CountInLayer(10005, -3), needleCells);
  EXPECT_EQ(CountInLayer(10005, -2), plateCells);
  auto* electrodes = dynamic_cast<TGArray3D*>(gis->FindArrayByCode(10005));
  ASSERT_NE(electrodes, nullptr);
  EXPECT_DOUBLE_EQ(electrodes->GetWorldX(), gis->GetX0() + shift);
  for (int k = 0; k < electrodes->GetNZ(); ++k) {
    for (double v : LevelValues(gis, 10005, k))
      EXPECT_TRUE(v == -1.0 || v == -2.0 || v == -3.0 || v == -4.0) << "level " << k << ": " << v;
    for (double v : LevelValues(gis, 10007, k))
      EXPECT_TRUE(v == 0.0 || v == 1.0) << "level " << k << ": " << v;
  }
}

TEST(ModelAreaWithoutFactory, ObjectsItemShowsTheAreaWithoutAFrame) {
  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  TNeedleModelMaker maker;
  TFMain main{QStringList()};
  main.SetModelWindowMaker(&maker);
  main.MINewClick();
  TGIS* gis = main.Gis();
  const int32_t id = gis->AddObjectAt(nullptr, std::make_unique<TGModelRect>(gis), gis->GetX0(), gis->GetY0(), false);
  bool framed = true;
  calls.whileShown = [&](QDialog* dialog) { framed = ShowAreaInBrowser(dialog, gis->FindObjectById(id)) != nullptr; };
  main.Actions().MIObjects->trigger();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_FALSE(framed);
}

// A closed project takes the browser's frame and tree with it.
TEST_F(ModelAreaTest, ANewProjectEmptiesTheBrowser) {
  TFOBrowser* browser = nullptr;
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_NE(ShowAreaInBrowser(dialog, Area()), nullptr);
    browser = dynamic_cast<TFOBrowser*>(dialog);
    browser->hide();
  };
  main->Actions().MIObjects->trigger();
  ASSERT_NE(browser, nullptr);
  calls.whileShown = nullptr;
  main->SetModified(false);
  main->Gis()->SetModified(false);
  main->MINewClick();
  EXPECT_EQ(browser->Frame(), nullptr);
  EXPECT_EQ(browser->Gis(), nullptr);
}

// Applying the parameter dialog resets the engine before it takes the new
// steps: steps made shorter than the old start step still leave a project
// that saves and opens again, starting with its own start step.
TEST_F(ModelMenuTest, ShorterStepsFromTheParameterDialogSaveAndOpenAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  calls.whileShown = [&](QDialog*) {
    FParam->Edtinit->setText("1e-11");
    FParam->Edt->setText("1e-12");
    FParam->Edtspark->setText("1e-13");
  };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIModelParams->trigger();
  ASSERT_EQ(Model()->GetEngine()->DtInit, 1e-11);
  EXPECT_EQ(Model()->GetEngine()->Dt, 1e-11);
  const QString project = dir.filePath("steps.vzt");
  main->UpdateCaption(project);
  calls.messages.clear();
  ASSERT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
  main->OpenProject(project);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_NE(Model(), nullptr);
  EXPECT_EQ(Model()->GetEngine()->Dt, 1e-11);
}

// A start refused for inputs the engine cannot take sets the model's clock back
// to the start: the times of the run before go with it, so the project still
// saves (no event lies after the model's time) and opens again.
TEST_F(ModelMenuTest, AProjectWhoseStartWasRefusedStillSavesAndOpens) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  main->BStopClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  ASSERT_GT(Model()->GetEngine()->TimeFirstCandidate, 0.0);
  // No plate left in the electrode layer: the next start is refused.
  auto* layer = dynamic_cast<TGArray3D*>(main->Gis()->FindArrayByCode(10005));
  ASSERT_NE(layer, nullptr);
  std::fill_n(layer->GetVolumeData(), layer->GetCellCount(), -1.0);
  calls.messages.clear();
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("Нет нижнего электрода")))
      << calls.messages[0].text.toStdString();
  const QString project = dir.filePath("refused.vzt");
  main->UpdateCaption(project);
  calls.messages.clear();
  EXPECT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  main->OpenProject(project);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->ProjectFileName(), project);
}

// A paused run saved where its lattice side file cannot be written: nothing is
// written (a project without its lattice could not continue the run), the
// reason is shown under "Ошибка" and the project stays modified.
TEST_F(ModelMenuTest, UnwritableSideFileKeepsTheProjectUnsavedAndSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  // A folder where the side file should go cannot be replaced by it.
  ASSERT_TRUE(QDir(dir.path()).mkdir("run.hex"));
  const QString project = dir.filePath("run.vzt");
  main->UpdateCaption(project);
  main->SetModified(true);
  calls.messages.clear();
  EXPECT_FALSE(main->MISaveClick(TSaveSender::Button));
  EXPECT_TRUE(main->Modified());
  EXPECT_FALSE(QFileInfo::exists(project));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_TRUE(
      calls.messages[0].text.startsWith(QString::fromUtf8("Ошибка записи в файл.\n") + dir.filePath("run.hex") + ": "))
      << calls.messages[0].text.toStdString();
}

} // namespace
