/*
 * Writes the model's two project blocks through a tag stream and reads them back: group 1300 for
 * the model window's state and group 1321 for the breakdown model. Each writer checks its values
 * before it writes anything, and each reader runs the same checks on what it read, so a saved
 * model can always be opened. Loading ends by recomputing the structure statistics from the tree
 * snapshot. The lattice side file is written or read only for calculation states 1 and 2.
 */
#include "model/store/ModelPersistence.h"

#include <exception>
#include <limits>

#include "data/FiniteValue.h"
#include "data/ByteOrder.h"
#include "data/Stream.h"
#include "data/TagStream.h"
#include "data/TimeSeries.h"
#include "model/store/EngineStateStore.h"

namespace {

// A parameters record holding the count 0 as four little-endian bytes, so the record is present
// and readable even when no writer is given.
void WriteEmptyParams(TStream& block) {
  uint8_t count[4];
  PutInt32LE(count, 0);
  block.WriteExact(count, sizeof count);
}

// A child container of at most maxRecords records (what is named in the
// refusal of more) read by a reader that may raise: the child is closed
// either way.
template <class Read>
void ReadChild(TTagStream& stream, int32_t id, int32_t maxRecords, const char* what, Read&& read) {
  // The child must be closed on the error path as well. ReadBreakdownModelBlock catches
  // ETreeOffLattice and goes on reading the parent stream, which needs the parent's open child
  // closed.
  TTagStream* child = stream.OpenChild(id, maxRecords);
  try {
    // The record limit is checked before the reader runs, so a damaged count never reaches it.
    if (child->TooManyRecords())
      throw EDamagedImage(std::string(what) + ": записей больше " + std::to_string(maxRecords));
    read(*child);
  } catch (...) {
    stream.CloseChild();
    throw;
  }
  stream.CloseChild();
}

} // namespace

void WriteModelWindowBlock(TTagStream& stream, const TModelWindowState& s, const TTimeSeries* series,
                           const TParamsWriter& writeParams) {
  // Checked before the group is selected, so a refused state leaves the stream untouched.
  RequireSoundModelWindowState(s);
  stream.SetGroup(ModelBlock::WindowGroup);
  TMemoryStream* params = stream.BeginBlock();
  if (writeParams)
    writeParams(*params);
  else
    WriteEmptyParams(*params);
  stream.EndBlock(ModelBlock::ParamsRecord);
  stream.WriteDouble(s.time, 1);
  stream.WriteDouble(s.timeStep, 2);
  stream.WriteLong(s.stepCount, 3);
  stream.WriteDouble(s.outputInterval, 4);
  stream.WriteDouble(s.lastOutputTime, 5);
  stream.WriteInt(s.state, 6);
  stream.WriteDouble(s.calculationTime, 7);
  // The series record at id 8 is always written; without a series list it holds an empty block.
  TMemoryStream* seriesBlock = stream.BeginBlock();
  if (series)
    series->Save(seriesBlock);
  stream.EndBlock(ModelBlock::SeriesRecord);
  stream.WriteDouble(s.startTime, 9);
  stream.WriteInt(s.seriesCapacity, 10);
  stream.WriteDouble(s.refreshInterval, 11);
  stream.WriteDouble(s.lastRefreshTime, 12);
  stream.WriteInt(s.stopMode, 13);
  stream.WriteDouble(s.stopTime, 14);
  stream.WriteDouble(s.runDuration, 15);
  stream.WriteDouble(s.runStartTime, 16);
  stream.WriteInt(s.saveFlags, 17);
  stream.WriteDouble(s.saveTimeInterval, 18);
  stream.WriteDouble(s.lastSaveTime, 19);
  stream.WriteInt(s.stageCount, 20);
  stream.WriteInt(s.saveStageCount, 21);
  stream.WriteInt(s.stageCountAtLastSave, 22);
}

void ReadModelWindowBlock(TTagStream& stream, TModelWindowState& s, TTimeSeries* series,
                          const TParamsReader& readParams) {
  stream.SetGroup(ModelBlock::WindowGroup);
  TStream* params = stream.OpenBlock(ModelBlock::ParamsRecord);
  if (readParams)
    readParams(params);
  stream.CloseBlock();
  stream.Read(s.time, 1);
  stream.Read(s.timeStep, 2);
  stream.Read(s.stepCount, 3);
  stream.Read(s.outputInterval, 4);
  stream.Read(s.lastOutputTime, 5);
  stream.Read(s.state, 6);
  // Zeroed before the read because, unlike the other fields, a missing calculation time must read
  // as 0 rather than keep its old value.
  s.calculationTime = 0;
  stream.Read(s.calculationTime, 7);
  if (series) {
    // Every output series at the largest capacity takes hundreds of megabytes,
    // more than any other record: the list is taken at any size a record can
    // have. The project's bounds hold it, and read from its stream it costs
    // only what the series themselves take.
    TStream* block = stream.OpenBlock(ModelBlock::SeriesRecord, std::numeric_limits<int32_t>::max());
    // As in ReadChild, the block is closed before the error goes on, so the stream's open block
    // stays balanced.
    try {
      series->Load(block);
    } catch (...) {
      stream.CloseBlock();
      throw;
    }
    stream.CloseBlock();
  }
  stream.Read(s.startTime, 9);
  // Read into a local so an oversized count never reaches the state. For example, a stored 2000000
  // exceeds 1000000, so seriesCapacity keeps its previous value, such as the default 500.
  int32_t capacity = s.seriesCapacity;
  if (stream.Read(capacity, 10) && capacity <= kMaxSeriesCapacity)
    s.seriesCapacity = capacity;
  stream.Read(s.refreshInterval, 11);
  stream.Read(s.lastRefreshTime, 12);
  stream.Read(s.stopMode, 13);
  stream.Read(s.stopTime, 14);
  stream.Read(s.runDuration, 15);
  stream.Read(s.runStartTime, 16);
  stream.Read(s.saveFlags, 17);
  stream.Read(s.saveTimeInterval, 18);
  stream.Read(s.lastSaveTime, 19);
  stream.Read(s.stageCount, 20);
  stream.Read(s.saveStageCount, 21);
  stream.Read(s.stageCountAtLastSave, 22);
  RequireSoundModelWindowState(s);
}

void RequireSoundModelWindowState(const TModelWindowState& s) {
  // Each double is paired with its name so the error names the field. The int32 fields are not in
  // this table and are not checked.
  const std::pair<double, const char*> times[] = {{s.time, "время модели"},
                                                  {s.timeStep, "шаг по времени"},
                                                  {s.outputInterval, "интервал вывода"},
                                                  {s.lastOutputTime, "время вывода"},
                                                  {s.calculationTime, "время счета"},
                                                  {s.startTime, "начальное время"},
                                                  {s.refreshInterval, "интервал обновления"},
                                                  {s.lastRefreshTime, "время обновления"},
                                                  {s.stopTime, "время остановки"},
                                                  {s.runDuration, "длительность расчета"},
                                                  {s.runStartTime, "время запуска"},
                                                  {s.saveTimeInterval, "интервал сохранения"},
                                                  {s.lastSaveTime, "время сохранения"}};
  for (const auto& [value, field] : times)
    RequireFinite(value, field);
}

namespace {

// The model builds its input arrays from these corners, sizes and charges.
void RequireFiniteElectrodes(const std::vector<TElectrodeRecord>& electrodes) {
  for (size_t i = 0; i < electrodes.size(); ++i) {
    const TElectrodeRecord& e = electrodes[i];
    // Names the failing record by its 1-based position: the second electrode reads "электрод 2".
    const std::string field = "электрод " + std::to_string(i + 1);
    for (double value :
         {e.start[0], e.start[1], e.start[2], e.end[0], e.end[1], e.end[2], e.startDiameter, e.endDiameter})
      RequireFinite(value, field);
  }
}

void RequireFiniteInhomogeneities(const std::vector<TInhomogeneityRecord>& inhomogeneities) {
  for (size_t i = 0; i < inhomogeneities.size(); ++i) {
    const TInhomogeneityRecord& r = inhomogeneities[i];
    const std::string field = "неоднородность " + std::to_string(i + 1);
    for (double value : {r.lower[0], r.lower[1], r.lower[2], r.upper[0], r.upper[1], r.upper[2], r.charge})
      RequireFinite(value, field);
  }
}

} // namespace

void RequireSoundBreakdownModel(const THeap& engine, const TBreakdownModelState& state) {
  RequireSoundHeapParams(engine);
  RequireFiniteElectrodes(state.electrodes);
  RequireFiniteInhomogeneities(state.inhomogeneities);
}

void WriteBreakdownModelBlock(TTagStream& stream, const THeap& engine, const TTree& snapshot,
                              const TBreakdownModelState& state) {
  RequireSoundBreakdownModel(engine, state);
  stream.SetGroup(ModelBlock::BreakdownGroup);
  // The engine parameters and the tree each go into a child container stored under its own id.
  WriteHeapParams(*stream.BeginChild(), engine);
  stream.EndChild(ModelBlock::EngineParamsRecord);
  WriteTreeLimbs(*stream.BeginChild(), snapshot);
  stream.EndChild(ModelBlock::TreeRecord);
  stream.WriteInt(state.repeatLimit, 2);
  stream.WriteInt(state.repeatCount, 3);
  // The records are written as one raw block, and their record size follows at id 5 (id 7 for
  // inhomogeneities), so the reader decodes with the size that was stored.
  const std::vector<uint8_t> electrodes = EncodeElectrodeRecords(state.electrodes);
  stream.WriteBlock(electrodes.data(), static_cast<int32_t>(electrodes.size()), ModelBlock::ElectrodesRecord);
  stream.WriteInt(TElectrodeRecord::Size, 5);
  const std::vector<uint8_t> inhomogeneities = EncodeInhomogeneityRecords(state.inhomogeneities);
  stream.WriteBlock(inhomogeneities.data(), static_cast<int32_t>(inhomogeneities.size()),
                    ModelBlock::InhomogeneitiesRecord);
  stream.WriteInt(TInhomogeneityRecord::Size, 7);
}

TBreakdownBlockRead ReadBreakdownModelBlock(TTagStream& stream, THeap& engine, TTree& snapshot,
                                            TBreakdownModelState& state, bool takeStoredElectrodes,
                                            bool mayLeaveOutTree) {
  TBreakdownBlockRead found;
  stream.SetGroup(ModelBlock::BreakdownGroup);
  ReadChild(stream, ModelBlock::EngineParamsRecord, CountWithRoom(HeapParamsRecordCount()), "параметры модели",
            [&](TTagStream& child) { ReadHeapParams(child, engine); });
  try {
    // The tree is checked against the lattice of the engine parameters just read, so the
    // parameters must come first.
    ReadChild(stream, ModelBlock::TreeRecord, CountWithRoom(EngineImage::kTreeRecords), "дерево разряда",
              [&](TTagStream& child) { ReadTreeLimbs(child, snapshot, TreeLatticeOf(engine)); });
  } catch (const ETreeOffLattice& e) {
    // The tree of another lattice is tolerated only when the caller allows it. The reason is kept,
    // and the snapshot stays as it was.
    if (!mayLeaveOutTree)
      throw;
    found.treeLeftOut = e.what();
  }
  stream.Read(state.repeatLimit, 2);
  stream.Read(state.repeatCount, 3);

  std::vector<uint8_t> block;
  const bool hasElectrodes = stream.ReadBlock(block, ModelBlock::ElectrodesRecord,
                                              int64_t{EngineImage::kMaxElectrodes} * TElectrodeRecord::Size);
  // Reset so that a missing id 5 leaves the size at 0 and skips decoding.
  int32_t size = 0;
  stream.Read(size, 5);
  // When the electrodes are not taken, state.electrodes keeps what the caller put there, and
  // storedElectrodes stays false.
  if (takeStoredElectrodes && hasElectrodes && size > 0) {
    state.electrodes = DecodeElectrodeRecords(block, size);
    RequireFiniteElectrodes(state.electrodes);
    found.storedElectrodes = true;
  }

  block.clear();
  const bool hasInhomogeneities = stream.ReadBlock(block, ModelBlock::InhomogeneitiesRecord);
  size = 0;
  stream.Read(size, 7);
  if (hasInhomogeneities && size > 0) {
    state.inhomogeneities = DecodeInhomogeneityRecords(block, size);
    RequireFiniteInhomogeneities(state.inhomogeneities);
  } else
    state.inhomogeneities.clear();
  return found;
}

void RecomputeStructureStatistics(THeap& engine, TTree& snapshot) {
  // Every statistic is derived from the snapshot, so the tree must already be read. The cell sizes
  // are taken from the engine record.
  const double d1 = engine.CellSize1, d2 = engine.CellSize2, d3 = engine.CellSize3;
  engine.ChannelLength = TTreeLength(&snapshot);
  engine.StructureSize = TTreeRadius(&snapshot, d1, d2, d3);
  engine.JouleHeat = TTreeOmEnergy(&snapshot, d1, d2, d3);
  engine.JoulePower = TTreeOmPower(&snapshot, d1, d2, d3);
  engine.ElementCount = TTreeLimbs(&snapshot);
  TTreeSegments(&snapshot, &engine.SegmentCount, &engine.ChannelCount);
  TTreeDimension(&snapshot, engine.LimbDimMinCount, engine.LimbDimMinLength, &engine.Dimension,
                 &engine.DimensionIntercept);
  engine.AppliedVoltage = THeapGetUmax(&engine);
}

bool SaveSideFileForState(int calcState, const std::string& projectBase, const THeap& engine, std::string* why,
                          const TTempFileMaker& tempFile, TPendingSideFile* pending) {
  // Any state other than 1 or 2 succeeds without writing anything.
  if (!CalcStateKeepsLattice(calcState))
    return true;
  // Without a project name the file would land as a bare ".hex" wherever the
  // program happens to run.
  if (projectBase.empty()) {
    if (why)
      *why = "нет имени проекта";
    return false;
  }
  // Only written beside its place here. The caller commits it once the project file is in place.
  if (pending)
    return pending->Write(LatticeSideFileName(projectBase), engine, why, tempFile);
  return SaveLatticeSideFile(LatticeSideFileName(projectBase), engine, why, tempFile);
}

TSideFileLoad LoadSideFileForState(int calcState, const std::string& projectBase, THeap& engine, double modelTime) {
  TSideFileLoad load;
  if (!CalcStateKeepsLattice(calcState))
    return load;
  const std::string path = LatticeSideFileName(projectBase);
  std::string why;
  const TLatticeStateCheck check{engine.StepCount, modelTime};
  // The direct load is tried first, then a pair half left by an interrupted save. Both use the
  // same check: the step count already restored from the engine parameters, together with the
  // model time.
  if (!projectBase.empty() &&
      (LoadLatticeSideFile(path, engine, check, &why) || RecoverLatticeSideFile(path, engine, check))) {
    load.outcome = TSideFileOutcome::Restored;
    return load;
  }
  // Neither load ran for an empty base, so the reason must be set here. Otherwise why holds the
  // direct load's reason, because the recovery attempt reports none.
  if (projectBase.empty())
    why = "нет имени проекта";
  load.outcome = TSideFileOutcome::Failed;
  // For example, for the base "a" this reads: не прочитано из файла "a.hex" (файл не найден или
  // недоступен).
  load.message = "Расчет не может быть продолжен: состояние решетки не прочитано из файла \"" + path + "\" (" + why +
                 "). Расчет остановлен.";
  return load;
}
