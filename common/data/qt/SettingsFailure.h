#pragma once

#include <QString>

#include <stdexcept>

// A step of the settings store that did not succeed: which step, the file or
// folder it worked on, and the system's reason (0 where the system gave none).
class ESettingsFailure : public std::runtime_error {
public:
  enum class TStep {
    // Reading the settings file.
    Read,
    // The settings file is a folder, a FIFO, a device or a socket.
    NotAFile,
    // The settings file, or what would be written, is larger than the bound.
    TooLarge,
    MakeFolder,
    // What stands on the way to the settings folder is a file: its path.
    NotAFolder,
    OpenLock,
    // The lock file is a FIFO, a device or a socket.
    LockNotAFile,
    // Another program held the lock for the whole wait.
    LockBusy,
    Lock,
    // The user took the settings file's write permission away.
    ReadOnly,
    // The settings file belongs to another user.
    NotOwn,
    CreateTemporary,
    WriteTemporary,
    SyncTemporary,
    Rename,
    SyncFolder,
  };

  ESettingsFailure(TStep step, const QString& path, int error)
      : std::runtime_error("settings store: " + path.toStdString()), step(step), path(path), error(error) {}

  TStep Step() const { return step; }
  const QString& Path() const { return path; }
  int Error() const { return error; }

private:
  TStep step;
  QString path;
  int error;
};
