// The C++ owner of an engine record. The record is freed by the engine that
// allocated it, so C++ callers hold it in this owner instead of pairing
// THeapNew and THeapDelete by hand. C++ only: the engine's C interface is
// korvane.h.
#ifndef KORVANE_HEAP_OWNER_H
#define KORVANE_HEAP_OWNER_H

#include "korvane.h"

#include <memory>

namespace korvane {

struct HeapDeleter {
  void operator()(THeap* heap) const { THeapDelete(heap); }
};

using HeapPtr = std::unique_ptr<THeap, HeapDeleter>;

// A fresh record with the engine's defaults; empty when there is no memory.
inline HeapPtr NewHeap() { return HeapPtr(THeapNew()); }

} // namespace korvane

#endif
