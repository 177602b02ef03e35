/*
 * Keeps a growable int stack in malloc'd memory. n counts the used slots, nallocated is the
 * capacity, and allocation failures throw std::bad_alloc.
 */
#include "calc/nnlib/istack.h"

#include <cstdlib>
#include <new>

namespace {
constexpr int kStackGrowth = 50;
}

istack* istack_create() {
  istack* s = static_cast<istack*>(std::malloc(sizeof(istack)));
  if (!s)
    throw std::bad_alloc();
  s->n = 0;
  s->nallocated = kStackGrowth;
  s->v = static_cast<int*>(std::malloc(kStackGrowth * sizeof(int)));
  if (!s->v) {
    std::free(s);
    throw std::bad_alloc();
  }
  return s;
}

void istack_destroy(istack* s) {
  if (!s)
    return;
  std::free(s->v);
  std::free(s);
}

void istack_reset(istack* s) { s->n = 0; }

void istack_push(istack* s, int value) {
  // Grows by kStackGrowth when full. For example, the 51st push reallocates from 50 to 100 slots.
  if (s->n == s->nallocated) {
    int* grown = static_cast<int*>(std::realloc(s->v, (s->nallocated + kStackGrowth) * sizeof(int)));
    if (!grown)
      throw std::bad_alloc();
    s->v = grown;
    s->nallocated += kStackGrowth;
  }
  s->v[s->n++] = value;
}

// Does not check for an empty stack, so callers test n > 0 first.
int istack_pop(istack* s) { return s->v[--s->n]; }

// Scans linearly from the bottom of the stack.
bool istack_contains(const istack* s, int value) {
  for (int i = 0; i < s->n; ++i)
    if (s->v[i] == value)
      return true;
  return false;
}
