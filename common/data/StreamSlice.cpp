/*
 * Each Read of the slice points the source at offset plus the slice's own position, reads, and
 * then puts the source back where it was, so several slices and the source's owner can share one
 * source stream.
 */
#include "data/StreamSlice.h"

#include <algorithm>

TStreamSlice::TStreamSlice(TStream& source, int64_t offset, int64_t size)
    : source_(source), offset_(offset), size_(std::max<int64_t>(size, 0)) {}

size_t TStreamSlice::Read(void* buffer, size_t n) {
  // Reads stop at the end of the slice: with size 10, position 8 and n 5, only 2 bytes are read.
  const int64_t wanted = std::min<int64_t>(static_cast<int64_t>(n), size_ - position_);
  if (wanted <= 0)
    return 0;
  const int64_t kept = source_.GetPosition();
  source_.SetPosition(offset_ + position_);
  const size_t got = source_.Read(buffer, static_cast<size_t>(wanted));
  source_.SetPosition(kept);
  position_ += static_cast<int64_t>(got);
  return got;
}

size_t TStreamSlice::Write(const void*, size_t) { return 0; }

void TStreamSlice::SetSize(int64_t) { throw EStreamError("a slice of a stream keeps its size"); }

// Positions outside [0, size] are clamped to the nearer end.
void TStreamSlice::SetPosition(int64_t position) { position_ = std::clamp<int64_t>(position, 0, size_); }
