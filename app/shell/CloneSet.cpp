#include "shell/CloneSet.h"

#include "data/Stream.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"
#include "shell/ProjectLock.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string CloneSideFile(const QString& project) {
  return LatticeSideFileName(ProjectFileBase(project.toStdString()));
}

// Each clone keeps its two lock files and the two files it may replace open
// for the length of the command: a set of a few hundred clones needs more
// descriptors than the usual soft limit gives.
void AllowCloneDescriptors(size_t clones) {
  const rlim_t needed = static_cast<rlim_t>(clones) * 4 + 256;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
    return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(limit.rlim_max, needed);
  setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

// Named: the clone record holds it, and the unity build puts this file
// together with others.
namespace clonefiles {

// What stands at a name, to tell later whether it was replaced.
struct TCloneFileMark {
  bool present = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const TCloneFileMark&) const = default;
};

TCloneFileMark CloneFileMark(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0)
    return {};
  return {true, S_ISREG(info.st_mode), info.st_dev, info.st_ino};
}

// Puts a file back as it was kept. One the command did not replace stays as
// it is: the second name of a file is the file itself, and moving it onto
// its first name would change nothing and leave the second behind.
bool PutCloneFileBack(TReplacedFile& kept, const std::string& path, const TCloneFileMark& before) {
  if (CloneFileMark(path) == before) {
    kept.Release();
    return true;
  }
  return kept.Restore();
}

} // namespace clonefiles

struct TCloneSet::TClone {
  QString path;
  std::string side;
  std::unique_ptr<TProjectLock> lock;
  TReplacedFile project;
  TReplacedFile sideFile;
  clonefiles::TCloneFileMark projectBefore;
  clonefiles::TCloneFileMark sideBefore;
};

TCloneSet::TCloneSet(const QStringList& names) {
  for (const QString& name : names) {
    auto clone = std::make_unique<TClone>();
    clone->path = name;
    clone->side = CloneSideFile(name);
    clones.push_back(std::move(clone));
  }
}

TCloneSet::~TCloneSet() = default;

TCloneSet::TRefusal TCloneSet::Take(const QString& ownProject, const TProjectLock* ownLock) {
  const std::string ownSide = CloneSideFile(ownProject);
  for (const auto& clone : clones) {
    // The teacher's window keeps its project: a clone over it would be
    // written from under the window and run against it.
    if (clone->path == ownProject || (ownLock && ownLock->Covers(clone->path.toStdString())) || clone->side == ownSide)
      return {TProblem::OwnProject, clone->path, QString::fromStdString(clone->side), {}};
  }
  AllowCloneDescriptors(clones.size());
  for (const auto& clone : clones) {
    TRefusal refusal = TakeLock(*clone);
    clone->projectBefore = clonefiles::CloneFileMark(clone->path.toStdString());
    clone->sideBefore = clonefiles::CloneFileMark(clone->side);
    if (!refusal && clone->projectBefore.present && !clone->projectBefore.regular)
      refusal = {TProblem::NotAFile, clone->path, {}, {}};
    if (!refusal && clone->sideBefore.present && !clone->sideBefore.regular)
      refusal = {TProblem::NotAFile, QString::fromStdString(clone->side), {}, {}};
    if (refusal) {
      for (const auto& taken : clones) {
        taken->project.Release();
        taken->sideFile.Release();
        taken->lock.reset();
      }
      return refusal;
    }
    // Where the folder gives no second name (no hard links), a replaced file
    // cannot be put back: a rollback then names it.
    clone->project.Keep(clone->path.toStdString());
    clone->sideFile.Keep(clone->side);
  }
  return {};
}

TCloneSet::TRefusal TCloneSet::TakeLock(TClone& clone) {
  std::string why;
  switch (TProjectLock::Take(clone.path.toStdString(), clone.lock, &why)) {
  case TProjectLock::TResult::Taken: return {};
  case TProjectLock::TResult::HeldElsewhere: return {TProblem::HeldElsewhere, clone.path, {}, why};
  default: return {TProblem::NoLock, clone.path, {}, why};
  }
}

QStringList TCloneSet::Existing() const {
  QStringList existing;
  for (const auto& clone : clones)
    if (clone->projectBefore.present)
      existing.append(clone->path);
  return existing;
}

QString TCloneSet::SideFileOf(int index) const { return QString::fromStdString(clones.at(index)->side); }

void TCloneSet::Lend(int index) { clones.at(index)->lock.reset(); }

TCloneSet::TRefusal TCloneSet::TakeBack(int index) { return TakeLock(*clones.at(index)); }

void TCloneSet::Commit() {
  for (const auto& clone : clones) {
    clone->project.Release();
    clone->sideFile.Release();
  }
}

QStringList TCloneSet::RollBack() {
  QStringList left;
  for (const auto& clone : clones) {
    const bool project = clonefiles::PutCloneFileBack(clone->project, clone->path.toStdString(), clone->projectBefore);
    const bool side = clonefiles::PutCloneFileBack(clone->sideFile, clone->side, clone->sideBefore);
    if (!project || !side)
      left.append(clone->path);
  }
  return left;
}
