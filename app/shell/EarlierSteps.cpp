#include "shell/EarlierSteps.h"

#include "shell/OwnFiles.h"
#include "shell/Projectfile.h"
#include "shell/StepFiles.h"

#include "base/Utf8Text.h"
#include "data/Stream.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <QCryptographicHash>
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
#include <utility>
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
// that was written for it (its identity, size and content; 0 and zeros: none
// yet), the mark of the hidden names the earlier files are moved aside to,
// then per earlier step its number and the identity and size of its step
// file and of its side file (identity 0: none), the last step first. Sizes
// are written as 16 hexadecimal digits, the content as its SHA-256.
constexpr std::string_view kNoteTitle = "Kestovar step series 3";
// The titles of the notes of earlier builds: the second names no sizes and no
// content, the first no mark either (its files were removed at their own
// names).
constexpr std::string_view kNoteTitleWithoutSizes = "Kestovar step series 2";
constexpr std::string_view kNoteTitleWithoutMark = "Kestovar step series 1";
constexpr std::string_view kFirstWord = "first";
constexpr std::string_view kAsideWord = "aside";
// A step number as the writer writes it: at most 10 digits.
constexpr int64_t kStepDigits = 10;
constexpr int64_t kIdentityDigits = 16;
constexpr int64_t kContentDigits = 64;
// The largest note the writer writes: the title, the first step's line, the
// mark's line and MaxSteps lines of the earlier series, every number at its
// longest. The reader takes nothing larger, of any format.
constexpr int64_t kNoteLimit = static_cast<int64_t>(kNoteTitle.size()) + 1 + static_cast<int64_t>(kFirstWord.size()) +
                               1 + kStepDigits + 1 + 2 * (kIdentityDigits + 1) + kContentDigits + 1 +
                               static_cast<int64_t>(kAsideWord.size()) + 1 + TEarlierSteps::MarkLength + 1 +
                               int64_t{TEarlierSteps::MaxSteps} * (kStepDigits + 1 + 4 * (kIdentityDigits + 1));
static_assert(kNoteTitleWithoutSizes.size() == kNoteTitle.size() && kNoteTitleWithoutMark.size() == kNoteTitle.size(),
              "a note of any format is bounded alike");

bool MarkCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// A size as the note keeps it; none is written as 0.
std::string HexSize(int64_t size) { return Hex(static_cast<uint64_t>(std::max<int64_t>(size, 0))); }

// A content as the note keeps it: its SHA-256, or zeros for none.
std::string HexContent(const QByteArray& content) {
  return content.isEmpty() ? std::string(kContentDigits, '0') : content.toHex().toStdString();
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
  // Exactly MarkLength letters or digits.
  bool Mark(QString& mark, char separator) {
    if (end - at < TEarlierSteps::MarkLength || !std::all_of(at, at + TEarlierSteps::MarkLength, MarkCharacter))
      return false;
    mark = QString::fromLatin1(at, TEarlierSteps::MarkLength);
    at += TEarlierSteps::MarkLength;
    return Take(separator);
  }
  // A size of 16 hexadecimal digits, one an int64_t holds.
  bool Size(int64_t& size, char separator) {
    uint64_t value = 0;
    if (!Identity(value, separator) || value > static_cast<uint64_t>(INT64_MAX))
      return false;
    size = static_cast<int64_t>(value);
    return true;
  }
  // A SHA-256 of 64 hexadecimal digits; all zeros: none (empty).
  bool Content(QByteArray& content, char separator) {
    if (end - at < kContentDigits || !std::all_of(at, at + kContentDigits, [](char c) { return HexDigit(c) >= 0; }))
      return false;
    content = QByteArray::fromHex(QByteArray(at, kContentDigits));
    if (std::all_of(content.begin(), content.end(), [](char byte) { return byte == 0; }))
      content.clear();
    at += kContentDigits;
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

// The SHA-256 of the regular file of that size at path, read on one
// descriptor opened without following a link and without waiting (a FIFO
// would hold the open for ever); empty where no such file can be read whole.
QByteArray ContentOf(const QString& path, int64_t size) {
  const TDescriptor file(open(Encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size)
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  char buffer[1 << 16];
  int64_t done = 0;
  while (done < size) {
    const ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return {};
    hash.addData(QByteArrayView(buffer, got));
    done += got;
  }
  return hash.result();
}

// Whether two names stand for one regular file (a link is not followed).
bool SameFile(const QString& a, const QString& b) {
  struct stat first {};
  struct stat second {};
  return lstat(Encoded(a).constData(), &first) == 0 && lstat(Encoded(b).constData(), &second) == 0 &&
         S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// What kind of obstacle a failure with the system's error stands for: a full
// medium is one whatever failed on it.
TEarlierSteps::TObstacle ObstacleOf(int error, TEarlierSteps::TObstacle otherwise) {
  return error == ENOSPC || error == EDQUOT ? TEarlierSteps::TObstacle::Full : otherwise;
}

} // namespace

uint64_t TEarlierSteps::FileIdentity(const QString& path, int64_t* size) {
  struct stat info {};
  if (size)
    *size = -1;
  if (lstat(Encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return 0;
  if (size)
    *size = static_cast<int64_t>(info.st_size);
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
  // Whether it names sizes and the new first step's content (a note of the
  // earlier formats names neither).
  bool withSizes = false;
  int firstStep = 0;
  TFile firstStepFile;
  // The new first step's SHA-256; empty where none can tell it in a copy.
  QByteArray firstStepContent;
  QString mark;
  std::vector<TFound> found;
};

QString TEarlierSteps::NoteName(const QString& projectName) {
  const QFileInfo project(projectName);
  return QDir(project.path()).filePath("." + project.fileName() + ".steps");
}

QString TEarlierSteps::AsideName(const QString& path, const QString& mark) {
  const int name = path.lastIndexOf('/') + 1;
  return path.left(name) + "." + path.mid(name) + "." + mark;
}

QString TEarlierSteps::StepFile(int step) const { return StepFileName(project, step); }

QString TEarlierSteps::SideFile(int step) const { return StepSideFileName(project, step); }

std::set<QString> TEarlierSteps::AsideNamesThere() const {
  std::set<QString> names;
  if (mark.isEmpty())
    return names;
  const QString ending = "." + mark;
  for (const QString& name :
       QFileInfo(project).dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (name.startsWith('.') && name.endsWith(ending))
      names.insert(name);
  return names;
}

TEarlierSteps TEarlierSteps::Find(const QString& projectName, int firstStep) {
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = firstStep;
  const std::vector<int> numbers = StepNumbersBeside(projectName, firstStep, true);
  // The last first.
  for (auto number = numbers.rbegin(); number != numbers.rend(); ++number) {
    const int step = *number;
    // The identity first: a file that changes after it is never the one found.
    TFound each{step, {}, {}};
    each.stepFile.identity = FileIdentity(steps.StepFile(step), &each.stepFile.size);
    if (each.stepFile.identity != 0 && HoldsStepOf(projectName, step)) {
      each.sideFile.identity = FileIdentity(steps.SideFile(step), &each.sideFile.size);
      steps.found.push_back(each);
    }
  }
  // A mark none of whose hidden names stands in the folder now; each name is
  // taken only while still free all the same.
  if (!steps.found.empty())
    for (int attempt = 0; attempt < 16; ++attempt) {
      steps.mark = QString::fromStdString(UniqueSuffix());
      if (steps.AsideNamesThere().empty())
        break;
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

// Enough names of the files aside for the reader to find them; the rest are
// counted.
constexpr int kFilesAsideShown = 3;

// Why what stands at the note's name (found by lstat as there) is no note
// the program acts on.
QString NotANote(const struct stat& there) {
  if (S_ISDIR(there.st_mode))
    return SystemReason(EISDIR);
  if (!S_ISREG(there.st_mode))
    return Text("это не обычный файл");
  if (!OwnFile(there, TOwnFileUse::Replace))
    return Text("файл другого пользователя");
  if (!OwnFile(there, TOwnFileUse::Trust))
    return Text("запись о замене шагов, в которую могут писать и другие пользователи: программа ей не следует");
  return Text("программа не может прочесть его как запись о замене шагов");
}

// The files that a replacement of the project's steps may have set aside in
// its folder: the hidden names of its step files with a mark
// (".run_0003.vzt.Ab12Cd"), whatever note names them.
QStringList FilesAsideOf(const QString& projectName) {
  const QDir folder = QFileInfo(projectName).dir();
  constexpr int mark = TEarlierSteps::MarkLength;
  QStringList files;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    const int dot = name.size() - mark - 1;
    const QByteArray ending = name.mid(dot + 1).toLatin1();
    if (dot > 1 && name.startsWith('.') && name[dot] == '.' && ending.size() == mark &&
        std::all_of(ending.begin(), ending.end(), MarkCharacter) && IsStepFileOf(name.mid(1, dot - 1), projectName))
      files << folder.filePath(name);
  }
  return files;
}

bool Move(const QString& from, const QString& to) {
  return MoveToFreeName(Encoded(from).toStdString(), Encoded(to).toStdString());
}

// What a file that could not go back from its hidden name is told by, with
// the system's reason.
QString NotBack(const QString& file, const QString& hidden) {
  const QString reason = SystemReason(errno);
  return hidden + ": " + Text("не возвращен под имя") + " \"" + QFileInfo(file).fileName() + "\" (" + reason + ")";
}

void AddLine(QString& text, const QString& line) { text += (text.isEmpty() ? QString() : QString("\n")) + line; }

// Why a file at a hidden name of the series in a copy of the folder is not
// taken for the file moved aside there (a copy cut short).
QString NotTheFileFound() { return Text("не тот файл, что был отложен"); }

// Whether what stands at path (a link is not followed) keeps the file aside
// at hidden from its name and is not a regular file with its very bytes:
// the file aside is then the folder's only copy of them.
bool OtherBytesAt(const QString& path, const QString& hidden) {
  struct stat there {};
  struct stat aside {};
  if (lstat(Encoded(path).constData(), &there) != 0)
    return false;
  if (lstat(Encoded(hidden).constData(), &aside) != 0 || !S_ISREG(there.st_mode) || !S_ISREG(aside.st_mode) ||
      there.st_size != aside.st_size)
    return true;
  const QByteArray kept = ContentOf(hidden, aside.st_size);
  return kept.isEmpty() || ContentOf(path, there.st_size) != kept;
}

// How many files aside, each with the file in its way, a message names; the
// rest are counted.
constexpr size_t kInTheWayShown = 10;

// What the student is told of files aside that are the only copies of their
// steps, each with the file that stands at its name: no open puts them back
// or removes them while those files stand there.
QString OnlyCopiesAside(const QString& projectName, const std::vector<std::pair<QString, QString>>& inTheWay) {
  QString text = Text("Рядом с проектом") + " \"" + projectName + "\" " +
                 Text("отложены файлы шагов прежнего расчета, которые нельзя вернуть под их имена: там стоят другие "
                      "файлы. Отложенные файлы - единственные копии этих шагов, программа их не удаляет") +
                 (inTheWay.size() > kInTheWayShown ? " " + Text("(всего %1)").arg(inTheWay.size()) : QString()) + ":";
  for (size_t i = 0; i < std::min(inTheWay.size(), kInTheWayShown); ++i)
    text += "\n" + inTheWay[i].first + ": " + Text("его имя занимает") + " " + inTheWay[i].second;
  if (inTheWay.size() > kInTheWayShown)
    text += "\n...";
  return text + "\n" +
         Text("Перенесите файлы, которые занимают эти имена, в другую папку и откройте проект снова: программа "
              "вернет отложенные файлы под их имена или, если их шаги уже заменены шагами нового расчета, удалит "
              "их. Отложенный шаг, который не нужен, удалите сами.");
}

// Whether the file at path stores the step counter of step `step`, as the
// write of that step leaves it.
bool StoresStep(const QString& path, int step) {
  const std::optional<int32_t> counter = ReadStoredStepCounter(Encoded(path).toStdString());
  return counter && *counter == int64_t{step} + 1;
}

} // namespace

bool TEarlierSteps::NotePlaceFree(const QString& projectName, size_t steps, QString& failure) {
  const QString path = NoteName(projectName);
  if (steps > static_cast<size_t>(MaxSteps)) {
    failure = path + ": " + Text("шагов прежнего расчета больше %1, столько программа не заменяет").arg(MaxSteps);
    return false;
  }
  // The note goes in place by a rename, which would take down whatever
  // stands at its name: only a note this program acts on may stand there,
  // and it is settled first. A note it does not act on (another user's, one
  // that others may write, one it cannot read) may be the only record of
  // files aside: it stays, and the files it may name are named.
  struct stat there {};
  TNote note;
  if (lstat(Encoded(path).constData(), &there) != 0 ||
      (OwnFile(there, TOwnFileUse::Replace) && ReadNote(projectName, note)))
    return true;
  failure = path + ": " + NotANote(there);
  const QStringList aside = FilesAsideOf(projectName);
  if (aside.isEmpty())
    return false;
  failure += "\n" + Text("Рядом с проектом отложены файлы шагов прежнего расчета") +
             (aside.size() > kFilesAsideShown ? " " + Text("(всего %1)").arg(aside.size()) : QString()) + ":\n" +
             aside.mid(0, kFilesAsideShown).join('\n') + (aside.size() > kFilesAsideShown ? "\n..." : "");
  if (OwnFile(there, TOwnFileUse::Replace) && !OwnFile(there, TOwnFileUse::Trust))
    failure += "\n" + Text("Если эту запись оставила программа, запретите другим писать в нее") + " (chmod go-w \"" +
               path + "\") " + Text("и откройте проект снова: программа вернет эти файлы или завершит их замену.");
  return false;
}

bool TEarlierSteps::AsideUnderANoteNotActedOn(const QString& projectName, QString& failure) {
  QString why;
  if (NotePlaceFree(projectName, 0, why) || FilesAsideOf(projectName).isEmpty())
    return false;
  failure = why;
  return true;
}

bool TEarlierSteps::IsTheFile(const QString& path, const TFile& file) const {
  if (file.identity == 0)
    return false;
  if (!elsewhere)
    return FileIdentity(path) == file.identity;
  int64_t size = -1;
  return FileIdentity(path, &size) != 0 && size == file.size;
}

bool TEarlierSteps::PutBack(const QString& file, const QString& hidden, const TFile& found, QString& failure) const {
  if (!IsTheFile(hidden, found)) {
    // In a copy, a file at the hidden name that cannot be told for the one
    // found stays aside, and the note that names it with it.
    if (!elsewhere || found.identity == 0 || FileIdentity(hidden) == 0)
      return true;
    AddLine(failure, hidden + ": " + Text("не возвращен под имя") + " \"" + QFileInfo(file).fileName() + "\" (" +
                         NotTheFileFound() + ")");
    return false;
  }
  if (SameFile(file, hidden)) {
    unlink(Encoded(hidden).constData());
    return true;
  }
  if (Move(hidden, file))
    return true;
  AddLine(failure, NotBack(file, hidden));
  return false;
}

bool TEarlierSteps::Replaceable(QString& failure, TObstacle& obstacle) const {
  failure.clear();
  obstacle = TObstacle::Movable;
  if (!NotePlaceFree(project, found.size(), failure))
    return false;
  // The permissions first: their refusal is told with nothing touched. No
  // move by hand gets past them either.
  const auto removable = [&](const QString& file) {
    const int refusal = RemovalRefusal(Encoded(file).constData());
    if (refusal != 0) {
      failure = file + ": " + SystemReason(refusal);
      obstacle = ObstacleOf(refusal, TObstacle::Kept);
    }
    return refusal == 0;
  };
  for (const TFound& step : found)
    if ((step.sideFile.identity != 0 && !removable(SideFile(step.step))) ||
        (step.stepFile.identity != 0 && !removable(StepFile(step.step))))
      return false;
  if (found.empty())
    return true;
  // No file is written for the first step yet: a kill from here on leaves a
  // note whose first step is not in place, and the next open puts back what
  // is aside.
  if (!WriteNote({}, failure, obstacle))
    return false;
  bool whole = true;
  const bool movable = MoveAside(true, failure, whole, obstacle);
  if (whole) {
    FlushFolder(QFileInfo(project).path());
    DropOwnNote();
  }
  return movable;
}

bool TEarlierSteps::WriteNote(const QString& firstStepWritten, QString& failure, TObstacle& obstacle) const {
  const QString path = NoteName(project);
  obstacle = TObstacle::Movable;
  // A replacement begun earlier and left unsettled (a file that could not go
  // then) is known only to its note: the note of this one must not take its
  // place.
  QString pending;
  if (!Settle(project, pending)) {
    failure = path + ": " + Text("замена шагов прежнего расчета, начатая раньше, не завершена:") + "\n" + pending;
    return false;
  }
  if (!NotePlaceFree(project, found.size(), failure))
    return false;
  TFile first;
  QByteArray content;
  if (!firstStepWritten.isEmpty()) {
    first.identity = FileIdentity(firstStepWritten, &first.size);
    // Kept also where the earlier step at its name has the very same bytes
    // (a project run again unchanged): that step is the first to go aside,
    // so its name holds those bytes again only once the new one is there.
    content = ContentOf(firstStepWritten, first.size);
  }
  return StoreNote(first, content, failure, obstacle);
}

bool TEarlierSteps::StoreNote(const TFile& first, const QByteArray& content, QString& failure,
                              TObstacle& obstacle) const {
  const QString path = NoteName(project);
  std::string note = std::string(kNoteTitle) + '\n' + std::string(kFirstWord) + ' ' + std::to_string(firstStep) + ' ' +
                     Hex(first.identity) + ' ' + HexSize(first.size) + ' ' + HexContent(content) + '\n' +
                     std::string(kAsideWord) + ' ' + mark.toStdString() + '\n';
  for (const TFound& step : found)
    note += std::to_string(step.step) + ' ' + Hex(step.stepFile.identity) + ' ' + HexSize(step.stepFile.size) + ' ' +
            Hex(step.sideFile.identity) + ' ' + HexSize(step.sideFile.size) + '\n';
  try {
    // Its owner's alone, whatever the umask: a note that others may write
    // is never acted on.
    TSaveFileStream stream(Encoded(path).toStdString(), TSiblingTempFile::TAccess::OwnerOnly);
    stream.Write(note.data(), note.size());
    if (stream.Commit())
      return true;
    const int error = errno;
    failure = path + ": " + SystemReason(error);
    obstacle = ObstacleOf(error, TObstacle::Movable);
  } catch (const EStreamError& e) {
    const int error = errno;
    failure = path + ": " + QString::fromStdString(e.what());
    obstacle = ObstacleOf(error, TObstacle::Movable);
  }
  return false;
}

bool TEarlierSteps::MoveAside(bool andBack, QString& failure, bool& earlierWhole, TObstacle& obstacle) const {
  earlierWhole = true;
  struct TMoved {
    QString file;
    QString hidden;
    TFile found;
  };
  std::vector<TMoved> moved;
  const auto aside = [&](const QString& file, const TFile& found) {
    // A file that is no longer the one found is not the series': it stays.
    if (found.identity == 0 || FileIdentity(file) != found.identity)
      return true;
    const QString hidden = AsideName(file, mark);
    if (!Move(file, hidden)) {
      const int error = errno;
      failure = file + ": " + SystemReason(error);
      obstacle = ObstacleOf(error, TObstacle::Kept);
      return false;
    }
    // Another file put at the name between the look and the move is not the
    // one found either: it goes straight back.
    if (FileIdentity(hidden) != found.identity) {
      if (Move(hidden, file))
        return true;
      failure = NotBack(file, hidden);
      obstacle = TObstacle::Movable;
      earlierWhole = false;
      return false;
    }
    if (!andBack) {
      moved.push_back({file, hidden, found});
      return true;
    }
    QString notBack;
    if (PutBack(file, hidden, found, notBack))
      return true;
    failure = notBack;
    obstacle = TObstacle::Kept;
    earlierWhole = false;
    return false;
  };
  // The earlier step at the new first step's name goes first, its lattice
  // with it: until the new step is in place, that name is then free, so the
  // new step's content there tells a copy of the folder that the replacement
  // began even where the earlier step had the same bytes. The others go the
  // last step first.
  const TFound* first = !found.empty() && found.back().step == firstStep ? &found.back() : nullptr;
  bool refused =
      first && (!aside(StepFile(firstStep), first->stepFile) || !aside(SideFile(firstStep), first->sideFile));
  for (auto step = found.begin(); step != found.end() && !refused; ++step)
    refused = &*step != first &&
              (!aside(SideFile(step->step), step->sideFile) || !aside(StepFile(step->step), step->stepFile));
  if (!refused)
    return true;
  // Those moved go back, the last first, whatever else fails.
  for (auto each = moved.rbegin(); each != moved.rend(); ++each)
    if (!PutBack(each->file, each->hidden, each->found, failure))
      earlierWhole = false;
  return false;
}

TEarlierSteps::TAnnounced TEarlierSteps::Announce(const QString& firstStepWritten, QString& failure, bool& earlierWhole,
                                                  TObstacle& obstacle) const {
  failure.clear();
  earlierWhole = true;
  obstacle = TObstacle::Movable;
  if (FileIdentity(firstStepWritten) == 0) {
    const int error = errno;
    failure = firstStepWritten + ": " + SystemReason(error);
    obstacle = ObstacleOf(error, TObstacle::Movable);
    return TAnnounced::NoteNotWritten;
  }
  if (!WriteNote(firstStepWritten, failure, obstacle))
    return TAnnounced::NoteNotWritten;
  if (MoveAside(false, failure, earlierWhole, obstacle))
    return TAnnounced::Done;
  // Nothing of the replacement is left to settle once all went back.
  if (earlierWhole) {
    FlushFolder(QFileInfo(project).path());
    DropOwnNote();
  }
  return TAnnounced::Refused;
}

bool TEarlierSteps::MoveBack(QString& failure, TFilesInTheWay* inTheWay) const {
  const std::set<QString> aside = AsideNamesThere();
  const auto back = [&](const QString& file, const TFile& found) {
    const QString hidden = AsideName(file, mark);
    if (aside.count(QFileInfo(hidden).fileName()) == 0)
      return true;
    // What stands at the name is read once, whole: a step file may be large.
    struct stat there {};
    const bool taken = lstat(Encoded(file).constData(), &there) == 0;
    const bool otherBytes = taken && OtherBytesAt(file, hidden);
    // Its very bytes at its name already (a copy put back by hand, an older
    // series of the same bytes the folder was copied over): the file aside
    // is no step's only copy, and it goes.
    if (taken && !otherBytes && IsTheFile(hidden, found) && unlink(Encoded(hidden).constData()) == 0)
      return true;
    if (PutBack(file, hidden, found, failure))
      return true;
    if (inTheWay && otherBytes)
      inTheWay->emplace_back(hidden, file);
    return false;
  };
  bool whole = true;
  for (const TFound& step : found) {
    whole = back(SideFile(step.step), step.sideFile) && whole;
    whole = back(StepFile(step.step), step.stepFile) && whole;
  }
  return whole;
}

void TEarlierSteps::Withdraw() const {
  // A first step that stayed in place all the same (the file it replaced
  // could not go back) began the replacement: it is finished, not undone,
  // by the next open or the next first step.
  TNote note;
  if (ReadNote(project, note) && note.mark == mark && note.firstStepFile.identity != 0 &&
      FileIdentity(StepFile(firstStep)) == note.firstStepFile.identity)
    return;
  // No more than what this replacement moved: a note of another stays.
  QString failure;
  if (!MoveBack(failure))
    return;
  FlushFolder(QFileInfo(project).path());
  DropOwnNote();
}

void TEarlierSteps::DropOwnNote() const {
  TNote note;
  if (ReadNote(project, note) && note.mark == mark)
    unlink(Encoded(NoteName(project)).constData());
}

void TEarlierSteps::RemoveIfStill(const QString& path, const TFile& found, QString& failure) const {
  if (!IsTheFile(path, found))
    return;
  if (unlink(Encoded(path).constData()) != 0 && errno != ENOENT && failure.isEmpty())
    failure = path + ": " + SystemReason(errno);
}

bool TEarlierSteps::Remove(QString& failure) const {
  failure.clear();
  // One look at the folder for the names of the steps and one for the hidden
  // names: a step none of whose files is there costs no more, however many
  // steps a note names. In a copy of the folder a file is known by its size
  // alone: only the hidden names, which this replacement alone took, are
  // looked at there, never a step's own name, which the new run's steps may
  // hold.
  const std::vector<int> there = elsewhere ? std::vector<int>() : StepNumbersBeside(project, firstStep, true);
  const std::set<QString> aside = AsideNamesThere();
  for (const TFound& step : found) {
    // Where the step's files may stand: aside, and at their names (in a note
    // of the earlier format, or where a move was cut short).
    const bool atTheirNames = std::binary_search(there.begin(), there.end(), step.step);
    const auto namesOf = [&](const QString& file) {
      QStringList names;
      if (atTheirNames)
        names << file;
      const QString hidden = AsideName(file, mark);
      if (aside.count(QFileInfo(hidden).fileName()) != 0)
        names << hidden;
      return names;
    };
    const QStringList stepNames = namesOf(StepFile(step.step));
    const QStringList sideNames = namesOf(SideFile(step.step));
    // Only files beside a step of this very project go, whatever the
    // identities say: another project merely named like a step ("run_0900.vzt"
    // storing its own counter) and its lattice stay. Gone already, or files
    // of the new run in its place: nothing of the step goes.
    const auto isTheStep = [&](const QString& name) {
      return IsTheFile(name, step.stepFile) && StoresStep(name, step.step);
    };
    // In a copy taken while the removal went on, a lattice aside may outlast
    // its step file, gone from its hidden name before the copy came to it:
    // there the hidden name, which this replacement alone took, and the size
    // tell it.
    const bool stepGoneInACopy = elsewhere && stepNames.isEmpty();
    if (step.stepFile.identity == 0 ||
        (!stepGoneInACopy && std::none_of(stepNames.begin(), stepNames.end(), isTheStep)))
      continue;
    // The lattice first: a failure or a kill between the two leaves the step
    // file, which is still the project's step and goes at the next try.
    if (step.sideFile.identity != 0)
      for (const QString& name : sideNames)
        RemoveIfStill(name, step.sideFile, failure);
    for (const QString& name : stepNames)
      RemoveIfStill(name, step.stepFile, failure);
  }
  // In a copy, a file at a hidden name that could not be told for the one
  // found is left, and the note that names it with it.
  if (elsewhere && failure.isEmpty())
    for (const TFound& step : found)
      for (const auto& [file, each] :
           {std::pair(StepFile(step.step), step.stepFile), std::pair(SideFile(step.step), step.sideFile)}) {
        const QString hidden = AsideName(file, mark);
        if (each.identity != 0 && aside.count(QFileInfo(hidden).fileName()) != 0 && FileIdentity(hidden) != 0)
          AddLine(failure, hidden + ": " + Text("не удален") + " (" + NotTheFileFound() + ")");
      }
  if (!failure.isEmpty())
    return false;
  FlushFolder(QFileInfo(project).path());
  DropOwnNote();
  return true;
}

bool TEarlierSteps::AnyFileAsFound() const {
  const std::vector<int> there = StepNumbersBeside(project, firstStep, true);
  const std::set<QString> aside = AsideNamesThere();
  const auto asFound = [&](const QString& file, const TFile& found, bool atItsName) {
    if (found.identity == 0)
      return false;
    if (atItsName && FileIdentity(file) == found.identity)
      return true;
    const QString hidden = AsideName(file, mark);
    return aside.count(QFileInfo(hidden).fileName()) != 0 && FileIdentity(hidden) == found.identity;
  };
  for (const TFound& step : found) {
    const bool atTheirNames = std::binary_search(there.begin(), there.end(), step.step);
    if (asFound(StepFile(step.step), step.stepFile, atTheirNames) ||
        asFound(SideFile(step.step), step.sideFile, atTheirNames))
      return true;
  }
  return false;
}

bool TEarlierSteps::ReadNote(const QString& projectName, TNote& note) {
  std::string text;
  if (!ReadOwnNote(NoteName(projectName), text))
    return false;
  TNoteCursor cursor(text);
  note.withSizes = cursor.Word(kNoteTitle, '\n');
  const bool withMark = note.withSizes || cursor.Word(kNoteTitleWithoutSizes, '\n');
  if ((!withMark && !cursor.Word(kNoteTitleWithoutMark, '\n')) || !cursor.Word(kFirstWord, ' ') ||
      !cursor.Step(note.firstStep, ' ') || !cursor.Identity(note.firstStepFile.identity, note.withSizes ? ' ' : '\n'))
    return false;
  if (note.withSizes && (!cursor.Size(note.firstStepFile.size, ' ') || !cursor.Content(note.firstStepContent, '\n')))
    return false;
  if (withMark && (!cursor.Word(kAsideWord, ' ') || !cursor.Mark(note.mark, '\n')))
    return false;
  // Room for as many steps as the text can hold at the shortest line, so
  // that the list is not copied as it grows.
  const size_t shortestLine = 1 + (note.withSizes ? 4 : 2) * (kIdentityDigits + 1);
  note.found.reserve(std::min(static_cast<size_t>(MaxSteps), text.size() / shortestLine));
  // A file's identity, and with sizes its size, each followed by separator.
  const auto file = [&](TFile& each, char separator) {
    if (!note.withSizes)
      return cursor.Identity(each.identity, separator);
    return cursor.Identity(each.identity, ' ') && cursor.Size(each.size, separator);
  };
  while (!cursor.AtEnd()) {
    TFound step{};
    if (note.found.size() >= static_cast<size_t>(MaxSteps) || !cursor.Step(step.step, ' ') ||
        !file(step.stepFile, ' ') || !file(step.sideFile, '\n'))
      return false;
    // The steps of the earlier series, the last first, none before the new first step.
    if (step.step < note.firstStep || (!note.found.empty() && step.step >= note.found.back().step))
      return false;
    note.found.push_back(step);
  }
  return true;
}

bool TEarlierSteps::LaterStepNamesTaken() const {
  const std::vector<int> there = StepNumbersBeside(project, firstStep, true);
  return std::any_of(found.begin(), found.end(), [&](const TFound& step) {
    return step.step != firstStep && std::binary_search(there.begin(), there.end(), step.step);
  });
}

bool TEarlierSteps::Settle(const QString& projectName, QString& failure, TFilesInTheWay* inTheWay) {
  TNote note;
  if (!ReadNote(projectName, note))
    return true;
  TEarlierSteps steps;
  steps.project = projectName;
  steps.firstStep = note.firstStep;
  steps.mark = note.mark;
  steps.found = std::move(note.found);
  // The replacement began only when the very file the note names stands at
  // the first step's name; no file there (identity 0) is no beginning.
  const QString firstStepName = steps.StepFile(steps.firstStep);
  const uint64_t firstStepFile = FileIdentity(firstStepName);
  if (firstStepFile != 0 && firstStepFile == note.firstStepFile.identity)
    return steps.Remove(failure);
  // A copy of the folder, or its medium mounted again, holds none of the
  // files as they were found: there they are known by what a copy keeps, and
  // the replacement began where the new first step's content stands at its
  // name. Every earlier file went aside before the new first step went in
  // place, and the new run writes its next step only after their removal:
  // until then nothing stands at the names of the earlier steps after the
  // first. Something there (the earlier series, put back by an open that
  // could not put back all of it, where the new first step has the very
  // bytes of the earlier one; an older series the folder was copied over;
  // the new run's steps beside a file the removal could not take) says that
  // the files aside may be the only copies of their steps: they go back
  // where their names are free, and none goes. So each open decides on what
  // the folder holds then, whatever an open before it left. Where the
  // content at the first step's name may be the earlier first step's, it
  // does not tell that the new step is there (FirstStepsFilesAsideSettled).
  if (note.withSizes && !steps.AnyFileAsFound()) {
    steps.elsewhere = true;
    if (steps.NewFirstStepInACopy(note) && !steps.LaterStepNamesTaken()) {
      if (steps.FirstStepMayBeTheEarlierOne(note) && !steps.FirstStepsFilesAsideSettled(failure, inTheWay))
        return false;
      return steps.Remove(failure);
    }
  }
  if (!steps.MoveBack(failure, inTheWay)) {
    steps.Withdrawn(note);
    return false;
  }
  FlushFolder(QFileInfo(projectName).path());
  steps.DropOwnNote();
  return true;
}

void TEarlierSteps::Withdrawn(const TNote& note) const {
  // A note of the earlier formats is never read as a copy's: it tells no
  // new first step by its content.
  if (!note.withSizes || note.firstStepFile.identity == 0)
    return;
  // Files aside stayed, most often for files at their names: once the
  // student moves those away, as told, the folder may look just like one
  // where the new first step went in place (a project run again unchanged,
  // whose first step has the earlier one's bytes, the later names free), and
  // an open would take the files aside for replaced. The note then names no
  // new first step, so that every later open only puts back. Where it cannot
  // be written, it stays as it was.
  QString failure;
  TObstacle obstacle = TObstacle::Movable;
  (void)StoreNote({}, {}, failure, obstacle);
}

bool TEarlierSteps::NewFirstStepInACopy(const TNote& note) const {
  if (note.firstStepFile.identity == 0)
    return false;
  const QString name = StepFile(firstStep);
  const QByteArray there = ContentOf(name, note.firstStepFile.size);
  if (there.isEmpty())
    return false;
  if (!note.firstStepContent.isEmpty())
    return there == note.firstStepContent;
  // The build before kept no content for a new first step with the bytes of
  // the earlier step at its name, and moved that step aside last: the file
  // at the name is the new one where the earlier one is aside, the moves
  // done.
  if (found.empty() || found.back().step != firstStep)
    return false;
  const QString hidden = AsideName(name, mark);
  return IsTheFile(hidden, found.back().stepFile) && ContentOf(hidden, found.back().stepFile.size) == there;
}

bool TEarlierSteps::FirstStepMayBeTheEarlierOne(const TNote& note) const {
  if (found.empty() || found.back().step != firstStep || found.back().stepFile.size != note.firstStepFile.size)
    return false;
  // Aside no more: an open put it back, or the removal took it.
  const QString name = StepFile(firstStep);
  const QString hidden = AsideName(name, mark);
  if (FileIdentity(hidden) == 0)
    return true;
  const QByteArray aside = ContentOf(hidden, found.back().stepFile.size);
  return aside.isEmpty() || aside == ContentOf(name, note.firstStepFile.size);
}

bool TEarlierSteps::FirstStepsFilesAsideSettled(QString& failure, TFilesInTheWay* inTheWay) const {
  const TFound& first = found.back();
  const std::set<QString> aside = AsideNamesThere();
  bool settled = true;
  for (const auto& [file, each] :
       {std::pair(SideFile(firstStep), first.sideFile), std::pair(StepFile(firstStep), first.stepFile)}) {
    const QString hidden = AsideName(file, mark);
    if (each.identity == 0 || aside.count(QFileInfo(hidden).fileName()) == 0)
      continue;
    struct stat there {};
    if (lstat(Encoded(file).constData(), &there) != 0) {
      settled = PutBack(file, hidden, each, failure) && settled;
    } else if (OtherBytesAt(file, hidden)) {
      settled = false;
      AddLine(failure, hidden + ": " + Text("не возвращен под имя") + " \"" + QFileInfo(file).fileName() + "\" (" +
                           SystemReason(EEXIST) + ")");
      if (inTheWay)
        inTheWay->emplace_back(hidden, file);
    }
  }
  return settled;
}

QString TEarlierSteps::FinishReplacement(const QString& projectName) {
  QString failure;
  TFilesInTheWay inTheWay;
  Settle(projectName, failure, &inTheWay);
  return inTheWay.empty() ? QString() : OnlyCopiesAside(projectName, inTheWay);
}

void TEarlierSteps::DropNote(const QString& projectName) {
  TNote note;
  if (!ReadNote(projectName, note))
    return;
  // A note of the first format moved nothing aside.
  if (note.mark.isEmpty()) {
    unlink(Encoded(NoteName(projectName)).constData());
    return;
  }
  // The files it moved aside are known to it alone: it goes once none is left
  // hidden, and stays, for a later open, while one cannot go back.
  QString failure;
  Settle(projectName, failure);
}
