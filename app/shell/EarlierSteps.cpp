#include "shell/EarlierSteps.h"

#include "shell/StepFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Step numbers as StepFileName writes them order by length, then by text.
bool LaterStep(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() > b.size() : a > b; }

} // namespace

TEarlierSteps TEarlierSteps::Find(const QString& projectName, int firstStep) {
  TEarlierSteps steps;
  const QDir folder = QFileInfo(projectName).dir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    QString step;
    if (!IsStepFileOf(name, projectName, &step) || step.toLongLong() < firstStep)
      continue;
    const QString path = folder.filePath(name);
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) == 0)
      steps.found.push_back({path, step, info.st_dev, info.st_ino});
  }
  std::stable_sort(steps.found.begin(), steps.found.end(),
                   [](const TFound& a, const TFound& b) { return LaterStep(a.step, b.step); });
  return steps;
}

bool TEarlierSteps::Remove(QString& failure) const {
  failure.clear();
  for (const TFound& file : found) {
    const QByteArray path = QFile::encodeName(file.path);
    struct stat info {};
    // Gone already, or a file of the new run in its place.
    if (lstat(path.constData(), &info) != 0 || info.st_dev != file.device || info.st_ino != file.inode)
      continue;
    if (unlink(path.constData()) != 0 && errno != ENOENT && failure.isEmpty())
      failure = file.path + ": " + QString::fromLocal8Bit(std::strerror(errno));
  }
  return failure.isEmpty();
}
