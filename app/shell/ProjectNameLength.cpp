#include "shell/ProjectNameLength.h"

#include "shell/EarlierSteps.h"
#include "shell/ProjectLock.h"
#include "shell/StepFiles.h"

#include "data/Stream.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The unique suffix that ends every temporary name.
constexpr const char* TempSuffix = ".XXXXXX";

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SideFileOf(const std::string& path) { return LatticeSideFileName(ProjectFileBase(path)); }

// A file that goes in place through a temporary name, and the name that keeps
// the file it replaces until the save is whole.
void AddWithTemporary(std::vector<std::string>& names, const std::string& path, const char* prefix) {
  const std::string name = FileNamePart(path);
  names.push_back(name);
  names.push_back(prefix + name + TempSuffix);
  names.push_back(TSiblingTempFile::Prefix + name + TempSuffix);
}

// A project file or a step file with its lattice side file, which goes in
// place second, as the half of a pair.
void AddPair(std::vector<std::string>& names, const std::string& path) {
  AddWithTemporary(names, path, TSiblingTempFile::Prefix);
  AddWithTemporary(names, SideFileOf(path), TSiblingTempFile::PairPrefix);
}

} // namespace

int LongestNameBeside(const QString& path) {
  const std::string project = QFile::encodeName(path).toStdString();
  std::vector<std::string> names;
  AddPair(names, project);
  // The step number grows with the run: its largest is the longest name.
  AddPair(names, QFile::encodeName(StepFileName(path, INT_MAX)).toStdString());
  names.push_back(FileNamePart(TProjectLock::LockFileName(project)));
  names.push_back(FileNamePart(TProjectLock::LockFileName(SideFileOf(project))));
  AddWithTemporary(names, QFile::encodeName(TEarlierSteps::NoteName(path)).toStdString(), TSiblingTempFile::Prefix);
  // The hidden names an earlier series' step files and lattices are moved
  // aside to while a new series replaces them.
  const QString mark(TEarlierSteps::MarkLength, 'X');
  for (const QString& step : {StepFileName(path, INT_MAX), StepSideFileName(path, INT_MAX)})
    names.push_back(FileNamePart(QFile::encodeName(TEarlierSteps::AsideName(step, mark)).toStdString()));
  size_t longest = 0;
  for (const std::string& name : names)
    longest = std::max(longest, name.size());
  return static_cast<int>(longest);
}

int ExcessNameLength(const QString& path) {
  long limit = pathconf(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), _PC_NAME_MAX);
  if (limit <= 0)
    limit = NAME_MAX;
  return std::max(0, LongestNameBeside(path) - static_cast<int>(limit));
}
