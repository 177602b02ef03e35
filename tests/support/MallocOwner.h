#pragma once
// The owner of a block that a C-callable routine allocated with malloc and
// left to its caller: adopt it right after the call, and it is freed on every
// way out of the test, a failed assertion's too.

#include <cstdlib>
#include <memory>

struct TFreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

template <class T> using MallocPtr = std::unique_ptr<T, TFreeDeleter>;
