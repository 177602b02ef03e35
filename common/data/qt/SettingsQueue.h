#pragma once

#include <QByteArray>

#include <chrono>
#include <cstdint>
#include <vector>

// The line of this user's writers waiting for the settings lock, so that they
// take it in the order they came. flock alone is no line: the writer that lets
// the lock go takes it again at once, before the others wake from their
// pauses, and a writer among many can lose it for the whole wait. A writer
// joins with a numbered place file beside the lock, one more than the highest
// there, and holds it locked while it waits; it is first when no place of a
// lower number is held. A writer killed in the line holds nobody up: its lock
// dies with it, and the place it left is removed by those behind; nor does
// one that stands still in the line (stopped, or hung): a writer marks its
// place as it waits, and one not marked for a second is passed over. Where no
// place can be made (a folder this user may not write, a file system without
// locks), the writer waits outside the line.
class TSettingsQueue {
public:
  explicit TSettingsQueue(const QByteArray& lockPath);
  // Leaves the line.
  ~TSettingsQueue();
  TSettingsQueue(const TSettingsQueue&) = delete;
  TSettingsQueue& operator=(const TSettingsQueue&) = delete;

  // How many writers that joined earlier are still waiting; marks this
  // writer's own place, as it still waits too.
  int Ahead();

private:
  struct TPlace {
    std::uint64_t number = 0;
    QByteArray path;
  };

  std::vector<TPlace> Places() const;
  bool Join();
  bool LockOwnPlace();
  // Sets the time of the own place, at most every MarkEvery.
  void Mark();

  QByteArray folder;
  QByteArray prefix;
  TPlace own;
  int fd = -1;
  std::chrono::steady_clock::time_point marked;
};
