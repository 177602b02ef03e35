#include "shell/OwnFiles.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/capability.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

bool OwnFile(const struct stat& info, TOwnFileUse use) {
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
    return false;
  return use == TOwnFileUse::Replace || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Whether the program may act as the owner of any file (root, or a program
// given that right alone). Where the system does not say, it is taken that
// it may: the removal itself then tells.
bool MayActAsAnyOwner() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0)
    return true;
  return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

} // namespace

int RemovalRefusal(const char* path) {
  const std::string name(path);
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
  struct stat entry {};
  if (lstat(path, &entry) != 0)
    return errno == ENOENT ? 0 : errno;
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return errno;
  struct stat shared {};
  if (stat(folder.c_str(), &shared) != 0)
    return errno;
  const uid_t user = geteuid();
  if ((shared.st_mode & S_ISVTX) != 0 && entry.st_uid != user && shared.st_uid != user && !MayActAsAnyOwner())
    return EPERM;
  return 0;
}
