#include "data/qt/SettingsLock.h"

#include "data/qt/SettingsFailure.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using TStep = ESettingsFailure::TStep;

constexpr std::chrono::milliseconds Pause{10};

// Set when a wait ran out: whoever held the lock then likely holds it still,
// and every write of the run would wait for it again.
bool& WaitRanOut() {
  static bool ranOut = false;
  return ranOut;
}

// A network file system without a lock service, or one that knows no flock.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// Whether the open file is the one the path names now.
bool StillNamed(int fd, const QByteArray& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

} // namespace

TSettingsLock::TSettingsLock(const QByteArray& lockPath) : path(lockPath) {
  const auto end = std::chrono::steady_clock::now() + (WaitRanOut() ? std::chrono::milliseconds(0) : Wait);
  for (;;) {
    if (fd < 0)
      Open();
    bool locked = false;
    if (!TryOnce(locked))
      return;
    if (locked) {
      WaitRanOut() = false;
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      close(fd);
      fd = -1;
      WaitRanOut() = true;
      throw ESettingsFailure(TStep::LockBusy, QFile::decodeName(path), 0);
    }
    std::this_thread::sleep_for(Pause);
  }
}

TSettingsLock::~TSettingsLock() {
  if (fd < 0)
    return;
  // Only the file this lock holds: a writer waiting for it finds it gone
  // and makes its own.
  if (StillNamed(fd, path))
    unlink(path.constData());
  close(fd);
}

void TSettingsLock::Open() {
  // Never through a link, and never waiting on what is no file. Open for
  // writing where it can be: over NFS an exclusive flock is a byte-range lock,
  // which a descriptor open for reading only cannot take. A lock file this
  // user may not write still serves where the system locks it locally.
  const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  fd = open(path.constData(), O_RDWR | flags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS))
    fd = open(path.constData(), O_RDONLY | flags, 0666);
  if (fd < 0)
    throw ESettingsFailure(TStep::OpenLock, QFile::decodeName(path), errno);
  struct stat info {};
  const bool file = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!file) {
    close(fd);
    fd = -1;
    throw ESettingsFailure(TStep::LockNotAFile, QFile::decodeName(path), 0);
  }
}

bool TSettingsLock::TryOnce(bool& locked) {
  locked = false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (NoLocksHere(error))
      return false;
    if (error != EWOULDBLOCK && error != EINTR) {
      close(fd);
      fd = -1;
      throw ESettingsFailure(TStep::Lock, QFile::decodeName(path), error);
    }
    return true;
  }
  // The holder before may have removed the file it held, and another writer
  // made a new one: this lock is worth something only on the file named so.
  locked = StillNamed(fd, path);
  if (!locked) {
    close(fd);
    fd = -1;
  }
  return true;
}
