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
