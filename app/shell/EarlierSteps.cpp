#include "shell/EarlierSteps.h"

#include "shell/StepFiles.h"

#include "data/Stream.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Step numbers as StepFileName writes them order by length, then by text.
bool LaterStep(const QString& a, const QString& b) { return a.size() != b.size() ? a.size() > b.size() : a > b; }

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A removal outlasts a power cut only once the folder is on the disk: the
// note must not go before the files it names.
void FlushFolder(const QString& folder) {
  const int fd = open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  (void)fsync(fd);
  close(fd);
}

} // namespace

QString TEarlierSteps::NoteName(const QString& projectName) {
  const QFileInfo project(projectName);
  return QDir(project.path()).filePath("." + project.fileName() + ".steps");
}

TEarlierSteps TEarlierSteps::Find(const QString& projectName, int firstStep) {
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = StepFileName(projectName, firstStep);
  const QDir folder = QFileInfo(projectName).dir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    QString step;
    if (!IsStepFileOf(name, projectName, &step) || step.toLongLong() < firstStep)
      continue;
    const QString path = folder.filePath(name);
    struct stat info {};
    if (lstat(Encoded(path).constData(), &info) == 0)
      steps.found.push_back({path, step, info.st_dev, info.st_ino});
  }
  std::stable_sort(steps.found.begin(), steps.found.end(),
                   [](const TFound& a, const TFound& b) { return LaterStep(a.step, b.step); });
  return steps;
}

bool TEarlierSteps::Announce(QString& failure) const {
  failure.clear();
  // Records end with a zero byte, which no file name holds: the first step's
  // name, then per file its device, inode, step digits and name.
  std::string note = QFileInfo(firstStep).fileName().toLocal8Bit().toStdString() + '\0';
  for (const TFound& file : found)
    note += std::to_string(file.device) + ' ' + std::to_string(file.inode) + ' ' + file.step.toStdString() + ' ' +
            QFileInfo(file.path).fileName().toLocal8Bit().toStdString() + '\0';
  const QString path = NoteName(project);
  try {
    TSaveFileStream stream(Encoded(path).toStdString());
    stream.Write(note.data(), note.size());
    if (stream.Commit())
      return true;
    failure = path + ": " + SystemReason(errno);
  } catch (const EStreamError& e) {
    failure = path + ": " + QString::fromStdString(e.what());
  }
  return false;
}

void TEarlierSteps::Withdraw() const { unlink(Encoded(NoteName(project)).constData()); }

bool TEarlierSteps::Remove(QString& failure) const {
  failure.clear();
  for (const TFound& file : found) {
    const QByteArray path = Encoded(file.path);
    struct stat info {};
    // Gone already, or a file of the new run in its place.
    if (lstat(path.constData(), &info) != 0 || info.st_dev != file.device || info.st_ino != file.inode)
      continue;
    if (unlink(path.constData()) != 0 && errno != ENOENT && failure.isEmpty())
      failure = file.path + ": " + SystemReason(errno);
  }
  if (!failure.isEmpty())
    return false;
  FlushFolder(QFileInfo(project).path());
  Withdraw();
  return true;
}

bool TEarlierSteps::FirstStepInPlace() const {
  struct stat info {};
  if (lstat(Encoded(firstStep).constData(), &info) != 0)
    return false;
  return std::none_of(found.begin(), found.end(),
                      [&](const TFound& file) { return file.device == info.st_dev && file.inode == info.st_ino; });
}

void TEarlierSteps::FinishReplacement(const QString& projectName) {
  const QString notePath = NoteName(projectName);
  std::ifstream note(Encoded(notePath).toStdString(), std::ios::binary);
  if (!note)
    return;
  const QDir folder = QFileInfo(projectName).dir();
  TEarlierSteps steps;
  steps.project = projectName;
  std::string record;
  if (std::getline(note, record, '\0')) {
    const QString fileName = QString::fromLocal8Bit(record.c_str());
    if (!fileName.contains('/') && IsStepFileOf(fileName, projectName))
      steps.firstStep = folder.filePath(fileName);
  }
  while (std::getline(note, record, '\0')) {
    std::istringstream fields(record);
    unsigned long long device = 0, inode = 0;
    std::string step;
    if (!(fields >> device >> inode >> step) || fields.get() != ' ')
      continue;
    std::string name;
    std::getline(fields, name);
    // Only names of this project's steps: a damaged note removes nothing else.
    const QString fileName = QString::fromLocal8Bit(name.c_str());
    if (!fileName.contains('/') && IsStepFileOf(fileName, projectName))
      steps.found.push_back({folder.filePath(fileName), QString::fromStdString(step), static_cast<dev_t>(device),
                             static_cast<ino_t>(inode)});
  }
  note.close();
  QString failure;
  if (!steps.firstStep.isEmpty() && steps.FirstStepInPlace())
    steps.Remove(failure);
  else
    steps.Withdraw();
}
