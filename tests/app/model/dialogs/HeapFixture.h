#pragma once
// An engine record of its own for every test, freed by the engine.
#include <HeapOwner.h>
#include <korvane.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

class HeapTest : public ::testing::Test {
protected:
  void SetUp() override {
    owner = korvane::NewHeap();
    heap = owner.get();
    ASSERT_NE(heap, nullptr);
  }

  // The parameter and state block, byte for byte, with the materials it points to.
  std::vector<unsigned char> Snapshot() const {
    const size_t start = offsetof(THeap, Nodes);
    const size_t block = sizeof(THeap) - start;
    const size_t materials = static_cast<size_t>(heap->MaterialCount) * sizeof(TMaterial);
    std::vector<unsigned char> out(block + materials);
    std::memcpy(out.data(), reinterpret_cast<const unsigned char*>(heap) + start, block);
    if (materials > 0)
      std::memcpy(out.data() + block, heap->Materials, materials);
    return out;
  }

  korvane::HeapPtr owner;
  // The owner's record, as the engine's calls take it.
  THeap* heap = nullptr;
};
