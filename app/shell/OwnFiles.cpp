#include "shell/OwnFiles.h"

#include <unistd.h>

bool OwnFile(const struct stat& info, TOwnFileUse use) {
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
    return false;
  return use == TOwnFileUse::Replace || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
