#pragma once
// A read-only window on a stretch of another stream: what a record that stayed
// in its stream is read through, so that its bytes are never copied whole.
#include "data/Stream.h"

#include <cstdint>

class TStreamSlice : public TStream {
public:
  // The bytes [offset, offset + size) of source, which must outlive the slice.
  // Reading leaves the source's own position where it was.
  TStreamSlice(TStream& source, int64_t offset, int64_t size);

  size_t Read(void* buffer, size_t n) override;
  // A slice takes no bytes.
  size_t Write(const void* buffer, size_t n) override;
  int64_t GetSize() const override { return size_; }
  // Raises EStreamError: a slice keeps its size.
  void SetSize(int64_t size) override;
  int64_t GetPosition() const override { return position_; }
  void SetPosition(int64_t position) override;

private:
  TStream& source_;
  int64_t offset_;
  int64_t size_;
  int64_t position_ = 0;
};
