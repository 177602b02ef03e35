#pragma once
// A small medium mounted at a folder, writable first so that files can be put
// on it, then made read-only or filled up where a test asks. The mount lives
// in a mount namespace of this thread's own, so that nothing of it shows
// outside the test; only root may make one.

#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

class TSmallMedium {
public:
  explicit TSmallMedium(const QString& folder, const char* size = "16m") : path(folder.toStdString()) {
    const std::string options = std::string("size=") + size;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
      why = std::strerror(errno);
    else
      mounted = true;
  }
  ~TSmallMedium() {
    if (mounted)
      umount2(path.c_str(), MNT_DETACH);
  }
  TSmallMedium(const TSmallMedium&) = delete;
  TSmallMedium& operator=(const TSmallMedium&) = delete;

  // Empty when the medium is there.
  const std::string& Missing() const { return why; }
  bool MakeReadOnly() { return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Fills every free block with one file (named "fill") but blocksLeft blocks
  // of 4 KiB; false when the medium still takes more.
  bool FillUp(int blocksLeft = 0) {
    const int fd = open((path + "/fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
      return false;
    static const char block[4096] = {};
    ssize_t written = 0;
    off_t size = 0;
    while ((written = write(fd, block, sizeof block)) > 0)
      size += written;
    bool full = written < 0 && errno == ENOSPC && size >= off_t{blocksLeft} * off_t{sizeof block};
    if (full && blocksLeft > 0)
      full = ftruncate(fd, size - off_t{blocksLeft} * off_t{sizeof block}) == 0;
    close(fd);
    return full;
  }

private:
  std::string path;
  std::string why;
  bool mounted = false;
};
