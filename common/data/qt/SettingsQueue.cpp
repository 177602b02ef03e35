#include "data/qt/SettingsQueue.h"

#include "data/qt/SettingsLeftover.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Writers joining at once take the same number; all but one try the next.
constexpr int JoinAttempts = 100;
// A writer looking whether a place is held keeps it locked for a moment.
constexpr int LockAttempts = 100;
constexpr std::chrono::milliseconds LockPause{1};

// A place holds nothing.
constexpr off_t PlaceSize = 0;

// A writer in the line marks its place (the file's time) as it waits. One
// whose place went unmarked for a while stands still (stopped by Ctrl-Z or a
// debugger, or hung) and holds up nobody; a writer that merely runs slowly
// marks it many times over meanwhile.
constexpr std::chrono::milliseconds MarkEvery{100};
constexpr std::chrono::milliseconds StillAfter{1000};

// Gone, or unmarked for longer than StillAfter when the own place was marked
// last: both times come from the clock of the file system, whichever machine
// keeps it.
bool StandsStill(const QByteArray& place, const timespec& ownMark) {
  struct stat info {};
  if (stat(place.constData(), &info) != 0)
    return true;
  const auto unmarked = std::chrono::seconds(ownMark.tv_sec - info.st_mtim.tv_sec) +
                        std::chrono::nanoseconds(ownMark.tv_nsec - info.st_mtim.tv_nsec);
  return unmarked > StillAfter;
}

bool Number(const char* digits, std::uint64_t& number) {
  number = 0;
  int count = 0;
  for (const char* c = digits; *c != '\0'; ++c, ++count) {
    if (*c < '0' || *c > '9' || count == 18)
      return false;
    number = number * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  return count > 0;
}

} // namespace

TSettingsQueue::TSettingsQueue(const QByteArray& lockPath) {
  const qsizetype slash = lockPath.lastIndexOf('/');
  folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : lockPath.left(slash);
  prefix = lockPath.mid(slash + 1) + '.';
  int attempt = 0;
  while (!Join() && ++attempt < JoinAttempts)
    continue;
}

TSettingsQueue::~TSettingsQueue() {
  if (fd < 0)
    return;
  if (StillNamed(fd, own.path))
    unlink(own.path.constData());
  close(fd);
}

std::vector<TSettingsQueue::TPlace> TSettingsQueue::Places() const {
  std::vector<TPlace> places;
  DIR* dir = opendir(folder.constData());
  if (!dir)
    return places;
  while (const dirent* entry = readdir(dir)) {
    const QByteArray name(entry->d_name);
    TPlace place;
    if (name.startsWith(prefix) && Number(entry->d_name + prefix.size(), place.number)) {
      place.path = folder + '/' + name;
      places.push_back(place);
    }
  }
  closedir(dir);
  return places;
}

bool TSettingsQueue::Join() {
  std::uint64_t highest = 0;
  for (const TPlace& place : Places())
    highest = std::max(highest, place.number);
  own.number = highest + 1;
  own.path = folder + '/' + prefix + QByteArray::number(own.number);
  // For reading and writing: over NFS an exclusive flock is a byte-range
  // lock, which needs a descriptor open for writing.
  fd = open(own.path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return errno != EEXIST; // taken meanwhile: the next number; else outside the line
  const bool locked = LockOwnPlace();
  const bool named = StillNamed(fd, own.path);
  if (locked && named) {
    Mark();
    return true;
  }
  if (named)
    unlink(own.path.constData());
  close(fd);
  fd = -1;
  // Without locks here: outside the line. Removed as left by a writer
  // looking at it while this one stood still between making and locking it
  // for longer than a leftover's age: in again.
  return !locked || named;
}

bool TSettingsQueue::LockOwnPlace() {
  for (int attempt = 0; attempt < LockAttempts; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return false;
    std::this_thread::sleep_for(LockPause);
  }
  return false;
}

void TSettingsQueue::Mark() {
  const auto now = std::chrono::steady_clock::now();
  if (now - marked < MarkEvery)
    return;
  marked = now;
  // A place whose time cannot be set looks still to the others, who then go
  // first, and sees nobody still: the order of the line suffers, not the
  // writes, which the bound of the wait keeps.
  (void)futimens(fd, nullptr);
}

int TSettingsQueue::Ahead() {
  if (fd < 0)
    return 0;
  Mark();
  // Where the own time is unknown, nobody ahead looks still.
  struct stat ownInfo {};
  const timespec ownMark = fstat(fd, &ownInfo) == 0 ? ownInfo.st_mtim : timespec{};
  int ahead = 0;
  for (const TPlace& place : Places())
    if (place.number < own.number && ClearLeftover(place.path, PlaceSize) == TLeftoverState::InUse &&
        !StandsStill(place.path, ownMark))
      ++ahead;
  return ahead;
}
