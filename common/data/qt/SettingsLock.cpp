#include "data/qt/SettingsLock.h"

#include "data/qt/SettingsFailure.h"
#include "data/qt/SettingsLeftover.h"
#include "data/qt/SettingsQueue.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using TStep = ESettingsFailure::TStep;

// The first two in the line look often, so that the lock does not stand
// free for long between two writers; the others look at the line less often.
constexpr std::chrono::milliseconds NextPause{1};
constexpr std::chrono::milliseconds LinePause{5};

// One holding of the lock: the lock file, and the time it changed, which
// every writer of this program sets as it takes the lock.
struct THolding {
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};

  bool operator==(const THolding& other) const {
    return device == other.device && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

THolding HoldingOf(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_ctim}; }

// Set when a wait ran out: whoever held the lock then likely holds it still,
// and every write of the run would wait for it again.
std::optional<THolding>& OutwaitingHolding() {
  static std::optional<THolding> holding;
  return holding;
}

// The holding that holds the lock at the path now, if any: between two
// holdings the file named so may be the next holder's already.
std::optional<THolding> HoldingNow(const QByteArray& path) {
  struct stat info {};
  const int probe = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0) {
    // What this user cannot open is taken for held.
    if (lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
      return HoldingOf(info);
    return std::nullopt;
  }
  // Shared, and given back at once: a writer taking the lock meanwhile
  // tries again a moment later.
  const bool held =
      fstat(probe, &info) == 0 && S_ISREG(info.st_mode) && flock(probe, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(probe);
  return held ? std::optional<THolding>(HoldingOf(info)) : std::nullopt;
}

// A network file system without a lock service, or one that knows no flock.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

} // namespace

TSettingsLock::TSettingsLock(const QByteArray& lockPath) : path(lockPath) {
  Open();
  if (TookWithoutWaiting())
    return;
  TSettingsQueue line(path);
  const auto end = std::chrono::steady_clock::now() + Wait;
  for (;;) {
    const int ahead = line.Ahead();
    // At the end of the wait the line gives way: a writer ahead that still
    // waits (stopped, say, and not yet passed over) holds no lock, and a
    // free lock is taken. Only a lock held then fails the write.
    const bool waited = std::chrono::steady_clock::now() >= end;
    if (ahead == 0 || waited) {
      bool locked = false;
      if (!TryNamed(locked))
        return;
      if (locked) {
        TakeHolding();
        return;
      }
      // Closed where the file named so changed meanwhile: that one is tried next.
      if (waited && fd >= 0)
        Busy();
    }
    std::this_thread::sleep_for(ahead <= 1 ? NextPause : LinePause);
  }
}

bool TSettingsLock::TryNamed(bool& locked) {
  // A holder removed the file this writer opened: the lock is on the file
  // named so now.
  if (fd >= 0 && !StillNamed(fd, path)) {
    close(fd);
    fd = -1;
  }
  if (fd < 0)
    Open();
  return TryOnce(locked);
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

bool TSettingsLock::TookWithoutWaiting() {
  std::optional<THolding>& outwaiting = OutwaitingHolding();
  struct stat info {};
  if (!outwaiting || fstat(fd, &info) != 0 || !(HoldingOf(info) == *outwaiting)) {
    outwaiting.reset();
    return false;
  }
  bool locked = false;
  if (!TryOnce(locked))
    return true;
  if (locked) {
    outwaiting.reset();
    TakeHolding();
    return true;
  }
  // The file named so was another by now: a new holding.
  if (fd < 0) {
    outwaiting.reset();
    Open();
    return false;
  }
  Busy();
}

void TSettingsLock::TakeHolding() {
  held = true;
  // A holder before that did not remove the file (one killed, another
  // program) leaves it to the next: the new time tells this holding from
  // that one to a writer whose wait ran out on it. Where this user may not
  // change the file's times the holdings look the same.
  (void)futimens(fd, nullptr);
}

void TSettingsLock::Busy() {
  if (fd >= 0)
    close(fd);
  fd = -1;
  OutwaitingHolding() = HoldingNow(path);
  throw ESettingsFailure(TStep::LockBusy, QFile::decodeName(path), 0);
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
