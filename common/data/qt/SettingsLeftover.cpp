#include "data/qt/SettingsLeftover.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written to last before the age; a time ahead of the clock proves nothing.
bool OldEnough(const struct stat& info) {
  const time_t now = std::time(nullptr);
  return info.st_mtim.tv_sec <= now - static_cast<time_t>(LeftoverAge.count());
}

TLeftoverState Examine(int fd, const QByteArray& path, off_t maxSize) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
    return TLeftoverState::None;
  // Shared, so that two writers looking at once do not take each other for
  // the owner.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? TLeftoverState::InUse : TLeftoverState::Kept;
  if (info.st_nlink != 1 || info.st_size > maxSize || !OldEnough(info) || !StillNamed(fd, path))
    return TLeftoverState::Kept;
  return unlink(path.constData()) == 0 ? TLeftoverState::Removed : TLeftoverState::Kept;
}

} // namespace

TLeftoverState ClearLeftover(const QByteArray& path, off_t maxSize) {
  // Never through a link, and never waiting on what is no file.
  const int fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return TLeftoverState::None;
  const TLeftoverState state = Examine(fd, path, maxSize);
  close(fd);
  return state;
}

bool StillNamed(int fd, const QByteArray& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}
