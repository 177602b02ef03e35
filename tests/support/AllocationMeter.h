#pragma once
// Counts the bytes a test binary asks of operator new, so that a test can bound
// what a reader allocates for a hostile file (by bytes, never by the clock):
// the bytes asked for in all, and the most held at once.
//
// Include in exactly one source file of a test binary: it replaces the global
// allocation functions of that binary.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace AllocationMeter {
inline std::atomic<std::size_t> requested{0};
// The bytes held now (as the allocator gave them), and the most held since the
// last scope began.
inline std::atomic<std::size_t> held{0};
inline std::atomic<std::size_t> peak{0};

// Bytes requested since construction (by every thread of the binary), and the
// most held at once beyond what was held at construction.
class TScope {
public:
  TScope() : start(requested.load()), base(held.load()) { peak.store(base); }
  std::size_t Bytes() const { return requested.load() - start; }
  std::size_t PeakBytes() const {
    const std::size_t most = peak.load();
    return most > base ? most - base : 0;
  }

private:
  std::size_t start;
  std::size_t base;
};

inline void Hold(void* p) {
  const std::size_t now = held += malloc_usable_size(p);
  std::size_t most = peak.load();
  while (now > most && !peak.compare_exchange_weak(most, now)) {
  }
}

inline void Release(void* p) {
  if (p)
    held -= malloc_usable_size(p);
  std::free(p);
}

inline void* Allocate(std::size_t n) {
  requested += n;
  if (void* p = std::malloc(n ? n : 1)) {
    Hold(p);
    return p;
  }
  throw std::bad_alloc();
}
} // namespace AllocationMeter

// Every unaligned form, so that each allocation and its release meet the same
// allocator (the nothrow forms serve, among others, the stable sorts).
void* operator new(std::size_t n) { return AllocationMeter::Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  AllocationMeter::requested += n;
  void* p = std::malloc(n ? n : 1);
  if (p)
    AllocationMeter::Hold(p);
  return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { AllocationMeter::Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { AllocationMeter::Release(p); }
void* operator new[](std::size_t n) { return AllocationMeter::Allocate(n); }
void operator delete(void* p) noexcept { AllocationMeter::Release(p); }
void operator delete[](void* p) noexcept { AllocationMeter::Release(p); }
void operator delete(void* p, std::size_t) noexcept { AllocationMeter::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { AllocationMeter::Release(p); }
