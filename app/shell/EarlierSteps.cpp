#include "shell/EarlierSteps.h"

#include "shell/Projectfile.h"
#include "shell/StepFiles.h"

#include "base/Utf8Text.h"
#include "data/Stream.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// Which file stands at path: its device, inode, size and time of change in
// one number, 0 when no regular file stands there (a link is not followed).
// A file moved to another name keeps it; a file written anew, or put back
// from a copy, gets another.
uint64_t FileIdentity(const QString& path) {
  struct stat info {};
  if (lstat(Encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return 0;
  const uint64_t fields[] = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                             static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_mtim.tv_sec),
                             static_cast<uint64_t>(info.st_mtim.tv_nsec)};
  uint64_t hash = 14695981039346656037ull;
  for (uint64_t field : fields)
    for (int byte = 0; byte < 8; ++byte) {
      hash ^= (field >> (8 * byte)) & 0xff;
      hash *= 1099511628211ull;
    }
  return hash == 0 ? 1 : hash;
}

// The note: a title line, the first step of the new series with the file
// that was written for it, then per earlier step its number and the
// identities of its step file and of its side file (0: none), the last step
// first.
constexpr const char* kNoteTitle = "Kestovar step series 1";
// "first", or a step number, and two identities of 16 hexadecimal digits.
constexpr int64_t kNoteLineLimit = 10 + 1 + 16 + 1 + 16 + 1;
constexpr int64_t kNoteLimit = 4 * (64 + kNoteLineLimit * (int64_t{TEarlierSteps::MaxSteps} + 1));

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

bool ParseHex(const std::string& text, uint64_t& value) {
  if (text.size() != 16 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return false;
  value = std::stoull(text, nullptr, 16);
  return true;
}

bool ParseStep(const std::string& text, int& step) {
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const long long number = std::stoll(text);
  if (number > INT32_MAX)
    return false;
  step = static_cast<int>(number);
  return true;
}

// The three words of a note line.
bool SplitLine(const std::string& line, std::string words[3]) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = i < 2 ? line.find(' ', start) : line.size();
    if (end == std::string::npos)
      return false;
    words[i] = line.substr(start, end - start);
    start = end + 1;
  }
  return words[2].find(' ') == std::string::npos;
}

} // namespace

struct TEarlierSteps::TNote {
  int firstStep = 0;
  uint64_t firstStepFile = 0;
  std::vector<TFound> found;
};

QString TEarlierSteps::NoteName(const QString& projectName) {
  const QFileInfo project(projectName);
  return QDir(project.path()).filePath("." + project.fileName() + ".steps");
}

QString TEarlierSteps::StepFile(int step) const { return StepFileName(project, step); }

QString TEarlierSteps::SideFile(int step) const {
  return QString::fromStdString(LatticeSideFileName(ProjectFileBase(StepFile(step).toStdString())));
}

TEarlierSteps TEarlierSteps::Find(const QString& projectName, int firstStep) {
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = firstStep;
  std::set<int, std::greater<int>> numbers;
  for (const QString& name : QFileInfo(projectName).dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    QString digits;
    bool number = false;
    const int step = IsStepFileOf(name, projectName, &digits) ? digits.toInt(&number) : 0;
    if (number && step >= firstStep)
      numbers.insert(step);
  }
  for (int step : numbers) {
    // The identity first: a file that changes after it is never the one found.
    const uint64_t stepFile = FileIdentity(steps.StepFile(step));
    if (stepFile != 0 && HoldsStepOf(projectName, step))
      steps.found.push_back({step, stepFile, FileIdentity(steps.SideFile(step))});
  }
  return steps;
}

bool TEarlierSteps::Announce(const QString& firstStepWritten, QString& failure) const {
  failure.clear();
  const QString path = NoteName(project);
  if (found.size() > static_cast<size_t>(MaxSteps)) {
    failure = path + ": " + Text("шагов прежнего расчета больше %1, столько программа не заменяет").arg(MaxSteps);
    return false;
  }
  const uint64_t written = FileIdentity(firstStepWritten);
  if (written == 0) {
    failure = firstStepWritten + ": " + SystemReason(errno);
    return false;
  }
  std::string note = std::string(kNoteTitle) + "\nfirst " + std::to_string(firstStep) + ' ' + Hex(written) + '\n';
  for (const TFound& step : found)
    note += std::to_string(step.step) + ' ' + Hex(step.stepFile) + ' ' + Hex(step.sideFile) + '\n';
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

void TEarlierSteps::Withdraw() const { DropNote(project); }

bool TEarlierSteps::Remove(QString& failure) const {
  failure.clear();
  for (const TFound& step : found) {
    for (const auto& [path, identity] :
         {std::pair{StepFile(step.step), step.stepFile}, std::pair{SideFile(step.step), step.sideFile}}) {
      // Gone already, or a file of the new run in its place.
      if (identity == 0 || FileIdentity(path) != identity)
        continue;
      if (unlink(Encoded(path).constData()) != 0 && errno != ENOENT && failure.isEmpty())
        failure = path + ": " + SystemReason(errno);
    }
  }
  if (!failure.isEmpty())
    return false;
  FlushFolder(QFileInfo(project).path());
  unlink(Encoded(NoteName(project)).constData());
  return true;
}

bool TEarlierSteps::ReadNote(const QString& projectName, TNote& note) {
  // Only a regular file of a note's size is read: a link, a FIFO or a device
  // would hold the open or feed it for ever, a huge file would cost its size.
  std::string text;
  try {
    TFileStream file(Encoded(NoteName(projectName)).toStdString(), TFileMode::ReadOwn);
    const int64_t size = file.GetSize();
    if (size > kNoteLimit)
      return false;
    text.resize(static_cast<size_t>(size));
    if (file.Read(text.data(), text.size()) != text.size())
      return false;
  } catch (const EStreamError&) {
    return false;
  }
  const std::string title = std::string(kNoteTitle) + '\n';
  if (text.compare(0, title.size(), title) != 0 || text.back() != '\n')
    return false;
  size_t start = title.size();
  bool first = true;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::string words[3];
    if (!SplitLine(line, words))
      return false;
    if (first) {
      if (words[0] != "first" || !ParseStep(words[1], note.firstStep) || !ParseHex(words[2], note.firstStepFile))
        return false;
      first = false;
      continue;
    }
    TFound step{};
    // The steps of the earlier series, the last first, none before the new first step.
    if (!ParseStep(words[0], step.step) || step.step < note.firstStep ||
        (!note.found.empty() && step.step >= note.found.back().step) || !ParseHex(words[1], step.stepFile) ||
        !ParseHex(words[2], step.sideFile))
      return false;
    note.found.push_back(step);
  }
  return !first;
}

void TEarlierSteps::FinishReplacement(const QString& projectName) {
  TNote note;
  if (!ReadNote(projectName, note))
    return;
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = note.firstStep;
  steps.found = std::move(note.found);
  QString failure;
  if (FileIdentity(steps.StepFile(steps.firstStep)) == note.firstStepFile)
    steps.Remove(failure);
  else
    unlink(Encoded(NoteName(projectName)).constData());
}

void TEarlierSteps::DropNote(const QString& projectName) {
  TNote note;
  if (ReadNote(projectName, note))
    unlink(Encoded(NoteName(projectName)).constData());
}
