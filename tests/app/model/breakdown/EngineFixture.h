#pragma once

#include <HeapOwner.h>
#include <korvane.h>

#include <gtest/gtest.h>

// One engine record for a whole suite: it is large, and these tests only
// read its layout or write a few small lattices.
class TEngineSuite : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    owner = korvane::NewHeap();
    engine = owner.get();
    ASSERT_NE(engine, nullptr);
  }
  static void TearDownTestSuite() {
    engine = nullptr;
    owner.reset();
  }
  void SetUp() override {
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(THeapSetLatticeSize(engine, 5, 6, 4));
    THeapSetDefaults(engine);
  }
  static inline korvane::HeapPtr owner;
  // The owner's record, as the engine's calls take it.
  static inline THeap* engine = nullptr;
};
