#pragma once
// Which files beside a project the program takes for its own: those at the
// names it makes that are regular files of the user it runs as (a link, a
// folder or another user's file never is one). Anyone who can write the
// folder can put a file at such a name, so only these are removed as what
// the program left, or replaced by what it writes there. A file whose
// contents the program acts on (the note of a replacement) must also be one
// that nobody else may write: another user who may write it could have
// changed its contents while its owner stayed the same.

#include <sys/stat.h>

enum class TOwnFileUse {
  Replace, // removed or written over as the program's own
  Trust,   // its contents acted on as the program's own record
};

bool OwnFile(const struct stat& info, TOwnFileUse use);

// Whether the user the program runs as may remove the entry at path, by the
// system's own rule: it may write its folder (root's override and a medium
// mounted read-only included) and, where the folder is shared (the sticky
// bit), the entry or the folder is its own, or it may act as any file's
// owner. 0 when it may (also when nothing stands there), else the reason
// the removal would meet.
int RemovalRefusal(const char* path);
