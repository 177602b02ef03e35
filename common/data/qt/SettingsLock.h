#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <time.h>

// The lock that makes the read, change and replacement of the settings file
// one step among the programs of this user: flock on a file beside the
// settings. The lock dies with its program, so a file left by a kill locks
// nothing. Writers waiting for it take it in the order they came
// (TSettingsQueue). The wait is bounded: at its end the line gives way and a
// free lock is taken whoever still stands ahead. A lock held then in another
// writer's ordinary write is waited for still: the write fails only where
// this writer saw one holding of the lock last for the whole wait (a program
// stopped or hung while it holds it), or where the lock never came its way
// within twice the wait. Each write waits on its own: one that failed leaves
// nothing that fails the next. Where the file system has no locks the write
// goes on without one.
class TSettingsLock {
public:
  static constexpr std::chrono::milliseconds Wait{3000};
  // The longest any write waits, however the holdings follow each other.
  static constexpr std::chrono::milliseconds LongestWait = 2 * Wait;

  // Throws ESettingsFailure when the lock cannot be taken.
  explicit TSettingsLock(const QByteArray& path);
  // The lock file goes with the lock: the next writer makes its own.
  ~TSettingsLock();
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  // False where the file system has no locks and the write goes on without one.
  bool Held() const { return held; }

private:
  // One taking of the lock: the lock file, and the time its holder stamped
  // on it as it took it. No process id: one a holder had may be another
  // program's by now, and a stopped holder is still the same holding.
  struct THolding {
    dev_t device = 0;
    ino_t inode = 0;
    timespec stamped{};

    bool operator==(const THolding& other) const;
  };

  // True when the file was locked, false where the file system has no locks.
  bool TryOnce(bool& locked);
  // TryOnce on the file the path names now.
  bool TryNamed(bool& locked);
  // Where its turn came, tries the lock, else only looks whose it is: true
  // once it is taken, or where the file system has no locks.
  bool TakeOrLook(bool turn, std::chrono::steady_clock::time_point now);
  void Open();
  void TakeHolding();
  // The holding whose lock file this is; none where it is no regular file
  // of this user.
  static std::optional<THolding> HoldingOf(int file);
  // The holding that holds the lock at the path now, if any.
  std::optional<THolding> HoldingNow() const;
  // Notes the holding seen now (none: the lock looked free, or whose it is
  // is unknown): a holding seen anew is timed from now.
  void See(const std::optional<THolding>& holding, std::chrono::steady_clock::time_point now);
  // Whether the holding seen has held the lock, as far as this writer saw,
  // for the whole wait.
  bool SeenHeldForTheWait(std::chrono::steady_clock::time_point now) const;
  [[noreturn]] void Busy();

  QByteArray path;
  int fd = -1;
  bool held = false;
  std::optional<THolding> seen;
  std::chrono::steady_clock::time_point seenSince;
};
