#include "shell/ProjectLock.h"

#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Readable by everyone: another user's program opens the file to flock it.
constexpr mode_t LockFileMode = 0644;

bool SameFile(int fd, const std::string& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

void WriteProcessId(int fd) {
  // A lock file opened for reading only (another user's) keeps its contents.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) == 0)
    (void)!pwrite(fd, pid.data(), pid.size(), 0);
}

std::string Reason(const std::string& lockPath, int error) {
  if (error == ELOOP)
    return "файл блокировки " + lockPath + " является символической ссылкой";
  return "файл блокировки " + lockPath + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& lockPath) {
  const size_t slash = lockPath.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : lockPath.substr(0, slash);
}

// A lock file that cannot be made where the folder may not be written (its
// permissions, a read-only medium) says so of the folder: the student knows
// the folder, not the program's hidden file in it.
std::string FolderReason(const std::string& lockPath, int error) {
  return "папка \"" + FolderOf(lockPath) + "\" закрыта для записи (" + std::strerror(error) + ")";
}

// Opens the lock file for the flock: for writing where possible, else for
// reading (another user's lock file): a flock holds on either. Symlinks are not
// followed. A lock file that is not there and cannot be made gives the reason
// it cannot be made (a read-only medium, a folder this user may not write).
int OpenLockFile(const std::string& lockPath) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | flags, LockFileMode);
  if (fd >= 0 || (errno != EACCES && errno != EPERM))
    return fd;
  const int cannotWrite = errno;
  fd = open(lockPath.c_str(), O_RDONLY | flags);
  if (fd < 0 && errno == ENOENT)
    errno = cannotWrite;
  return fd;
}

// Whether anything stands at the name (a dangling symlink too).
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Whether this user may make and remove files in the lock file's folder (the
// project's): a lock there guards nothing this program could write.
bool FolderWritable(const std::string& lockPath, std::string& why) {
  if (faccessat(AT_FDCWD, FolderOf(lockPath).c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return true;
  why = FolderReason(lockPath, errno);
  return false;
}

using TResult = TProjectLock::TResult;

// A lock file that is there but cannot be opened or locked as one (another
// user's that this user may not read, a symlink, a folder) stands for a
// program that has the project open: nothing tells it from one.
TResult TakeOne(const std::string& lockPath, int& held, std::string& why) {
  // A lock file that its holder removed between our open and our flock is no
  // lock any more: try again on the name as it is now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = OpenLockFile(lockPath);
    if (fd < 0) {
      const int error = errno;
      const bool there = Exists(lockPath);
      // A folder that is not there holds no project either: that is the reason.
      if (error == ENOENT || error == ENOTDIR)
        why = std::strerror(error);
      else if (error == EROFS || (!there && (error == EACCES || error == EPERM)))
        why = FolderReason(lockPath, error);
      else
        why = Reason(lockPath, error);
      const bool unopenable = error == ELOOP || error == EISDIR || error == EACCES || error == EPERM;
      return unopenable && there ? TResult::HeldElsewhere : TResult::Unavailable;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      why = "файл блокировки " + lockPath + " не является обычным файлом";
      return TResult::HeldElsewhere;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (error == EWOULDBLOCK) {
        why.clear();
        return TResult::HeldElsewhere;
      }
      // A file system that keeps no locks.
      why = Reason(lockPath, error);
      return TResult::Unavailable;
    }
    if (SameFile(fd, lockPath)) {
      // A lock file left in a folder this user may not write (its program
      // died) is no place to save the project either.
      if (!FolderWritable(lockPath, why)) {
        close(fd);
        return TResult::Unavailable;
      }
      // Whatever the umask made of it, another user's program must be able to
      // open the file to find it locked.
      (void)fchmod(fd, LockFileMode);
      WriteProcessId(fd);
      held = fd;
      return TResult::Taken;
    }
    close(fd);
  }
  why = "файл блокировки " + lockPath + " все время заменяется";
  return TResult::Unavailable;
}

} // namespace

std::string TProjectLock::LockFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".lock";
}

TProjectLock::TProjectLock(std::string projectPath) : project(std::move(projectPath)) {}

TProjectLock::~TProjectLock() { Release(); }

void TProjectLock::Release() {
  for (const THeld& lock : held) {
    // Removed while still held: whoever opens the name next makes a new file.
    unlink(lock.file.c_str());
    close(lock.fd);
  }
  held.clear();
}

std::vector<std::string> TProjectLock::LockFileNames(const std::string& projectPath) {
  std::vector<std::string> names = {LockFileName(projectPath),
                                    LockFileName(LatticeSideFileName(ProjectFileBase(projectPath)))};
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool TProjectLock::Covers(const std::string& path) const {
  if (path == project)
    return true;
  const std::vector<std::string> names = LockFileNames(path);
  if (names.size() != held.size())
    return false;
  for (size_t i = 0; i < names.size(); ++i)
    if (!SameFile(held[i].fd, names[i]))
      return false;
  return true;
}

TProjectLock::TResult TProjectLock::Take(const std::string& projectPath, std::unique_ptr<TProjectLock>& lock,
                                         std::string* why) {
  std::unique_ptr<TProjectLock> taken(new TProjectLock(projectPath));
  for (const std::string& name : LockFileNames(projectPath)) {
    int fd = -1;
    std::string reason;
    const TResult result = TakeOne(name, fd, reason);
    if (result != TResult::Taken) {
      if (why)
        *why = reason;
      return result;
    }
    taken->held.push_back({name, fd});
  }
  lock = std::move(taken);
  return TResult::Taken;
}
