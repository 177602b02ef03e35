// The record as a run call found it, kept so that a call the program breaks
// off gives the record back unchanged: the call made again then computes what
// it would have computed the first time, bit for bit.
#ifndef KORVANE_RUN_CHECKPOINT_H
#define KORVANE_RUN_CHECKPOINT_H

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "korvane.h"

namespace korvane {

class RunCheckpoint {
public:
  struct Buffers {
    std::vector<std::uint8_t> block;
    std::vector<double> electrodes;
    std::vector<double> cells;
    std::vector<TNode> nodes;
  };
  // The calling thread's buffers, kept between calls so that the steps of a
  // run allocate none.
  static Buffers& ThreadBuffers();

  // Keeps, in buffers, the parameter and state block, the per-electrode
  // arrays, the random generator, the lattice arrays named (at most ten, over
  // the lattice in use; a null entry is skipped) and, with withNodes, the node
  // list.
  RunCheckpoint(THeap& h, Buffers& buffers, std::initializer_list<double*> lattice, bool withNodes);
  RunCheckpoint(const RunCheckpoint&) = delete;
  RunCheckpoint& operator=(const RunCheckpoint&) = delete;

  // Puts back everything kept.
  void Restore();

private:
  static constexpr int kMostArrays = 10;

  THeap& h_;
  Buffers& kept_;
  std::array<double*, kMostArrays> lattice_{};
  int arrays_ = 0;
  int cells_;
  bool withNodes_;
  std::int32_t nodeCapacity_ = 0;
  std::uint32_t random_;
};

} // namespace korvane

#endif // KORVANE_RUN_CHECKPOINT_H
