#pragma once
// A small medium (tmpfs) mounted at a folder, which the test can make
// read-only or fill up. The mount lives in a mount namespace of the calling
// thread's own, so that nothing of it shows outside the test; making one takes
// root, elsewhere Missing() says why there is none.

#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class TMountedMedium {
public:
  explicit TMountedMedium(const QString& folder, const char* size = "16m") : path(folder.toStdString()) {
    const std::string options = std::string("size=") + size;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
      why = std::strerror(errno);
    else
      mounted = true;
  }
  ~TMountedMedium() {
    if (mounted)
      umount2(path.c_str(), MNT_DETACH);
  }
  TMountedMedium(const TMountedMedium&) = delete;
  TMountedMedium& operator=(const TMountedMedium&) = delete;

  // Empty when the medium is there.
  const std::string& Missing() const { return why; }
  bool MakeReadOnly() { return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  // Fills every free block with one file (named "fill"); false when the
  // medium still takes more.
  bool FillUp() {
    const int fd = open((path + "/fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
      return false;
    static const char block[4096] = {};
    ssize_t written = 0;
    while ((written = write(fd, block, sizeof block)) > 0) {
    }
    const bool full = written < 0 && errno == ENOSPC;
    close(fd);
    return full;
  }

private:
  std::string path;
  std::string why;
  bool mounted = false;
};
