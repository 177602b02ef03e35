// A change of the node counts after a run leaves the engine without a tree:
// the project then saves what the engine holds, so it opens again, and the 3D
// view draws the new lattice without the old tree. Cells of another size keep
// the tree, in the engine and in the project. The field layers carry the
// run's fields over to the new lattice, resampled. A project that earlier
// builds saved with the tree of the old lattice opens without that tree; one
// whose tree is damaged is refused.
#include "support/CraftedBodies.h"
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "model/breakdown/EngineArrays.h"
#include "model/store/EngineStateStore.h"
#include "TreeOwner.h"
#include "model/dialogs/FormParam.h"
#include "shell/ViewMakers.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FrameCubuiqe.h"

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>
#include "../../support/CaseName.h"

using namespace projecttest;

namespace {

// What a 3D view that shows no array draws: the lattice's box (half its
// extents along the cube's axes) and the segments of the tree.
struct TDrawn {
  double halfX, halfY, halfZ;
  int32_t segments;
  bool operator==(const TDrawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDrawn& d) {
  return out << "box " << d.halfX << " x " << d.halfY << " x " << d.halfZ << ", " << d.segments << " segments";
}

TDrawn DrawnBy(const TFBit3DView& view) {
  const TFmCubuiqe& cube = *view.Viewer;
  return {cube.HalfExtentX, cube.HalfExtentY, cube.HalfExtentZ, cube.SegmentCount};
}

// The engine's lattice with a tree of that many segments, as the view would draw it.
TDrawn LatticeOf(const THeap& h, int32_t segments) {
  return {h.N1 * h.CellSize1 / 2, h.N3 * h.CellSize3 / 2, h.N2 * h.CellSize2 / 2, segments};
}

// The cells of the structure layer, and of the engine's array behind it.
std::vector<double> StructureLayer(TGIS& gis) {
  auto* layer = dynamic_cast<TGArray3D*>(gis.FindArrayByCode(ArrayStructure));
  if (!layer || !layer->GetVolumeData())
    return {};
  return std::vector<double>(layer->GetVolumeData(), layer->GetVolumeData() + layer->GetCellCount());
}

std::vector<double> StructureInEngine(const THeap& h) {
  return std::vector<double>(h.NodeOfCell, h.NodeOfCell + h.N1 * h.N2 * h.N3);
}

// A volume layer's grid, place and values.
struct TVolume {
  int nx = 0, ny = 0, nz = 0;
  double x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
  std::vector<double> values;
};

TVolume VolumeOf(TGIS& gis, int code) {
  auto* layer = dynamic_cast<TGArray3D*>(gis.FindArrayByCode(code));
  if (!layer || !layer->GetVolumeData())
    return {};
  return {layer->GetNX(), layer->GetNY(),
          layer->GetNZ(), layer->GetX(),
          layer->GetY(),  layer->GetZ(),
          layer->GetDX(), layer->GetDY(),
          layer->GetDZ(), std::vector<double>(layer->GetVolumeData(), layer->GetVolumeData() + layer->GetCellCount())};
}

// The values as a volume layer of that grid and place resamples them onto
// another count of cells.
std::vector<double> Resampled(TGIS& gis, const TVolume& v, int nx, int ny, int nz) {
  TGArray3D a(&gis, v.nx, v.ny, v.nz, 0);
  a.SetX(v.x);
  a.SetY(v.y);
  a.SetZ(v.z);
  a.SetDX(v.dx);
  a.SetDY(v.dy);
  a.SetDZ(v.dz);
  a.SetData(v.values.data());
  a.Resize(nx, ny, nz);
  return std::vector<double>(a.GetVolumeData(), a.GetVolumeData() + a.GetCellCount());
}

// The rms of the difference relative to the rms of the expectation; 1 when
// the sizes differ.
double RelativeRmsDifference(const std::vector<double>& actual, const std::vector<double>& expected) {
  if (actual.size() != expected.size() || expected.empty())
    return 1;
  double difference = 0, scale = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    difference += (actual[i] - expected[i]) * (actual[i] - expected[i]);
    scale += expected[i] * expected[i];
  }
  return scale > 0 ? std::sqrt(difference / scale) : std::sqrt(difference);
}

// The data of the model's record (group, id) in the plain image of a project.
std::vector<uint8_t> ModelRecordData(const std::vector<uint8_t>& plain, int32_t group, int32_t id) {
  TMemoryStream body(plain);
  body.SetPosition(crafted::LayoutOf(plain).modelStart);
  TTagStream model(&body, TagStreamRead);
  for (const TTagRecord& record : model.Records())
    if (record.group == group && record.id == id)
      return record.data;
  return {};
}

// Where a node lies and the cell it names.
struct TPlaced {
  int32_t x, y, z, cell;
};

// A tree image of nodes placed so, each the child of the one before.
std::vector<uint8_t> TreeImageOf(const std::vector<TPlaced>& placed) {
  korvane::TreeOwner tree;
  TTreeSetSize(&*tree, static_cast<int32_t>(placed.size()));
  tree->count = static_cast<int32_t>(placed.size());
  for (int32_t i = 0; i < tree->count; ++i) {
    TNode& n = tree->nodes[i];
    n = TNode{};
    n.x = placed[i].x;
    n.y = placed[i].y;
    n.z = placed[i].z;
    n.cell = placed[i].cell;
    n.parent = i - 1;
    n.generation = i;
  }
  TMemoryStream bytes;
  {
    TTagStream image(&bytes, TagStreamWrite);
    WriteTreeLimbs(image, *tree);
    image.Commit();
  }
  return bytes.TakeBytes();
}

// The tree image with the value of its last node in the column record id
// (x 2, y 3, z 4, cell 5) given by change from the node's position and cell.
std::vector<uint8_t> WithLastNode(const std::vector<uint8_t>& treeImage, int32_t id,
                                  const std::function<int32_t(const TNode&)>& change) {
  TMemoryStream stream(treeImage);
  TTagStream tree(&stream, TagStreamRead);
  std::vector<TTagRecord> records = tree.Records();
  const auto column = [&](int32_t column) -> std::vector<uint8_t>& {
    for (TTagRecord& record : records)
      if (record.id == column)
        return record.data;
    throw std::runtime_error("no column " + std::to_string(column));
  };
  const size_t last = column(5).size() - 4;
  TNode node{};
  node.x = GetInt32LE(column(2).data() + last);
  node.y = GetInt32LE(column(3).data() + last);
  node.z = GetInt32LE(column(4).data() + last);
  node.cell = GetInt32LE(column(5).data() + last);
  PutInt32LE(column(id).data() + last, change(node));
  std::vector<uint8_t> image;
  crafted::AppendImage(image, records);
  return image;
}

class LatticeChangeTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    main->SetViewFactory(&store.Views());
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }
  const THeap& Engine() const { return *Model()->GetEngine(); }
  QString Messages() const {
    QStringList texts;
    for (const auto& message : calls.messages)
      texts << message.text;
    return texts.join(" | ");
  }
  // The only view, a 3D view.
  TFBit3DView* View() const {
    return main->Views().size() == 1 ? qobject_cast<TFBit3DView*>(main->Views().back()) : nullptr;
  }

  // The needle lab (25 nodes along x) with a 3D view, saved as the project,
  // run until it stopped.
  void RunNeedleLabToItsStop(const QString& project) {
    main->SetModelWindowMaker(&needleLab);
    main->MINewClick();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    main->Actions().MINewCubuiqe->trigger();
    ASSERT_NE(View(), nullptr);
    SaveAsFromMenu(project);
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    main->Actions().MIstop->trigger();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
    ProcessPostedEvents();
    ASSERT_EQ(Engine().N1, 25);
  }
  // The same, saved ("Сохранить"): the tree record of its run.
  void SaveNeedleLabRun(const QString& project, std::vector<uint8_t>& treeOfTheRun) {
    ASSERT_NO_FATAL_FAILURE(RunNeedleLabToItsStop(project));
    main->Actions().MISave->trigger();
    treeOfTheRun = ModelRecordData(UnpackedImage(project), ModelBlock::BreakdownGroup, ModelBlock::TreeRecord);
    ASSERT_FALSE(treeOfTheRun.empty());
  }
  // The node count and cell size along x typed into "Параметры модели ...", OK.
  void ChangeLatticeAlongX(int nodes, double cellSize) {
    calls.whileShown = [&](QDialog*) {
      FParam->Emx->setText(QString::number(nodes));
      FParam->Edx->setText(QString::number(cellSize, 'g', 17));
    };
    calls.dialogAnswers = {QDialog::Accepted};
    main->Actions().MIModelParams->trigger();
    calls.whileShown = nullptr;
    ASSERT_EQ(Engine().N1, nodes);
    ASSERT_EQ(Engine().CellSize1, cellSize);
  }

  // The node counts along x, y (height) and z (depth) typed into "Параметры
  // модели ...", OK.
  void ChangeNodeCounts(int alongX, int alongY, int alongZ) {
    calls.whileShown = [&](QDialog*) {
      FParam->Emx->setText(QString::number(alongX));
      FParam->Emy->setText(QString::number(alongY));
      FParam->Emz->setText(QString::number(alongZ));
    };
    calls.dialogAnswers = {QDialog::Accepted};
    main->Actions().MIModelParams->trigger();
    calls.whileShown = nullptr;
    ASSERT_EQ(Engine().N1, alongX);
    ASSERT_EQ(Engine().N2, alongY);
    ASSERT_EQ(Engine().N3, alongZ);
  }

  TNeedleModelMaker needleLab{25};
  TDialogScope<TFParam> param{FParam};
};

struct TLatticeChangeCase {
  const char* name;
  int nodesX;      // typed for the 25 nodes along x of the needle lab
  bool widerCells; // the cell size along x typed twice as large
};

class LatticeChangeAfterARun : public LatticeChangeTest, public ::testing::WithParamInterface<TLatticeChangeCase> {};

// The needle lab with a 3D view, run until it stopped, gets another lattice
// in "Параметры модели ...": the view shows the new box, with the tree only
// where the counts stayed, and the structure layer what the engine holds;
// "Сохранить" says nothing, and the project opens again in a fresh program
// without a word.
TEST_P(LatticeChangeAfterARun, SavesAProjectThatOpensAndTheViewShowsTheNewLattice) {
  const TLatticeChangeCase& c = GetParam();
  const QString project = Path("needle-lab.vzt");
  ASSERT_NO_FATAL_FAILURE(RunNeedleLabToItsStop(project));
  const int32_t tree = DrawnBy(*View()).segments;
  ASSERT_GT(tree, 0) << "the run grew a tree";
  const int32_t kept = c.nodesX == Engine().N1 ? tree : 0;

  ASSERT_NO_FATAL_FAILURE(ChangeLatticeAlongX(c.nodesX, Engine().CellSize1 * (c.widerCells ? 2 : 1)));
  EXPECT_EQ(DrawnBy(*View()), LatticeOf(Engine(), kept));
  EXPECT_EQ(StructureLayer(*main->Gis()), StructureInEngine(Engine()));

  calls.messages.clear();
  main->Actions().MISave->trigger();
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_FALSE(main->Modified());

  Restart();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(main->ProjectFileName().toStdString(), project.toStdString());
  EXPECT_EQ(Engine().N1, c.nodesX);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(DrawnBy(*View()), LatticeOf(Engine(), kept));
}

INSTANTIATE_TEST_SUITE_P(Cases, LatticeChangeAfterARun,
                         ::testing::Values(TLatticeChangeCase{"25 to 50 nodes", 50, false},
                                           TLatticeChangeCase{"25 to 29 nodes", 29, false},
                                           TLatticeChangeCase{"25 to 21 nodes", 21, false},
                                           TLatticeChangeCase{"cells twice as wide", 25, true}),
                         CaseName());

struct TFieldCase {
  const char* name;
  int alongX, alongY, alongZ; // typed for the needle lab's 25 x 10 x 25 nodes
};

class FieldAfterACountChange : public LatticeChangeTest, public ::testing::WithParamInterface<TFieldCase> {};

// The potential layer of the stopped needle lab, after other node counts in
// "Параметры модели ...", shows the run's field resampled onto the new
// lattice, the way a volume layer resamples itself, rather than the engine's
// memory of the old lattice (bands across the section, or nothing after a
// change of the height or depth); "Сохранить" keeps it, and the project
// opens with it.
TEST_P(FieldAfterACountChange, ShowsTheOldFieldResampledAndSavesIt) {
  const TFieldCase& c = GetParam();
  const QString project = Path("needle-lab.vzt");
  ASSERT_NO_FATAL_FAILURE(RunNeedleLabToItsStop(project));
  ASSERT_EQ(Engine().N2, 10);
  ASSERT_EQ(Engine().N3, 25);
  const TVolume run = VolumeOf(*main->Gis(), ArrayPotential);
  ASSERT_FALSE(run.values.empty());
  ASSERT_GT(RelativeRmsDifference(run.values, std::vector<double>(run.values.size(), run.values[0])), 0.01)
      << "the run's field is not flat";

  ASSERT_NO_FATAL_FAILURE(ChangeNodeCounts(c.alongX, c.alongY, c.alongZ));
  // The layers' grid: x columns, z rows, y levels.
  const std::vector<double> expected = Resampled(*main->Gis(), run, c.alongX, c.alongZ, c.alongY);
  const TVolume shown = VolumeOf(*main->Gis(), ArrayPotential);
  EXPECT_LT(RelativeRmsDifference(shown.values, expected), 1e-9);

  main->Actions().MISave->trigger();
  Restart();
  OpenFromMenu(project);
  ASSERT_EQ(main->ProjectFileName().toStdString(), project.toStdString());
  EXPECT_EQ(VolumeOf(*main->Gis(), ArrayPotential).values, shown.values);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldAfterACountChange,
                         ::testing::Values(TFieldCase{"x 25 to 29", 29, 10, 25}, TFieldCase{"x 25 to 21", 21, 10, 25},
                                           TFieldCase{"y 10 to 13", 25, 13, 25}, TFieldCase{"z 25 to 19", 25, 10, 19}),
                         CaseName());

struct TEarlierBuildCase {
  const char* name;
  bool commandLine; // "-r", else "Открыть"
};

class EarlierBuildProject : public LatticeChangeTest, public ::testing::WithParamInterface<TEarlierBuildCase> {};

// Earlier builds saved the run's tree after a change of the node counts,
// against the new lattice: such a project opens, stopped, with the tree left
// out and a warning that says so; a batch run opens it without a box and
// runs.
TEST_P(EarlierBuildProject, WithTheTreeOfTheOldLatticeOpensWithoutIt) {
  const QString project = Path("needle-lab.vzt");
  std::vector<uint8_t> treeOfTheRun;
  ASSERT_NO_FATAL_FAILURE(SaveNeedleLabRun(project, treeOfTheRun));
  ASSERT_NO_FATAL_FAILURE(ChangeLatticeAlongX(50, Engine().CellSize1));
  main->Actions().MISave->trigger();
  const QString earlier = Path("earlier-build.vzt");
  ASSERT_TRUE(crafted::WriteEnvelope(earlier.toStdString(), crafted::TEnvelope::Packed,
                                     crafted::WithModelRecordData(UnpackedImage(project), ModelBlock::BreakdownGroup,
                                                                  ModelBlock::TreeRecord, treeOfTheRun, 0)));
  calls.messages.clear();

  if (GetParam().commandLine) {
    QString told;
    ASSERT_NO_FATAL_FAILURE(BatchRunToPause(earlier, &told));
    EXPECT_TRUE(told.contains(QString::fromUtf8("Разрядная структура проекта не загружена"))) << told.toStdString();
  } else {
    Restart();
    OpenFromMenu(earlier);
    ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
    EXPECT_EQ(calls.messages[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(calls.messages[0].text.startsWith(
        QString::fromUtf8("Разрядная структура проекта не загружена: она не соответствует решетке модели")))
        << Messages().toStdString();
    EXPECT_EQ(main->CalcState(), CalcStopped);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(DrawnBy(*View()), LatticeOf(Engine(), 0));
  }
  ASSERT_EQ(main->ProjectFileName().toStdString(), earlier.toStdString());
  EXPECT_EQ(Engine().N1, 50);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierBuildProject,
                         ::testing::Values(TEarlierBuildCase{"opened from the menu", false},
                                           TEarlierBuildCase{"batch run", true}),
                         CaseName());

struct TDamagedTreeCase {
  const char* name;
  // The tree record of the saved project from that of its run and the cells of its lattice.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& treeOfTheRun, int32_t cells)> damage;
};

class DamagedTree : public LatticeChangeTest, public ::testing::WithParamInterface<TDamagedTreeCase> {};

// A stopped project whose tree no single lattice explains is a damaged file,
// not the tree of an old lattice: "Открыть" refuses it, naming the damage, and
// the open project and the file stay as they were.
TEST_P(DamagedTree, IsRefusedAndTheFileStaysWhole) {
  const QString project = Path("needle-lab.vzt");
  std::vector<uint8_t> treeOfTheRun;
  ASSERT_NO_FATAL_FAILURE(SaveNeedleLabRun(project, treeOfTheRun));
  const int32_t nodes = Engine().Nodes.count;
  ASSERT_GT(nodes, 1) << "the run grew a tree";
  const QString damaged = Path("damaged.vzt");
  ASSERT_TRUE(crafted::WriteEnvelope(
      damaged.toStdString(), crafted::TEnvelope::Packed,
      crafted::WithModelRecordData(UnpackedImage(project), ModelBlock::BreakdownGroup, ModelBlock::TreeRecord,
                                   GetParam().damage(treeOfTheRun, Engine().N1 * Engine().N2 * Engine().N3), 0)));
  const std::vector<uint8_t> onDisk = ReadBytes(damaged);
  calls.messages.clear();

  OpenFromMenu(damaged);
  ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.startsWith(QString::fromUtf8("Неправильный формат файла")))
      << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("дерево разряда"))) << Messages().toStdString();
  EXPECT_EQ(main->ProjectFileName().toStdString(), project.toStdString());
  EXPECT_EQ(Engine().Nodes.count, nodes);
  EXPECT_EQ(ReadBytes(damaged), onDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedTree,
    ::testing::Values(TDamagedTreeCase{"one node in another cell of its lattice",
                                       [](const std::vector<uint8_t>& tree, int32_t cells) {
                                         return WithLastNode(tree, 5,
                                                             [cells](const TNode& n) { return (n.cell + 1) % cells; });
                                       }},
                      // A cell lies at least as many cells along as the rows below it, on any lattice.
                      TDamagedTreeCase{"one node above every row its cell can be in",
                                       [](const std::vector<uint8_t>& tree, int32_t) {
                                         return WithLastNode(tree, 3, [](const TNode& n) { return n.cell + 1; });
                                       }},
                      // Two nodes side by side in the first row, at z 1, each in cell x + 30:
                      // they are on every lattice of 30 nodes along x and more than one
                      // along z, and not on the project's.
                      TDamagedTreeCase{"nodes that fit several lattices",
                                       [](const std::vector<uint8_t>&, int32_t) {
                                         return TreeImageOf({{3, 0, 1, 33}, {4, 0, 1, 34}});
                                       }}),
    CaseName());

} // namespace
