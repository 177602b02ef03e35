/*
 * Copies a snapshot of the engine record and the integral outputs into plain values, so that
 * windows can read them later without touching the engine. Capture must run while the engine is
 * idle. Output then looks values up in the copy by quantity id.
 */
#include "model/breakdown/EngineStatistics.h"

#include "model/breakdown/ValuesIntegral.h"

TEngineStatistics TEngineStatistics::Capture(const THeap& engine, const TValues_integral& outputs) {
  TEngineStatistics s;
  s.time = engine.Time;
  // Any nonzero Flags value counts as a breakdown.
  s.breakdown = engine.Flags != 0;
  s.timeFirstCandidate = engine.TimeFirstCandidate;
  s.timeFirstGrowth = engine.TimeFirstGrowth;
  s.timeBreakdown = engine.TimeBreakdown;
  s.cellSize1 = engine.CellSize1;
  s.cellSize2 = engine.CellSize2;
  s.cellSize3 = engine.CellSize3;
  s.n1 = engine.N1;
  s.n2 = engine.N2;
  s.n3 = engine.N3;
  s.nodeCount = engine.Nodes.count;
  s.stepIterations = engine.StepIterations;
  s.lastIterationError = engine.LastIterationError;
  s.maxLinearConductance = engine.MaxLinearConductance;
  s.limbMinCond = engine.LimbMinCond;
  s.elementCount = engine.ElementCount;
  s.channelCount = engine.ChannelCount;
  s.segmentCount = engine.SegmentCount;
  s.dimension = engine.Dimension;
  s.dimensionIntercept = engine.DimensionIntercept;
  s.structureSize = engine.StructureSize;
  s.channelLength = engine.ChannelLength;
  s.appliedVoltage = engine.AppliedVoltage;
  s.totalIterations = engine.TotalIterations;
  s.postStepIterations = engine.PostStepIterations;
  s.growthExponent = engine.LimbEn;
  s.dt = engine.Dt;
  // One coefficient per material, in table order; without a material table the list stays empty.
  if (engine.Materials && engine.MaterialCount > 0)
    for (int m = 0; m < engine.MaterialCount; ++m)
      s.growthCoefficients.push_back(engine.Materials[m].GrowthA);
  s.tau = engine.Tau;
  s.genU = engine.GenU;
  s.genC = engine.GenC;
  s.genL = engine.GenL;
  s.genR0 = engine.GenR0;
  s.genR1 = engine.GenR1;
  s.genRT = engine.GenRT;
  s.genCs = engine.GenCs;
  // The engine only reads the record here; without electrodes its maximum is
  // no value.
  s.u0max = engine.ElectrodeCount > 0 ? THeapGetU0max(const_cast<THeap*>(&engine)) : 0.0;
  if (engine.Materials && engine.MaterialCount > 0)
    s.materials.assign(engine.Materials, engine.Materials + engine.MaterialCount);
  s.outputIds.reserve(static_cast<size_t>(outputs.Count()));
  s.outputValues.reserve(static_cast<size_t>(outputs.Count()));
  for (int i = 0; i < outputs.Count(); ++i) {
    const auto& record = outputs.Item(i);
    s.outputIds.push_back(record.id);
    // An output without a value pointer is recorded as 0.
    s.outputValues.push_back(record.value ? *record.value : 0.0);
  }
  return s;
}

double TEngineStatistics::Output(int id) const {
  // A linear search returns the first matching id: with ids {5, 7}, Output(7) returns
  // outputValues[1]. A missing id and a stored 0 both give 0.
  for (size_t i = 0; i < outputIds.size(); ++i)
    if (outputIds[i] == id)
      return outputValues[i];
  return 0.0;
}
