#include "BitModelTestSupport.h"
#include "store/StoreTestSupport.h"

#include "data/TagStream.h"
#include "data/TimeSerie.h"
#include "data/TimeSeries.h"
#include "gis/GArray.h"
#include "model/VolumeLayer.h"
#include "model/breakdown/EngineArrays.h"
#include "model/store/EngineStateStore.h"
#include "../../support/MallocOwner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <limits>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

using namespace modeltest;

namespace {

double LastValue(const TTimeSerie& s) {
  double t = 0, v = 0;
  s.GetPoint(s.GetCount() - 1, t, v);
  return v;
}

TEST(BitModelRun, RunsToBreakdownOnTheWorkerAndShowsTheEngineStateAtThePause) {
  TBitModelRig rig;
  rig.model->SetStopMode(TFModel::StopOnEvent);
  ASSERT_TRUE(rig.RunToPause());
  TFBitModel& m = *rig.model;
  THeap& h = rig.Engine();
  EXPECT_EQ(m.GetState(), TFModel::StatePaused);
  EXPECT_TRUE(m.StopConditionReached());
  ASSERT_EQ(h.Flags, 1);
  EXPECT_GT(m.GetStepCount(), 10);
  EXPECT_EQ(m.GetStageCount(), h.Nodes.count);
  EXPECT_NEAR(m.GetTime(), h.Time, 1e-18);

  // Every output series ends on its engine field.
  const auto& outputs = m.GetOutputQuantities();
  ASSERT_EQ(m.GetSeriesCount(), 35);
  for (int i = 0; i < outputs.Count(); ++i) {
    const auto& record = outputs.Item(i);
    const TTimeSerie* s = m.FindSeries(record.id, -1);
    ASSERT_NE(s, nullptr) << record.id;
    EXPECT_EQ(s, m.GetSeries(i)) << "registration order";
    ASSERT_GT(s->GetCount(), 1) << record.id;
    EXPECT_EQ(LastValue(*s), *record.value) << record.id;
  }

  // The tree snapshot is the engine's node list.
  m.GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics& stats) {
    ASSERT_EQ(tree.count, h.Nodes.count);
    EXPECT_EQ(std::memcmp(tree.nodes, h.Nodes.nodes, sizeof(TNode) * static_cast<size_t>(tree.count)), 0);
    EXPECT_TRUE(stats.breakdown);
    EXPECT_EQ(stats.timeBreakdown, h.TimeBreakdown);
  });
  EXPECT_EQ(m.GetTimeTb(), h.TimeBreakdown);
  EXPECT_EQ(m.GetTimeTi(), h.TimeFirstCandidate);
  EXPECT_EQ(m.GetTimeTs(), h.TimeFirstGrowth);
  EXPECT_GT(h.TimeFirstGrowth, 0.0);

  // The channel from the deepest tip back to its root.
  int count = 0;
  double *positions = nullptr, *values = nullptr;
  m.GetChannelData(2003, -2, &count, &positions, &values);
  const MallocPtr<double> positionsOwner(positions), valuesOwner(values);
  EXPECT_GT(count, 1);

  // The mirrored layers hold the engine's arrays (the potential relative to
  // the reference electrode).
  const int cells = h.N1 * h.N2 * h.N3;
  // The reference: the extreme electrode potential of the smaller magnitude.
  double lo = 1e300, hi = -1e300;
  for (int e = 0; e < h.ElectrodeCount; ++e) {
    lo = std::min(lo, h.CodePotentialBase[-2 * (e + 1)]);
    hi = std::max(hi, h.CodePotentialBase[-2 * (e + 1)]);
  }
  const double reference = std::fabs(hi) >= std::fabs(lo) ? lo : hi;
  for (int i = 0; i < m.GetArrayCount(); ++i) {
    const int id = m.GetArrayId(i);
    TGObj* layer = rig.gis.FindArrayByCode(id);
    ASSERT_NE(layer, nullptr) << id;
    const double* v = VolumeLayer::Volume(layer);
    ASSERT_NE(v, nullptr) << id;
    double* engineValues = nullptr;
    m.GetArrayData(id, &engineValues);
    const MallocPtr<double> owner(engineValues);
    ASSERT_NE(engineValues, nullptr);
    const double shift = id == ArrayPotential ? -reference : 0.0;
    for (int c = 0; c < cells; ++c)
      ASSERT_EQ(v[c], engineValues[c] + shift) << id << " cell " << c;
  }
  EXPECT_TRUE(m.StructureTouchesElectrode());
}

TEST(BitModelRun, StopsAtTheStopTime) {
  TBitModelRig rig;
  rig.model->SetStopMode(TFModel::StopAtTime);
  rig.model->SetStopTime(2e-8);
  ASSERT_TRUE(rig.RunToPause());
  const double t = rig.model->GetTime();
  EXPECT_GE(t, 2e-8 * TFModel::IntervalFactor);
  EXPECT_LT(t - rig.model->GetTimeStep(), 2e-8 * TFModel::IntervalFactor);
  EXPECT_EQ(rig.Engine().Flags, 0);
  // A resume goes on from there and stops at the next limit.
  rig.model->SetStopTime(4e-8);
  ASSERT_TRUE(rig.RunToPause());
  EXPECT_GE(rig.model->GetTime(), 4e-8 * TFModel::IntervalFactor);
  EXPECT_NEAR(rig.Engine().Time, rig.model->GetTime(), 1e-18);
}

TEST(BitModelRun, RepeatedDischargesOutsideMaterialOneRunTheirLimit) {
  TBitModelRig rig;
  rig.model->SetStopMode(TFModel::StopRepeated);
  ASSERT_TRUE(rig.RunToPause());
  EXPECT_EQ(rig.model->GetRepeatCount(), 10);
  EXPECT_EQ(rig.host.steps, 9); // one step file before each restart
  EXPECT_EQ(rig.Engine().Flags, 1);
  EXPECT_TRUE(rig.model->StopConditionReached());
  EXPECT_EQ(rig.model->GetState(), TFModel::StatePaused);
}

TEST(BitModelRun, ABreakdownThroughMaterialOneEndsTheRepeatsAtOnce) {
  TBitModelRig rig;
  THeap& h = rig.Engine();
  // A second material with the same properties fills the whole gap.
  TMaterial* materials = TMaterialNew(2);
  ASSERT_NE(materials, nullptr);
  materials[0] = h.Materials[0];
  materials[1] = h.Materials[0];
  TMaterialDelete(h.Materials);
  h.Materials = materials;
  h.MaterialCount = 2;
  for (int c = 0; c < h.N1 * h.N2 * h.N3; ++c)
    h.MaterialOfCell[c] = 1;
  rig.model->UpdateArrayLayers(); // the layers are the inputs of a fresh run
  rig.model->SetStopMode(TFModel::StopRepeated);
  ASSERT_TRUE(rig.RunToPause());
  EXPECT_EQ(rig.model->GetRepeatCount(), 1);
  EXPECT_EQ(rig.host.steps, 0);
  EXPECT_EQ(h.Flags, 1);
}

TEST(BitModelRun, ExtinctionEndsARunOnceEveryChannelSitsAtTheLowerBound) {
  TBitModelRig rig;
  THeap& h = rig.Engine();
  h.Materials[0].Beta = 1e12; // every channel decays to LimbMinCond within a step
  rig.model->SetStopMode(TFModel::StopOnEvent);
  ASSERT_TRUE(rig.RunToPause());
  EXPECT_EQ(h.Flags, 0);
  EXPECT_GT(h.Nodes.count, 0);
  EXPECT_EQ(h.MaxLinearConductance, h.LimbMinCond);
  EXPECT_TRUE(rig.model->StopConditionReached());
}

TEST(BitModelRun, WindowsReadTheSnapshotWhileStepsRun) {
  TBitModelRig rig;
  rig.model->SetStopMode(TFModel::StopOnEvent);
  std::atomic<bool> done{false};
  std::atomic<int> inconsistent{0};
  std::thread reader([&] {
    while (!done) {
      rig.model->GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics&) {
        for (int i = 0; i < tree.count; ++i)
          if (tree.nodes[i].parent >= tree.count)
            ++inconsistent;
      });
      int count = 0;
      double *p = nullptr, *v = nullptr;
      rig.model->GetChannelData(2001, -2, &count, &p, &v);
      const MallocPtr<double> pOwner(p), vOwner(v);
    }
  });
  const bool paused = rig.RunToPause();
  done = true;
  reader.join();
  EXPECT_TRUE(paused);
  EXPECT_EQ(inconsistent, 0);
}

// A potential that is no number ends the run at its start with the message,
// where the preparation's solutions ran on for ever.
TEST(BitModelRun, APotentialThatIsNoNumberEndsTheRunWithTheMessage) {
  TBitModelRig rig;
  // Plates at the ends of the doubles' range: their difference is no number.
  THeap& h = rig.Engine();
  h.GenU = 0;
  double potentials[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
  THeapSetElectrodesPot(&h, potentials, 2, 0);
  rig.model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return !rig.host.errors.empty(); }));
  EXPECT_EQ(rig.host.errors[0], "Расчетный поток: неустранимая ошибка инициализации модели: решение для потенциала не "
                                "сходится: потенциал не является конечным числом.\n\nРасчет прерван.");
  EXPECT_EQ(rig.model->GetState(), TFModel::StateAborted);
  EXPECT_EQ(rig.host.paused + rig.host.stopped, 0);
}

// A solution whose counts it never reaches gives way to a pause and to a stop
// within moments, in the preparation at the start as in a step; the deadline
// is only generous for a loaded machine.
TEST(BitModelRun, AnEndlessSolutionGivesWayToPauseAndStop) {
  using namespace std::chrono_literals;
  TBitModelRig rig;
  THeap& h = rig.Engine();
  h.MinNwItr = INT_MAX;
  h.MaxNwItr = INT_MAX;
  const auto solving = [&] { return std::atomic_ref<int32_t>(h.StepIterations).load() > 0; };

  rig.model->Start();
  ASSERT_TRUE(WaitForEvents(solving));
  rig.model->Pause();
  EXPECT_TRUE(WaitForEvents([&] { return rig.host.paused == 1; }, 5s));
  EXPECT_EQ(rig.model->GetState(), TFModel::StatePaused);

  // The resume makes the preparation afresh, and a stop ends it the same way.
  rig.model->Start();
  ASSERT_TRUE(WaitForEvents(solving));
  rig.model->Stop();
  EXPECT_TRUE(WaitForEvents([&] { return rig.host.stopped == 1; }, 5s));
  EXPECT_EQ(rig.model->GetState(), TFModel::StateStopped);
  EXPECT_TRUE(rig.host.errors.empty());
  EXPECT_EQ(rig.model->GetStepCount(), 0) << "the resume prepared again instead of stepping";

  // A step's solution gives way as well. The step broken off is no step: the
  // engine stays at the last whole one and makes it again on resume.
  ASSERT_TRUE(WaitUntilIdle(*rig.model));
  h.MinNwItr = 8;
  h.MaxNwItr = 20000;
  rig.model->SetStopMode(TFModel::StopAtTime);
  rig.model->SetStopTime(1.0);
  // An autosave point at every step: the worker waits in its send while the
  // host is told, so the engine is idle there. The first comes with the
  // preparation.
  rig.model->SetSaveFlags(TFModel::SaveOnTime);
  rig.model->SetSaveTimeInterval(1e-15);
  rig.host.onStep = [&] {
    if (rig.host.steps == 1)
      h.MinNwItr = INT_MAX;
  };
  rig.model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return rig.host.steps >= 1 && solving(); }));
  rig.model->Pause();
  EXPECT_TRUE(WaitForEvents([&] { return rig.host.paused == 1 + 1; }, 5s));
  EXPECT_TRUE(rig.host.errors.empty());
  EXPECT_EQ(rig.model->GetStepCount(), 0);
  EXPECT_EQ(h.StepCount, 0);
  EXPECT_EQ(h.Time, 0.0);

  h.MinNwItr = 8;
  rig.model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return rig.host.steps >= 3; }));
  rig.model->Pause();
  EXPECT_TRUE(WaitForEvents([&] { return rig.host.paused == 1 + 1 + 1; }, 5s));
  EXPECT_TRUE(rig.host.errors.empty());
  EXPECT_GT(rig.model->GetStepCount(), 0);
  EXPECT_EQ(h.StepCount, rig.model->GetStepCount());
  EXPECT_TRUE(std::isfinite(rig.model->GetTime()));
}

// What a step file keeps of the engine (its parameter image and its lattice
// state), and the sweep counter, which decides the steps to come.
struct EngineValues {
  std::vector<uint8_t> stored;
  int32_t sweepOrder = 0;
  bool operator==(const EngineValues&) const = default;
};

EngineValues ValuesOf(const THeap& h) {
  EngineValues v{storetest::ParamsOf(h), h.SweepOrder};
  const std::vector<uint8_t> state = storetest::WriteImage([&](TTagStream& s) { WriteHeapState(s, h); });
  v.stored.insert(v.stored.end(), state.begin(), state.end());
  return v;
}

// A needle whose every potential solution runs long enough for a pause to
// fall inside it (its 490 cells ask the poll once, near the solution's end),
// with an autosave point after every step: the host keeps what the engine
// holds at each (the worker waits in its send meanwhile).
class TLongSolutionRun {
public:
  explicit TLongSolutionRun(std::map<int, EngineValues>& stored) {
    THeap& h = rig.Engine();
    h.MinNwItr = 2200;
    KorvaneSetRandomSeed(1, 90210);
    rig.model->SetStopMode(TFModel::StopAtTime);
    rig.model->SetStopTime(8e-9);
    rig.model->SetSaveFlags(TFModel::SaveOnTime);
    rig.model->SetSaveTimeInterval(1e-15);
    rig.host.onStep = [this, &stored] { stored[rig.model->GetStepCount()] = ValuesOf(rig.Engine()); };
  }
  ~TLongSolutionRun() { KorvaneSetRandomSeed(0, 0); }
  bool Solving() { return std::atomic_ref<int32_t>(rig.Engine().StepIterations).load() > 0; }

  TBitModelRig rig;
};

struct TPauseCase {
  const char* name;
  std::vector<int> pauseAtSteps; // -1: in the preparation
  int stopAtStep;                // -1: runs on to its stop time
};

TEST(BitModelRun, APausedOrStoppedRunKeepsToTheRunNeverPaused) {
  std::map<int, EngineValues> expected;
  EngineValues expectedEnd;
  {
    TLongSolutionRun never(expected);
    ASSERT_TRUE(never.rig.RunToPause());
    ASSERT_TRUE(never.rig.host.errors.empty());
    ASSERT_GT(never.rig.model->GetStepCount(), 5);
    expectedEnd = ValuesOf(never.rig.Engine());
  }

  const TPauseCase cases[] = {
      {"paused inside several steps", {1, 3, 3, 5}, -1},
      {"paused in the preparation and a step, then stopped inside a step", {-1, 2}, 4},
  };
  for (const TPauseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, EngineValues> stored;
    TLongSolutionRun run(stored);
    TBitModelRig& rig = run.rig;
    int breaks = 0;
    // Inside a solution of the preparation or of a step after the one given.
    const auto breakInside = [&](int step, bool stop) {
      ASSERT_TRUE(WaitForEvents([&] { return rig.model->GetStepCount() >= std::max(step, 0) && run.Solving(); }));
      stop ? rig.model->Stop() : rig.model->Pause();
      ++breaks;
      ASSERT_TRUE(WaitForEvents([&] { return rig.host.paused + rig.host.stopped == breaks; }));
      // Held after the preparation, the engine holds the last whole step.
      const int at = rig.model->GetStepCount();
      if (!stored.empty()) {
        EXPECT_TRUE(ValuesOf(rig.Engine()) == expected.at(at)) << "held at step " << at;
      }
    };
    rig.model->Start();
    for (int step : c.pauseAtSteps) {
      breakInside(step, false);
      rig.model->Start();
    }
    if (c.stopAtStep >= 0) {
      breakInside(c.stopAtStep, true);
      EXPECT_EQ(rig.model->GetState(), TFModel::StateStopped);
    } else {
      ASSERT_TRUE(WaitForEvents([&] { return rig.host.paused == breaks + 1; }));
      EXPECT_EQ(rig.model->GetStepCount(), static_cast<int>(expected.size()) - 1);
      EXPECT_TRUE(ValuesOf(rig.Engine()) == expectedEnd);
    }
    EXPECT_TRUE(rig.host.errors.empty());
    for (const auto& [step, values] : stored)
      EXPECT_TRUE(values == expected.at(step)) << "stored at step " << step;
  }
}

} // namespace
