#pragma once

#include <QByteArray>

#include <chrono>
#include <sys/types.h>

// The files a settings write makes beside the settings (its place in the line
// for the lock, the new text before it takes the file's name) go when the
// write ends; a kill leaves them. Such a file is the store's own only when,
// besides its name, it is a regular file of this user with no other name,
// holds no more than the store writes there, has not been written to for a
// while, and no writer holds it locked: a live writer keeps its files locked
// while they are in use.

enum class TLeftoverState {
  // Nothing there, or nothing a writer of this user made.
  None,
  // A live writer holds it.
  InUse,
  // Nobody holds it, but it is too new or too odd to be sure: kept.
  Kept,
  // Left by a writer that is gone, and removed.
  Removed,
};

// Not written to for this long, a file nobody holds was left.
inline constexpr std::chrono::seconds LeftoverAge{10};

// Removes the file at path when it is certainly left by a writer that is gone.
TLeftoverState ClearLeftover(const QByteArray& path, off_t maxSize);

// Whether the open file is the one the path names now.
bool StillNamed(int fd, const QByteArray& path);
