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

// A network file system without a lock service, or one that knows no flock.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

} // namespace

TSettingsLock::TSettingsLock(const QByteArray& lockPath) : path(lockPath) {
  Open();
  TSettingsQueue line(path);
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int ahead = line.Ahead();
    const auto now = std::chrono::steady_clock::now();
    // At the end of the wait the line gives way: a writer ahead that still
    // waits (stopped, say, and not yet passed over) holds no lock, and a
    // free lock is taken.
    const bool waited = now - start >= Wait;
    if (TakeOrLook(ahead == 0 || waited, now))
      return;
    // A lock held in an ordinary write of another comes free in a moment:
    // only one holding seen for the whole wait fails the write.
    if (waited && (SeenHeldForTheWait(now) || now - start >= LongestWait))
      Busy();
    std::this_thread::sleep_for(ahead <= 1 || waited ? NextPause : LinePause);
  }
}

bool TSettingsLock::TakeOrLook(bool turn, std::chrono::steady_clock::time_point now) {
  if (!turn) {
    See(HoldingNow(), now);
    return false;
  }
  bool locked = false;
  if (!TryNamed(locked))
    return true;
  if (locked) {
    TakeHolding();
    return true;
  }
  // Closed where the file named so changed meanwhile: whose the lock is
  // then is seen next time.
  See(fd >= 0 ? HoldingOf(fd) : std::nullopt, now);
  return false;
}

bool TSettingsLock::THolding::operator==(const THolding& other) const {
  return device == other.device && inode == other.inode && stamped.tv_sec == other.stamped.tv_sec &&
         stamped.tv_nsec == other.stamped.tv_nsec;
}

std::optional<TSettingsLock::THolding> TSettingsLock::HoldingOf(int file) {
  // The kernel alone sets a change time, to its clock: a later holding
  // never looks like one long past. Only on this user's own file does every
  // holder stamp it as it takes it; on another's the holdings would look
  // the same.
  struct stat info {};
  if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
    return std::nullopt;
  return THolding{info.st_dev, info.st_ino, info.st_ctim};
}

std::optional<TSettingsLock::THolding> TSettingsLock::HoldingNow() const {
  const int probe = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (probe < 0)
    return std::nullopt;
  // Shared, and given back at once: a writer taking the lock meanwhile
  // tries again a moment later.
  std::optional<THolding> holding = HoldingOf(probe);
  if (holding && (flock(probe, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK))
    holding.reset();
  close(probe);
  return holding;
}

void TSettingsLock::See(const std::optional<THolding>& holding, std::chrono::steady_clock::time_point now) {
  if (holding && seen && *holding == *seen)
    return;
  seen = holding;
  seenSince = now;
}

bool TSettingsLock::SeenHeldForTheWait(std::chrono::steady_clock::time_point now) const {
  return seen && now - seenSince >= Wait;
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

void TSettingsLock::TakeHolding() {
  held = true;
  // The stamp tells this holding from the one before on the same file (a
  // holder killed, or another program, leaves it to the next) to those who
  // wait. The owner may always set it; another user's file tells no holding
  // (HoldingOf), and the first holder removes it as it lets the lock go.
  (void)futimens(fd, nullptr);
}

void TSettingsLock::Busy() {
  if (fd >= 0)
    close(fd);
  fd = -1;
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
