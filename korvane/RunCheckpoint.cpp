#include "RunCheckpoint.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "Allocator.h"
#include "Engine.h"
#include "Potential.h"
#include "Random.h"

namespace korvane {
namespace {

// The block after the node list up to the end of the record. The node list is
// kept on its own: its array may have moved while the call grew it.
constexpr std::size_t kBlockStart = offsetof(THeap, Nodes) + sizeof(TTree);
constexpr std::size_t kBlockBytes = sizeof(THeap) - kBlockStart;

// The two progress fields that the program reads while a run call works; they
// are put back as whole values, the rest of the block byte for byte.
constexpr std::size_t kErrorAt = offsetof(THeap, LastIterationError);
constexpr std::size_t kIterationsAt = offsetof(THeap, StepIterations);
static_assert(kBlockStart < kErrorAt && kErrorAt + sizeof(double) <= kIterationsAt);

std::uint8_t* BlockOf(THeap& h) { return reinterpret_cast<std::uint8_t*>(&h) + kBlockStart; }

// Arrays of one double per electrode or per code that a run call writes.
template <class Visit> void ForEachElectrodeArray(THeap& h, Visit&& visit) {
  for (double* a : {h.CodePotentials, h.ElectrodeCharges, h.ElectrodeFluxCharges, h.ElectrodeCurrents,
                    h.ElectrodeDispCurrents, h.ElectrodeWork1, h.ElectrodeWork2})
    visit(a, EngineBlockSize(a) / sizeof(double));
}

void CopyBlockRange(THeap& h, const std::vector<std::uint8_t>& kept, std::size_t from, std::size_t to) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&h) + from, kept.data() + (from - kBlockStart), to - from);
}

} // namespace

RunCheckpoint::Buffers& RunCheckpoint::ThreadBuffers() {
  static thread_local Buffers buffers;
  return buffers;
}

RunCheckpoint::RunCheckpoint(THeap& h, Buffers& buffers, std::initializer_list<double*> lattice, bool withNodes)
    : h_(h), kept_(buffers), cells_(CellCount(h)), withNodes_(withNodes), random_(RandomState()) {
  kept_.block.assign(BlockOf(h), BlockOf(h) + kBlockBytes);
  kept_.electrodes.clear();
  ForEachElectrodeArray(
      h, [&](const double* a, std::size_t n) { kept_.electrodes.insert(kept_.electrodes.end(), a, a + n); });
  assert(lattice.size() <= lattice_.size());
  for (double* a : lattice)
    if (a)
      lattice_[arrays_++] = a;
  kept_.cells.resize(static_cast<std::size_t>(cells_) * arrays_);
  double* to = kept_.cells.data();
  for (int i = 0; i < arrays_; ++i)
    to = std::copy_n(lattice_[i], cells_, to);
  if (withNodes)
    kept_.nodes.assign(h.Nodes.nodes, h.Nodes.nodes + h.Nodes.count);
  nodeCapacity_ = h.Nodes.capacity;
}

void RunCheckpoint::Restore() {
  THeap& h = h_;
  CopyBlockRange(h, kept_.block, kBlockStart, kErrorAt);
  CopyBlockRange(h, kept_.block, kErrorAt + sizeof(double), kIterationsAt);
  CopyBlockRange(h, kept_.block, kIterationsAt + sizeof(int32_t), sizeof(THeap));
  double error;
  int32_t iterations;
  std::memcpy(&error, kept_.block.data() + (kErrorAt - kBlockStart), sizeof error);
  std::memcpy(&iterations, kept_.block.data() + (kIterationsAt - kBlockStart), sizeof iterations);
  StoreLastIterationError(h, error);
  StoreStepIterations(h, iterations);

  const double* from = kept_.electrodes.data();
  ForEachElectrodeArray(h, [&](double* a, std::size_t n) {
    std::copy_n(from, n, a);
    from += n;
  });
  const double* cells = kept_.cells.data();
  for (int i = 0; i < arrays_; ++i, cells += cells_)
    std::copy_n(cells, cells_, lattice_[i]);
  if (withNodes_) {
    std::copy(kept_.nodes.begin(), kept_.nodes.end(), h.Nodes.nodes);
    h.Nodes.count = static_cast<int32_t>(kept_.nodes.size());
    // The array may have grown meanwhile; it keeps its larger block, and the
    // capacity is what it was, as a file of the state stores it.
    h.Nodes.capacity = nodeCapacity_;
  }
  SetRandomState(random_);
}

} // namespace korvane
