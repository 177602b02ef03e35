/*
 * Tests CheckEngineInputs and CheckResumeInputs, which return an empty string when the engine
 * record may run and a reason text otherwise. Each faulty case spoils one input of a record that
 * passes the check, then looks for a fragment of the reason.
 */
#include "EngineFixture.h"

#include "model/breakdown/RunCheck.h"

#include <functional>
#include <string>
#include <tuple>

namespace {

class RunCheck : public TEngineSuite {};

TEST_F(RunCheck, DefaultsMayRun) { EXPECT_EQ(CheckEngineInputs(*engine), ""); }

// Every cell of the electrode's two codes becomes free dielectric.
void RemoveElectrode(THeap& h, double evenCode) {
  // The product is taken in long long so that a large lattice cannot overflow int.
  const long long n = static_cast<long long>(h.N1) * h.N2 * h.N3;
  for (long long c = 0; c < n; ++c)
    if (h.ElectrodeCodes[c] == evenCode || h.ElectrodeCodes[c] == evenCode - 1)
      h.ElectrodeCodes[c] = -1.0;
}

TEST_F(RunCheck, EveryFaultyInputRefusesTheRun) {
  // This is the cell that the code-0 case reports as (1, 3, 2) on the suite's 5 x 6 x 4 lattice.
  const int cell = 1 + engine->N1 * (2 + engine->N3 * 3);
  struct Case {
    const char* what;
    std::function<void(THeap&)> spoil;
    const char* expectedPart;
  } cases[] = {
      {"fractional code", [&](THeap& h) { h.ElectrodeCodes[cell] = -2.5; }, "код электрода -2.5 "},
      {"code a hair off -3", [&](THeap& h) { h.ElectrodeCodes[cell] = -2.9999999999999982; },
       "код электрода -2.9999999999999982 "},
      {"no lower plate", [](THeap& h) { RemoveElectrode(h, -2.0); }, "Нет нижнего электрода"},
      {"no upper plate", [](THeap& h) { RemoveElectrode(h, -4.0); }, "Нет верхнего электрода"},
      {"code of a third electrode", [&](THeap& h) { h.ElectrodeCodes[cell] = -6.0; }, "код электрода -6"},
      {"code 0", [&](THeap& h) { h.ElectrodeCodes[cell] = 0.0; }, "(1, 3, 2)"},
      {"deleted material", [&](THeap& h) { h.MaterialOfCell[cell] = 1; }, "Материал 1"},
      {"negative material", [&](THeap& h) { h.MaterialOfCell[cell] = -1; }, "Материал -1"},
      {"one electrode", [](THeap& h) { h.ElectrodeCount = 1; }, "электродов"},
      {"zero step", [](THeap& h) { h.DtInit = 0; }, "Шаги"},
      {"negative growth step", [](THeap& h) { h.DtGrowth = -1e-9; }, "Шаги"},
      {"no spark step", [](THeap& h) { h.DtSpark = 0.0 / 0.0; }, "Шаги"},
      {"flat cell", [](THeap& h) { h.CellSize2 = 0; }, "Размеры ячейки"},
      {"vacuum permittivity zero", [](THeap& h) { h.Eps0 = 0; }, "ε0"},
      {"vacuum permittivity negative", [](THeap& h) { h.Eps0 = -8.8542e-12; }, "ε0"},
  };
  const THeap& h = *engine;
  // Before each case, restore puts back the saved scalars and reapplies defaults. The loop then
  // asserts that the record passes again, so each reason comes from that case's spoiling alone.
  const auto saved = std::make_tuple(h.ElectrodeCount, h.DtInit, h.DtGrowth, h.DtSpark, h.CellSize2, h.Eps0);
  auto restore = [&] {
    std::tie(engine->ElectrodeCount, engine->DtInit, engine->DtGrowth, engine->DtSpark, engine->CellSize2,
             engine->Eps0) = saved;
    THeapSetDefaults(engine);
  };
  for (const auto& c : cases) {
    restore();
    ASSERT_EQ(CheckEngineInputs(*engine), "");
    c.spoil(*engine);
    const std::string reason = CheckEngineInputs(*engine);
    // Only a fragment is matched. The reason prints a code with all its digits, so
    // -2.9999999999999982 is not rounded to -3.
    EXPECT_NE(reason.find(c.expectedPart), std::string::npos) << c.what << ": " << reason;
  }
  restore();
}

// A fresh run starts from its first step whatever step is stored; a paused
// one goes on with the stored step.
TEST_F(RunCheck, OnlyAPausedRunNeedsAPositiveStepInUse) {
  // A zero or negative step in use passes the start check and fails the resume check. A positive
  // step passes both.
  const double step = engine->Dt;
  for (double dt : {0.0, -1e-9}) {
    engine->Dt = dt;
    EXPECT_EQ(CheckEngineInputs(*engine), "") << dt;
    EXPECT_NE(CheckResumeInputs(*engine).find("Шаг по времени"), std::string::npos) << dt;
  }
  engine->Dt = step;
  EXPECT_EQ(CheckResumeInputs(*engine), "");
}

TEST_F(RunCheck, CodesOfTheLastElectrodeAreValid) {
  const int cell = 0;
  // With two electrodes, -5 is the odd code of the second one and is accepted. The cell goes back
  // to free dielectric afterward because the engine is shared.
  engine->ElectrodeCodes[cell] = -5.0; // odd code of electrode 1 of two
  EXPECT_EQ(CheckEngineInputs(*engine), "");
  engine->ElectrodeCodes[cell] = -1.0;
}

} // namespace
