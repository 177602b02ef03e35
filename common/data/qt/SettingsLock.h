#pragma once

#include <QByteArray>

#include <chrono>

// The lock that makes the read, change and replacement of the settings file
// one step among the programs of this user: flock on a file beside the
// settings. The lock dies with its program, so a file left by a kill locks
// nothing. The wait is bounded: a program that holds the lock longer makes
// this write fail, and the later writes of this program try once without
// waiting, until the lock is taken again. Where the file system has no locks
// the write goes on without one.
class TSettingsLock {
public:
  static constexpr std::chrono::milliseconds Wait{3000};

  // Throws ESettingsFailure when the lock cannot be taken.
  explicit TSettingsLock(const QByteArray& path);
  // The lock file goes with the lock: the next writer makes its own.
  ~TSettingsLock();
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

private:
  // True when the file was locked, false where the file system has no locks.
  bool TryOnce(bool& locked);
  void Open();

  QByteArray path;
  int fd = -1;
};
