/*
 * Holds a lock-guarded copy of the engine's node tree and two statistics blocks. Each publishing
 * method captures from the engine first and takes the lock only for the assignments and the tree
 * copy. Publish renews the tree and both statistics blocks together; PublishStatistics renews only
 * the live block.
 */
#include "model/breakdown/ModelSnapshot.h"

TModelSnapshot::TModelSnapshot() { TTreeNew(&tree); }

// Releases the tree through TTreeDelete, the pair of the TTreeNew in the constructor.
TModelSnapshot::~TModelSnapshot() { TTreeDelete(&tree); }

bool TModelSnapshot::Publish(const THeap& engine, const TValues_integral& outputs) {
  // The capture runs outside the lock, so readers wait only for the assignments.
  TEngineStatistics s = TEngineStatistics::Capture(engine, outputs);
  std::lock_guard<std::mutex> lock(mutex);
  // The value is copied here before it is moved below. Moving first would leave statistics with a
  // moved-from value.
  statistics = s;
  statisticsOfTree = std::move(s);
  return SetTreeLocked(engine.Nodes);
}

void TModelSnapshot::PublishStatistics(const THeap& engine, const TValues_integral& outputs) {
  TEngineStatistics s = TEngineStatistics::Capture(engine, outputs);
  std::lock_guard<std::mutex> lock(mutex);
  statistics = std::move(s);
}

bool TModelSnapshot::SetTree(const TTree& source) {
  std::lock_guard<std::mutex> lock(mutex);
  return SetTreeLocked(source);
}

// The caller must already hold the mutex. Success means TTreeCopy reports as many nodes as the
// source holds.
bool TModelSnapshot::SetTreeLocked(const TTree& source) {
  // A copy that cannot allocate leaves the old list whole.
  return TTreeCopy(&tree, &source) == source.count;
}

TEngineStatistics TModelSnapshot::Statistics() const {
  std::lock_guard<std::mutex> lock(mutex);
  return statistics;
}

TEngineStatistics TModelSnapshot::StatisticsOfTree() const {
  std::lock_guard<std::mutex> lock(mutex);
  return statisticsOfTree;
}

int TModelSnapshot::NodeCount() const {
  std::lock_guard<std::mutex> lock(mutex);
  return tree.count;
}
