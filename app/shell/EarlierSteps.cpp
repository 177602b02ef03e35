#include "shell/EarlierSteps.h"

#include "shell/OwnFiles.h"
#include "shell/Projectfile.h"
#include "shell/StepFiles.h"

#include "base/Utf8Text.h"
#include "data/Stream.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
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

// The note: a title line, the first step of the new series with the file
// that was written for it, then per earlier step its number and the
// identities of its step file and of its side file (0: none), the last step
// first.
constexpr std::string_view kNoteTitle = "Kestovar step series 1";
constexpr std::string_view kFirstWord = "first";
// A step number as the writer writes it: at most 10 digits.
constexpr int64_t kStepDigits = 10;
constexpr int64_t kIdentityDigits = 16;
// The largest note the writer writes: the title, the first step's line and
// MaxSteps lines of the earlier series, every number at its longest. The
// reader takes nothing larger.
constexpr int64_t kNoteLimit =
    static_cast<int64_t>(kNoteTitle.size()) + 1 + static_cast<int64_t>(kFirstWord.size()) + 1 + kStepDigits + 1 +
    kIdentityDigits + 1 +
    int64_t{TEarlierSteps::MaxSteps} * (kStepDigits + 1 + kIdentityDigits + 1 + kIdentityDigits + 1);

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// The note's text read in one pass, word by word, each word followed by its
// separator; nothing is copied.
class TNoteCursor {
public:
  explicit TNoteCursor(std::string_view text) : at(text.data()), end(text.data() + text.size()) {}

  bool AtEnd() const { return at == end; }
  bool Word(std::string_view word, char separator) {
    if (static_cast<size_t>(end - at) < word.size() || std::memcmp(at, word.data(), word.size()) != 0)
      return false;
    at += word.size();
    return Take(separator);
  }
  // 1 to 10 decimal digits, a number an int holds.
  bool Step(int& step, char separator) {
    int64_t number = 0;
    const char* start = at;
    while (at != end && at - start < kStepDigits && *at >= '0' && *at <= '9')
      number = number * 10 + (*at++ - '0');
    if (at == start || number > INT32_MAX)
      return false;
    step = static_cast<int>(number);
    return Take(separator);
  }
  // Exactly 16 hexadecimal digits.
  bool Identity(uint64_t& value, char separator) {
    if (end - at < kIdentityDigits)
      return false;
    value = 0;
    for (int i = 0; i < kIdentityDigits; ++i, ++at) {
      const int digit = HexDigit(*at);
      if (digit < 0)
        return false;
      value = value << 4 | static_cast<uint64_t>(digit);
    }
    return Take(separator);
  }

private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  }
  bool Take(char c) {
    if (at == end || *at != c)
      return false;
    ++at;
    return true;
  }

  const char* at;
  const char* end;
};

// An open descriptor, closed with its owner.
class TDescriptor {
public:
  explicit TDescriptor(int fd) : fd(fd) {}
  ~TDescriptor() {
    if (fd >= 0)
      close(fd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd; }

private:
  int fd;
};

// The note's text, when a regular file of this user that nobody else may
// write (OwnFile), no larger than the largest note, stands at path. Checked
// and read on one descriptor, opened without following a link and without
// waiting (a FIFO would hold the open for ever): nothing can be put in its
// place between the check and the read, and a larger file is refused by its
// size without a byte read.
bool ReadOwnNote(const QString& path, std::string& text) {
  const TDescriptor file(open(Encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !OwnFile(info, TOwnFileUse::Trust) ||
      info.st_size > kNoteLimit)
    return false;
  text.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = read(file.Get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

} // namespace

uint64_t TEarlierSteps::FileIdentity(const QString& path) {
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

QString TEarlierSteps::SideFile(int step) const { return StepSideFileName(project, step); }

TEarlierSteps TEarlierSteps::Find(const QString& projectName, int firstStep) {
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = firstStep;
  const std::vector<int> numbers = StepNumbersBeside(projectName, firstStep, true);
  // The last first.
  for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
    const int step = *number;
    // The identity first: a file that changes after it is never the one found.
    const uint64_t stepFile = FileIdentity(steps.StepFile(step));
    if (stepFile != 0 && HoldsStepOf(projectName, step))
      steps.found.push_back({step, stepFile, FileIdentity(steps.SideFile(step))});
  }
  return steps;
}

bool TEarlierSteps::Holds(int step) const {
  // The last step first.
  const auto at = std::lower_bound(found.begin(), found.end(), step,
                                   [](const TFound& each, int wanted) { return each.step > wanted; });
  return at != found.end() && at->step == step;
}

namespace {

// Whether a note could take its name at path, and how many steps it may
// name: false, failure naming the note, where it could not.
bool NotePlaceFree(const QString& path, size_t steps, QString& failure) {
  if (steps > static_cast<size_t>(TEarlierSteps::MaxSteps)) {
    failure = path + ": " +
              Text("шагов прежнего расчета больше %1, столько программа не заменяет").arg(TEarlierSteps::MaxSteps);
    return false;
  }
  // The note goes in place by a rename, which would take down whatever stands
  // at its name: only a note of this program's own may stand there.
  struct stat there {};
  if (lstat(Encoded(path).constData(), &there) == 0 && !OwnFile(there, TOwnFileUse::Replace)) {
    failure = path + ": " +
              (S_ISDIR(there.st_mode)   ? SystemReason(EISDIR)
               : S_ISREG(there.st_mode) ? Text("файл другого пользователя")
                                        : Text("это не обычный файл"));
    return false;
  }
  return true;
}

} // namespace

bool TEarlierSteps::Replaceable(QString& failure) const {
  failure.clear();
  if (!NotePlaceFree(NoteName(project), found.size(), failure))
    return false;
  const auto removable = [&failure](const QString& file) {
    const int refusal = RemovalRefusal(Encoded(file).constData());
    if (refusal != 0)
      failure = file + ": " + SystemReason(refusal);
    return refusal == 0;
  };
  for (const TFound& step : found)
    if ((step.sideFile != 0 && !removable(SideFile(step.step))) ||
        (step.stepFile != 0 && !removable(StepFile(step.step))))
      return false;
  return true;
}

bool TEarlierSteps::Announce(const QString& firstStepWritten, QString& failure) const {
  failure.clear();
  const QString path = NoteName(project);
  if (!NotePlaceFree(path, found.size(), failure))
    return false;
  const uint64_t written = FileIdentity(firstStepWritten);
  if (written == 0) {
    failure = firstStepWritten + ": " + SystemReason(errno);
    return false;
  }
  std::string note = std::string(kNoteTitle) + '\n' + std::string(kFirstWord) + ' ' + std::to_string(firstStep) + ' ' +
                     Hex(written) + '\n';
  for (const TFound& step : found)
    note += std::to_string(step.step) + ' ' + Hex(step.stepFile) + ' ' + Hex(step.sideFile) + '\n';
  try {
    // Its owner's alone, whatever the umask: a note that others may write
    // is never acted on.
    TSaveFileStream stream(Encoded(path).toStdString(), TSiblingTempFile::TAccess::OwnerOnly);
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

namespace {

// Removes the file at path while it is still the file of that identity; the
// first failure is kept in failure.
void RemoveIfStill(const QString& path, uint64_t identity, QString& failure) {
  if (TEarlierSteps::FileIdentity(path) != identity)
    return;
  if (unlink(Encoded(path).constData()) != 0 && errno != ENOENT && failure.isEmpty())
    failure = path + ": " + SystemReason(errno);
}

} // namespace

bool TEarlierSteps::Remove(QString& failure) const {
  failure.clear();
  // One look at the folder: a step none of whose files is there costs no
  // more, however many steps a note names.
  const std::vector<int> there = StepNumbersBeside(project, firstStep, true);
  for (const TFound& step : found) {
    if (!std::binary_search(there.begin(), there.end(), step.step))
      continue;
    const QString stepFile = StepFile(step.step);
    const QString sideFile = SideFile(step.step);
    const bool stepThere = step.stepFile != 0 && FileIdentity(stepFile) == step.stepFile;
    const bool sideThere = step.sideFile != 0 && FileIdentity(sideFile) == step.sideFile;
    // Gone already, or files of the new run in their place.
    if (!stepThere && !sideThere)
      continue;
    // Only files beside a step of this very project go, whatever the
    // identities say: another project merely named like a step ("run_0900.vzt"
    // storing its own counter) and its lattice stay.
    if (!HoldsStepOf(project, step.step))
      continue;
    // The lattice first: a failure or a kill between the two leaves the step
    // file, which is still the project's step and goes at the next try.
    if (sideThere)
      RemoveIfStill(sideFile, step.sideFile, failure);
    if (stepThere)
      RemoveIfStill(stepFile, step.stepFile, failure);
  }
  if (!failure.isEmpty())
    return false;
  FlushFolder(QFileInfo(project).path());
  unlink(Encoded(NoteName(project)).constData());
  return true;
}

bool TEarlierSteps::ReadNote(const QString& projectName, TNote& note) {
  std::string text;
  if (!ReadOwnNote(NoteName(projectName), text))
    return false;
  TNoteCursor cursor(text);
  if (!cursor.Word(kNoteTitle, '\n') || !cursor.Word(kFirstWord, ' ') || !cursor.Step(note.firstStep, ' ') ||
      !cursor.Identity(note.firstStepFile, '\n'))
    return false;
  // Room for as many steps as the text can hold at the shortest line, so
  // that the list is not copied as it grows.
  constexpr size_t kShortestLine = 1 + 1 + kIdentityDigits + 1 + kIdentityDigits + 1;
  note.found.reserve(std::min(static_cast<size_t>(MaxSteps), text.size() / kShortestLine));
  while (!cursor.AtEnd()) {
    TFound step{};
    if (note.found.size() >= static_cast<size_t>(MaxSteps) || !cursor.Step(step.step, ' ') ||
        !cursor.Identity(step.stepFile, ' ') || !cursor.Identity(step.sideFile, '\n'))
      return false;
    // The steps of the earlier series, the last first, none before the new first step.
    if (step.step < note.firstStep || (!note.found.empty() && step.step >= note.found.back().step))
      return false;
    note.found.push_back(step);
  }
  return true;
}

void TEarlierSteps::FinishReplacement(const QString& projectName) {
  TNote note;
  if (!ReadNote(projectName, note))
    return;
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = note.firstStep;
  steps.found = std::move(note.found);
  // The replacement began only when the very file the note names stands at
  // the first step's name; no file there (identity 0) is no beginning.
  const uint64_t firstStepFile = FileIdentity(steps.StepFile(steps.firstStep));
  QString failure;
  if (firstStepFile != 0 && firstStepFile == note.firstStepFile)
    steps.Remove(failure);
  else
    unlink(Encoded(NoteName(projectName)).constData());
}

void TEarlierSteps::DropNote(const QString& projectName) {
  TNote note;
  if (ReadNote(projectName, note))
    unlink(Encoded(NoteName(projectName)).constData());
}
