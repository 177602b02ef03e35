/*
 * Builds and recognizes the names of a project's numbered step files and their lattice side files,
 * looking only at the part after the last '/'. StepFileName writes the format. StepNumberOf,
 * ParseStepFileName and IsStepFileOf accept only numbers it could have written, while
 * StripStepNumber and NamedLikeAStep test just the shape. ProjectNameOf and HoldsStepOf pair a
 * name with the step counter the file stores. StepNumbersBeside lists the project's folder through
 * IsStepFileOf.
 */
#include "shell/StepFiles.h"

#include "shell/Projectfile.h"

#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

#include <algorithm>

namespace {

// Position of the first character of the file-name part.
int FileNameStart(const QString& name) { return name.lastIndexOf('/') + 1; }

// Position of the extension's dot within the file-name part, or -1.
int ExtensionDot(const QString& name) {
  int dot = name.lastIndexOf('.');
  // A dot inside a folder name is ignored: "runs.v2/model" has no extension.
  return dot >= FileNameStart(name) ? dot : -1;
}

// The step number of digits as StepFileName writes it (four digits, more only
// without a leading zero), or -1.
int StepNumberOf(QStringView digits) {
  // "0012" and "12345" pass. "00012" fails, because StepFileName writes "0012" for that number.
  // Fewer than four digits also fail.
  if (digits.size() < 4 || (digits.size() > 4 && digits[0] == '0'))
    return -1;
  if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
    return -1;
  // toInt fails beyond the int range, which gives -1.
  bool fits = false;
  const int number = digits.toInt(&fits);
  return fits ? number : -1;
}

} // namespace

QString StepFileName(const QString& projectName, int n) {
  QString number = QString::number(n);
  // n=3 becomes "0003", while n=12345 stays "12345".
  while (number.size() < 4)
    number.prepend('0');
  int dot = ExtensionDot(projectName);
  if (dot < 0)
    return projectName + "_" + number;
  return projectName.left(dot) + "_" + number + projectName.mid(dot);
}

QString StepSideFileName(const QString& projectName, int n) {
  return QString::fromStdString(LatticeSideFileName(ProjectFileBase(StepFileName(projectName, n).toStdString())));
}

bool StripStepNumber(QString& name) {
  int b = ExtensionDot(name);
  int a = name.lastIndexOf('_') + 1;
  // a <= start means there is no '_' in the file-name part. a >= b means no digits stand between
  // '_' and the dot. Any count of digits passes here.
  if (b < 0 || a <= FileNameStart(name) || a >= b)
    return false;
  for (int i = a; i < b; ++i)
    if (name[i] < '0' || name[i] > '9')
      return false;
  // Removes the '_' and the digits, so "run_0003.vzt" becomes "run.vzt".
  name.remove(a - 1, b - a + 1);
  return true;
}

bool NamedLikeAStep(const QString& fileName) {
  // The number stands where StepFileName puts it: before the extension, or at
  // the end of a name without one ("grp_0001", a step of "grp").
  const int start = FileNameStart(fileName);
  const int dot = ExtensionDot(fileName);
  const QStringView stem = QStringView(fileName).mid(start, (dot < 0 ? fileName.size() : dot) - start);
  // With no '_', lastIndexOf gives -1 and this takes the whole stem, which is why contains('_') is
  // checked too.
  const QStringView digits = stem.mid(stem.lastIndexOf('_') + 1);
  return stem.contains('_') && digits.size() >= 4 &&
         std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

namespace {

// Whether fileName is StepFileName(project, step) of some project: then that
// project and the step.
bool ParseStepFileName(const QString& fileName, QString& project, int& step) {
  QString stripped = fileName;
  if (!StripStepNumber(stripped))
    return false;
  // "_" stood where the extension's dot now stands, the digits after it.
  const int digitsStart = ExtensionDot(stripped) + 1;
  const int number = StepNumberOf(QStringView(fileName).mid(digitsStart, fileName.size() - stripped.size() - 1));
  if (number < 0)
    return false;
  project = stripped;
  step = number;
  return true;
}

} // namespace

QString ProjectNameOf(const QString& fileName, int storedCounter) {
  QString project;
  int step = 0;
  // The widening keeps step + 1 from overflowing. "lab_0002.vzt" storing 3 gives "lab.vzt";
  // storing anything else, it stays itself.
  if (ParseStepFileName(fileName, project, step) && static_cast<long long>(step) + 1 == storedCounter)
    return project;
  return fileName;
}

bool HoldsStepOf(const QString& projectName, int step) {
  // encodeName gives the path in the file system's local encoding.
  const std::optional<int32_t> counter =
      ReadStoredStepCounter(QFile::encodeName(StepFileName(projectName, step)).toStdString());
  return counter && *counter == int64_t{step} + 1;
}

bool IsStepFileOf(const QString& fileName, const QString& projectName, QString* step) {
  const int start = FileNameStart(projectName);
  const int dot = ExtensionDot(projectName);
  // The trailing "_" keeps "running_0001.vzt" from matching "run.vzt". Without a dot, the whole
  // file-name part is the stem.
  const QString stem = projectName.mid(start, dot < 0 ? -1 : dot - start) + "_";
  const QString extension = dot < 0 ? QString() : projectName.mid(dot);
  if (!fileName.startsWith(stem))
    return false;
  // Without a project extension, the empty tail matches first. For "grp_0001.hex" it leaves
  // "0001.hex", which fails, and then ".hex" yields "0001".
  for (const QString& tail : {extension, QString(".hex")}) {
    if (!fileName.endsWith(tail) || fileName.size() <= stem.size() + tail.size())
      continue;
    const QString digits = fileName.mid(stem.size(), fileName.size() - stem.size() - tail.size());
    if (StepNumberOf(digits) >= 0) {
      if (step)
        *step = digits;
      return true;
    }
  }
  return false;
}

std::vector<int> StepNumbersBeside(const QString& projectName, int firstStep, bool sideFiles) {
  const QFileInfo project(projectName);
  std::set<int> numbers;
  // Hidden and system entries are listed too, so every entry at a step's name counts; only names
  // are looked at.
  for (const QString& name :
       project.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    QString digits;
    if (!IsStepFileOf(name, projectName, &digits))
      continue;
    // The digits already passed StepNumberOf, so the conversion cannot fail.
    const int step = digits.toInt();
    // Without sideFiles, only an exact step file name counts, so side-file matches are dropped.
    // The set merges a step found under both names and sorts the numbers ascending.
    if (step >= firstStep && (sideFiles || name == QFileInfo(StepFileName(projectName, step)).fileName()))
      numbers.insert(step);
  }
  return {numbers.begin(), numbers.end()};
}

QString WithExtension(const QString& name, const QString& extension) {
  // An empty name stays empty. With "vzt", "runs.v2/model" becomes "runs.v2/model.vzt".
  if (name.isEmpty() || ExtensionDot(name) >= 0)
    return name;
  return name + "." + extension;
}
