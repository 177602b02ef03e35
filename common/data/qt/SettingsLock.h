#pragma once

#include <QByteArray>

#include <chrono>

// The lock that makes the read, change and replacement of the settings file
// one step among the programs of this user: flock on a file beside the
// settings. The lock dies with its program, so a file left by a kill locks
// nothing. Writers waiting for it take it in the order they came
// (TSettingsQueue). The wait is bounded: at its end a free lock is taken
// whoever still stands ahead in the line, and only a program that holds the
// lock itself then makes this write fail; the later writes of this program
// try once without waiting while that same holding lasts; once anyone took
// the lock again, they wait again. Where the file system has no locks the
// write goes on without one.
class TSettingsLock {
public:
  static constexpr std::chrono::milliseconds Wait{3000};

  // Throws ESettingsFailure when the lock cannot be taken.
  explicit TSettingsLock(const QByteArray& path);
  // The lock file goes with the lock: the next writer makes its own.
  ~TSettingsLock();
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  // False where the file system has no locks and the write goes on without one.
  bool Held() const { return held; }

private:
  // True when the file was locked, false where the file system has no locks.
  bool TryOnce(bool& locked);
  // TryOnce on the file the path names now.
  bool TryNamed(bool& locked);
  void Open();
  // Whether the last wait of this program ran out on the holding that holds
  // the lock still: then it takes the lock, or throws, without waiting.
  bool TookWithoutWaiting();
  void TakeHolding();
  [[noreturn]] void Busy();

  QByteArray path;
  int fd = -1;
  bool held = false;
};
