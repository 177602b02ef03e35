// A change of the node counts after a run leaves the engine without a tree:
// the project then saves what the engine holds, so it opens again, and the 3D
// view draws the new lattice without the old tree. Cells of another size keep
// the tree, in the engine and in the project.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "model/breakdown/EngineArrays.h"
#include "model/dialogs/FormParam.h"
#include "shell/ViewMakers.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FrameCubuiqe.h"

#include <QAction>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <ostream>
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

struct TLatticeCase {
  const char* name;
  int nodesX;      // typed for the 25 nodes along x of the needle lab
  bool widerCells; // the cell size along x typed twice as large
};

class LatticeChangeAfterARun : public ProjectWindowTest, public ::testing::WithParamInterface<TLatticeCase> {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    main->SetViewFactory(&store.Views());
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }
  QString Messages() const {
    QStringList texts;
    for (const auto& message : calls.messages)
      texts << message.text;
    return texts.join(" | ");
  }

  TNeedleModelMaker needleLab{25};
  TDialogScope<TFParam> param{FParam};
};

// The needle lab with a 3D view, run until it stopped, gets another lattice
// in "Параметры модели ...": the view shows the new box, with the tree only
// where the counts stayed, and the structure layer what the engine holds;
// "Сохранить" says nothing, and the project opens again in a fresh program
// without a word.
TEST_P(LatticeChangeAfterARun, SavesAProjectThatOpensAndTheViewShowsTheNewLattice) {
  const TLatticeCase& c = GetParam();
  const QString project = Path("needle-lab.vzt");
  main->SetModelWindowMaker(&needleLab);
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->Actions().MINewCubuiqe->trigger();
  ASSERT_EQ(main->Views().size(), 1);
  auto* view = qobject_cast<TFBit3DView*>(main->Views().back());
  ASSERT_NE(view, nullptr);
  SaveAsFromMenu(project);
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  main->Actions().MIstop->trigger();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  ProcessPostedEvents();
  const THeap& engine = *Model()->GetEngine();
  ASSERT_EQ(engine.N1, 25);
  const int32_t tree = DrawnBy(*view).segments;
  ASSERT_GT(tree, 0) << "the run grew a tree";
  const int32_t kept = c.nodesX == engine.N1 ? tree : 0;

  const double cellX = engine.CellSize1 * (c.widerCells ? 2 : 1);
  calls.whileShown = [&](QDialog*) {
    FParam->Emx->setText(QString::number(c.nodesX));
    FParam->Edx->setText(QString::number(cellX, 'g', 17));
  };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIModelParams->trigger();
  ASSERT_EQ(engine.N1, c.nodesX);
  ASSERT_EQ(engine.CellSize1, cellX);
  EXPECT_EQ(DrawnBy(*view), LatticeOf(engine, kept));
  EXPECT_EQ(StructureLayer(*main->Gis()), StructureInEngine(engine));

  calls.messages.clear();
  main->Actions().MISave->trigger();
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_FALSE(main->Modified());

  Restart();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(main->ProjectFileName().toStdString(), project.toStdString());
  ASSERT_NE(Model(), nullptr);
  EXPECT_EQ(Model()->GetEngine()->N1, c.nodesX);
  ASSERT_EQ(main->Views().size(), 1);
  auto* opened = qobject_cast<TFBit3DView*>(main->Views().back());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(DrawnBy(*opened), LatticeOf(*Model()->GetEngine(), kept));
}

INSTANTIATE_TEST_SUITE_P(Cases, LatticeChangeAfterARun,
                         ::testing::Values(TLatticeCase{"25 to 50 nodes", 50, false},
                                           TLatticeCase{"25 to 29 nodes", 29, false},
                                           TLatticeCase{"25 to 21 nodes", 21, false},
                                           TLatticeCase{"cells twice as wide", 25, true}),
                         CaseName());

} // namespace
