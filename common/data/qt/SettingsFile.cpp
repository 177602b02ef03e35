#include "data/qt/SettingsFile.h"

#include "data/qt/SettingsFailure.h"
#include "data/qt/SettingsLeftover.h"
#include "data/qt/SettingsLock.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TStep = ESettingsFailure::TStep;

[[noreturn]] void Fail(TStep step, const QByteArray& path, int error) {
  throw ESettingsFailure(step, QFile::decodeName(path), error);
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0)
    return ".";
  return slash == 0 ? QByteArray("/") : path.left(slash);
}

// What on the way to the folder is no folder: the file a user can remove.
QByteArray NotAFolderAbove(const QByteArray& folder) {
  for (QByteArray above = FolderOf(folder); above != FolderOf(above); above = FolderOf(above)) {
    struct stat info {};
    if (stat(above.constData(), &info) == 0)
      return S_ISDIR(info.st_mode) ? folder : above;
  }
  return folder;
}

// Makes the folder and those missing above it, as QSettings did: the folders
// made, the uppermost first.
std::vector<QByteArray> MakeFolders(const QByteArray& folder) {
  struct stat info {};
  if (stat(folder.constData(), &info) == 0) {
    if (!S_ISDIR(info.st_mode))
      Fail(TStep::NotAFolder, folder, ENOTDIR);
    return {};
  }
  const int missing = errno;
  if (missing == ENOTDIR)
    Fail(TStep::NotAFolder, NotAFolderAbove(folder), ENOTDIR);
  if (missing != ENOENT || FolderOf(folder) == folder)
    Fail(TStep::MakeFolder, folder, missing);
  std::vector<QByteArray> made = MakeFolders(FolderOf(folder));
  if (mkdir(folder.constData(), 0777) == 0) {
    made.push_back(folder);
    return made;
  }
  const int error = errno;
  // Another program made it meanwhile; a dangling link stands there else.
  if (error == EEXIST && stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode))
    return made;
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    rmdir(it->constData());
  Fail(TStep::MakeFolder, folder, error == EEXIST ? ENOENT : error);
}

// A write that failed, or that found nothing to change, leaves no folder of
// its own behind.
void RemoveFolders(const std::vector<QByteArray>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it)
    rmdir(it->constData());
}

const QByteArray Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const QByteArray Digits = "0123456789";
// Letters and digits by turns: a name no user gives a file.
constexpr int RandomPairs = 4;

QByteArray FileNameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The start of a temporary's path, or name, after the target's.
QByteArray TemporaryPrefix(const QByteArray& target) { return target + ".new-"; }

char RandomOf(const QByteArray& set) { return set[QRandomGenerator::global()->bounded(static_cast<int>(set.size()))]; }

// A file of this write's own beside the target, named after it; its name
// taken only while free. Locked while it is in use, so that a later writer
// tells it from one a kill left.
int CreateTemporary(const QByteArray& target, QByteArray& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryPrefix(target);
    for (int k = 0; k < RandomPairs; ++k)
      name += QByteArray(1, RandomOf(Letters)) + RandomOf(Digits);
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      if (fd < 0)
        Fail(TStep::CreateTemporary, FolderOf(target), errno);
      // Where the file system has no locks nobody clears leftovers either.
      (void)flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
  }
  Fail(TStep::CreateTemporary, FolderOf(target), EEXIST);
}

// Named as CreateTemporary names the files beside the target.
bool TemporaryName(const QByteArray& name, const QByteArray& targetName) {
  const QByteArray prefix = TemporaryPrefix(targetName);
  if (name.size() != prefix.size() + 2 * RandomPairs || !name.startsWith(prefix))
    return false;
  for (qsizetype k = prefix.size(); k < name.size(); k += 2)
    if (!Letters.contains(name[k]) || !Digits.contains(name[k + 1]))
      return false;
  return true;
}

// The new texts that writes killed before their end left beside the target.
void ClearLeftTemporaries(const QByteArray& target) {
  const QByteArray folder = FolderOf(target);
  const QByteArray targetName = FileNameOf(target);
  std::vector<QByteArray> found;
  DIR* dir = opendir(folder.constData());
  if (!dir)
    return;
  while (const dirent* entry = readdir(dir))
    if (TemporaryName(entry->d_name, targetName))
      found.push_back(folder + '/' + entry->d_name);
  closedir(dir);
  for (const QByteArray& temporary : found)
    ClearLeftover(temporary, TSettingsFile::MaxBytes);
}

// The user's word on the file: one made read-only, or another user's, is
// not replaced, though the folder would let it be.
void CheckMayReplace(uid_t owner, mode_t mode, const QByteArray& target) {
  if (owner != geteuid())
    Fail(TStep::NotOwn, target, 0);
  if ((mode & S_IWUSR) == 0)
    Fail(TStep::ReadOnly, target, 0);
}

void WriteAll(int fd, const QByteArray& bytes, const QByteArray& folder) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    errno = 0;
    const ssize_t written = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) // a write that takes nothing: the medium is full
      Fail(TStep::WriteTemporary, folder, written < 0 && errno != 0 ? errno : ENOSPC);
    done += written;
  }
}

// A new file: whatever the mask of this program's files, the program may write
// what it made again.
void KeepOwnWrite(int fd, const QByteArray& folder) {
  struct stat info {};
  if (fstat(fd, &info) != 0)
    Fail(TStep::WriteTemporary, folder, errno);
  if ((info.st_mode & S_IWUSR) == 0 && fchmod(fd, (info.st_mode & 07777) | S_IWUSR) != 0)
    Fail(TStep::WriteTemporary, folder, errno);
}

// The new name in the folder survives a power loss.
void SyncFolder(const QByteArray& folder) {
  const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  const int synced = fsync(fd);
  const int error = errno;
  close(fd);
  // Some file systems cannot sync a folder; the file is in place all the same.
  if (synced != 0 && error != EINVAL)
    Fail(TStep::SyncFolder, folder, error);
}

} // namespace

TSettingsFile::TSettingsFile(QString file) : path(QFile::encodeName(file)) {}

QByteArray TSettingsFile::Read() const { return ReadContent().bytes; }

TSettingsFile::TContent TSettingsFile::ReadContent() const {
  TContent content;
  // Without waiting: at the file's name may stand a FIFO that nobody writes.
  const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return content;
    Fail(TStep::Read, path, errno);
  }
  struct stat info {};
  int failure = fstat(fd, &info) != 0 ? errno : 0;
  TStep step = TStep::Read;
  if (failure == 0 && !S_ISREG(info.st_mode)) {
    step = TStep::NotAFile;
    failure = S_ISDIR(info.st_mode) ? EISDIR : -1;
  } else if (failure == 0 && info.st_size > MaxBytes) {
    step = TStep::TooLarge;
    failure = -1;
  }
  char block[65536];
  while (failure == 0) {
    const ssize_t got = read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      failure = got < 0 ? errno : 0;
      break;
    }
    content.bytes.append(block, got);
    // It grew since fstat.
    if (content.bytes.size() > MaxBytes) {
      step = TStep::TooLarge;
      failure = -1;
    }
  }
  close(fd);
  if (failure != 0)
    Fail(step, path, failure < 0 ? 0 : failure);
  content.exists = true;
  content.mode = info.st_mode;
  content.owner = info.st_uid;
  return content;
}

void TSettingsFile::Update(const std::function<void(TIniText&)>& change) const {
  const std::vector<QByteArray> made = MakeFolders(FolderOf(path));
  bool written = false;
  try {
    const TSettingsLock lock(path + ".lock");
    const TContent before = ReadContent();
    // Only under the lock: no writer of the file is between making a new
    // text and putting it in place.
    if (lock.Held())
      ClearLeftovers();
    TIniText text(before.bytes);
    change(text);
    if (text.Bytes() != before.bytes) {
      // What a reader would refuse is not written either.
      if (text.Bytes().size() > MaxBytes)
        Fail(TStep::TooLarge, path, 0);
      const QByteArray target = LinkTarget();
      if (before.exists)
        CheckMayReplace(before.owner, before.mode, target);
      Replace(text.Bytes(), before, target);
      written = true;
    }
  } catch (...) {
    RemoveFolders(made);
    throw;
  }
  if (!written)
    RemoveFolders(made);
}

void TSettingsFile::ClearLeftovers() const {
  try {
    ClearLeftTemporaries(LinkTarget());
  } catch (const ESettingsFailure&) {
    // A link that leads nowhere sure: nothing is cleared.
  }
}

void TSettingsFile::Replace(const QByteArray& bytes, const TContent& before, const QByteArray& target) const {
  const QByteArray folder = FolderOf(target);
  QByteArray temporary;
  const int fd = CreateTemporary(target, temporary);
  try {
    if (before.exists && fchmod(fd, before.mode & 07777) != 0)
      Fail(TStep::WriteTemporary, folder, errno);
    if (!before.exists)
      KeepOwnWrite(fd, folder);
    WriteAll(fd, bytes, folder);
    if (fsync(fd) != 0)
      Fail(TStep::SyncTemporary, folder, errno);
  } catch (...) {
    close(fd);
    unlink(temporary.constData());
    throw;
  }
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.constData());
    Fail(TStep::WriteTemporary, folder, error);
  }
  if (rename(temporary.constData(), target.constData()) != 0) {
    const int error = errno;
    unlink(temporary.constData());
    Fail(TStep::Rename, target, error);
  }
  SyncFolder(folder);
}

QByteArray TSettingsFile::LinkTarget() const {
  // A dotfile manager keeps the file elsewhere and links it here: the file
  // is replaced there, and the link stays.
  QByteArray target = path;
  for (int hop = 0; hop < 40; ++hop) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(target.constData(), buffer, sizeof buffer);
    if (length < 0)
      return target;
    if (static_cast<size_t>(length) == sizeof buffer)
      Fail(TStep::Rename, path, ENAMETOOLONG);
    QByteArray next(buffer, length);
    target = next.startsWith('/') ? next : FolderOf(target) + '/' + next;
  }
  Fail(TStep::Rename, path, ELOOP);
}
