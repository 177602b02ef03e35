// The break polls and run statuses of the records live beside them: the record
// is a layout the program shares byte for byte, with no room for either.
#include "RunControl.h"

#include <mutex>
#include <unordered_map>

namespace korvane {
namespace {

struct RecordControl {
  THeapBreakPoll poll = nullptr;
  void* context = nullptr;
  int status = KORVANE_RUN_DONE;
};

// The program sets a poll from its user-interface thread while the record's
// worker reads the statuses, so every access holds the lock. Each solution
// looks up its poll once; the sweeps never touch the table. Both are never
// destroyed: a program may exit on one thread while a run goes on on another
// (a toolkit that lost its display ends the program so), and that run still
// sets its status as it ends.
std::mutex& TableLock() {
  static auto* const lock = new std::mutex;
  return *lock;
}
std::unordered_map<const THeap*, RecordControl>& Table() {
  static auto* const table = new std::unordered_map<const THeap*, RecordControl>;
  return *table;
}

} // namespace

BreakPoll BreakPoll::Of(const THeap& h) {
  std::lock_guard<std::mutex> lock(TableLock());
  BreakPoll result;
  const auto it = Table().find(&h);
  if (it != Table().end()) {
    result.poll_ = it->second.poll;
    result.context_ = it->second.context;
  }
  return result;
}

void BreakPoll::Set(const THeap& h, THeapBreakPoll poll, void* context) {
  std::lock_guard<std::mutex> lock(TableLock());
  RecordControl& control = Table()[&h];
  control.poll = poll;
  control.context = context;
}

void BreakPoll::Forget(const THeap& h) {
  std::lock_guard<std::mutex> lock(TableLock());
  Table().erase(&h);
}

bool BreakPoll::AfterSweep(int cells) {
  if (!poll_)
    return false;
  sweptCells_ += cells;
  if (sweptCells_ < kCellsBetweenPolls)
    return false;
  sweptCells_ = 0;
  return poll_(context_) != 0;
}

int LastRunStatus(const THeap& h) {
  std::lock_guard<std::mutex> lock(TableLock());
  const auto it = Table().find(&h);
  return it == Table().end() ? KORVANE_RUN_DONE : it->second.status;
}

void SetLastRunStatus(const THeap& h, int status) {
  std::lock_guard<std::mutex> lock(TableLock());
  Table()[&h].status = status;
}

} // namespace korvane

extern "C" {

KORVANE_API int THeapRunStatus(THeap* heap) { return heap ? korvane::LastRunStatus(*heap) : KORVANE_RUN_DONE; }

KORVANE_API void THeapSetBreakPoll(THeap* heap, THeapBreakPoll poll, void* context) {
  if (heap)
    korvane::BreakPoll::Set(*heap, poll, context);
}

} // extern "C"
