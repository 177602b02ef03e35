// The breakdown model's block of a project image and its lattice side file.
#include "model/FormBitModel.h"

#include "data/TagStream.h"
#include "model/ModelHost.h"
#include "model/store/ModelPersistence.h"

#include <TreeOwner.h>

#include <cerrno>

namespace {} // namespace

void TFBitModel::Save(TTagStream& stream) {
  TFModel3D::Save(stream);
  TBreakdownModelState s;
  s.repeatLimit = repeatLimit;
  s.repeatCount = repeatCount;
  s.electrodes = electrodes;
  s.inhomogeneities = inhomogeneities;
  snapshot.Read([&](const TTree& tree, const TEngineStatistics&) {
    WriteBreakdownModelBlock(stream, *engine, tree, s);
    return 0;
  });

  sideFileError.clear();
  sideFileFailure.clear();
  TTempFileMaker temp;
  if (GetHost())
    temp = [host = GetHost()] { return host->MakeTempFileName(); };
  pendingSideFile.reset();
  if (deferSideFile)
    pendingSideFile = std::make_unique<TPendingSideFile>();
  if (!SaveSideFileForState(state, projectBase, *engine, &sideFileFailure, temp, pendingSideFile.get()))
    sideFileError = std::string(kSideFileWriteError) + sideFileFailure;
  else
    sideFileFailure.clear();
}

std::string TFBitModel::SideFileName() const { return LatticeSideFileName(projectBase); }

void TFBitModel::DeferSideFile(bool defer) { deferSideFile = defer; }

bool TFBitModel::CommitSideFile(TSiblingTempFile::TPlace place) {
  if (!pendingSideFile || !pendingSideFile->IsPending()) {
    pendingSideFile.reset();
    return true;
  }
  if (pendingSideFile->Commit(&sideFileFailure, place)) {
    pendingSideFile.reset();
    return true;
  }
  const int error = errno;
  sideFileError = std::string(kSideFileWriteError) + sideFileFailure;
  errno = error;
  return false;
}

void TFBitModel::DiscardSideFile() { pendingSideFile.reset(); }

std::string TFBitModel::AbandonSideFile() {
  std::string left;
  if (pendingSideFile)
    left = pendingSideFile->Abandon();
  pendingSideFile.reset();
  return left;
}

void TFBitModel::Load(TTagStream& stream) {
  TFModel3D::Load(stream);
  TBreakdownModelState s;
  s.repeatLimit = repeatLimit;
  s.repeatCount = repeatCount;
  // The tree of the image, for the length of the load.
  korvane::TreeOwner loaded;
  // Only a model without a run under way may do without its tree: a run
  // continues from the tree it keeps.
  const TBreakdownBlockRead found =
      ReadBreakdownModelBlock(stream, *engine, *loaded, s, takeStoredElectrodes, !CalcStateKeepsLattice(state));
  repeatLimit = s.repeatLimit;
  repeatCount = s.repeatCount;
  if (found.storedElectrodes)
    electrodes = std::move(s.electrodes);
  else
    electrodes = electrodeSource ? electrodeSource() : std::vector<TElectrodeRecord>{};
  inhomogeneities = std::move(s.inhomogeneities);
  nx = engine->N1;
  ny = engine->N3;
  nz = engine->N2;

  RecomputeStructureStatistics(*engine, *loaded);
  snapshot.SetTree(*loaded);
  loadWarning.clear();
  if (!found.treeLeftOut.empty())
    loadWarning =
        "Разрядная структура проекта не загружена: она не соответствует решетке модели (" + found.treeLeftOut + ").";

  sideFileLoaded = false;
  sideFileError.clear();
  const TSideFileLoad side = LoadSideFileForState(state, projectBase, *engine, time);
  if (side.outcome == TSideFileOutcome::Restored) {
    sideFileLoaded = true;
    if (state == StateRunning)
      Pause();
  } else if (side.outcome == TSideFileOutcome::Failed) {
    sideFileError = side.message;
    Stop();
  }
  // The windows and the report read the engine's event times and circuit
  // values from the statistics: they are taken once the side file has put
  // the run's own values into the engine.
  snapshot.PublishStatistics(*engine, outputs);
}
