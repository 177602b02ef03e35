#pragma once
// A file or folder made immutable, as "chattr +i" makes it, until the object
// goes: nobody may change it, root included (in a folder nothing can be made
// or removed).

#include <QFile>
#include <QString>

#include <linux/fs.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

class TImmutableFile {
public:
  TImmutableFile() = default;
  TImmutableFile(const TImmutableFile&) = delete;
  TImmutableFile& operator=(const TImmutableFile&) = delete;
  ~TImmutableFile() {
    if (!path.isEmpty())
      SetFlag(path, false);
  }
  // False (errno set) where the file system or the user may not.
  bool Set(const QString& file) {
    if (!SetFlag(file, true))
      return false;
    path = file;
    return true;
  }

private:
  static bool SetFlag(const QString& file, bool on) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return done;
  }
  QString path;
};
