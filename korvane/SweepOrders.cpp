// The sweep orders' shared plans and the threaded schedule (see SweepRun.h).
#include "SweepRun.h"

namespace korvane::sweep {
namespace {

SweepSchedule gSchedule = SweepSchedule::Automatic;

} // namespace

// The Jacobi sweep's new values into place, in one block per thread.
void CopyLattice(double* to, const double* from, int count, const WorkerPool& pool) {
  pool.Split([&](int t, int parts) {
    const PartRange r = PartOf(count, t, parts);
    std::memcpy(to + r.begin, from + r.begin, sizeof(double) * (r.end - r.begin));
  });
}

// The sweep's planes in sweep order, cut into units. Inner planes go through
// the pipeline in groups of up to `group` planes, unless a channel joins two in
// a way that the pipeline's row lag or (on several threads) the wavefront's
// does not cover.
void PlanUnits(const THeap& h, const Directions& dir, const std::vector<unsigned char>* notes, int group,
               std::vector<Unit>& units) {
  const int n2 = h.N2;
  auto note = [&](int i2, unsigned char flag) { return notes && ((*notes)[i2] & flag) != 0; };
  auto joined = [&](int a, int b) {
    const int lower = std::min(a, b);
    return note(lower, kChannelToNextPlane) || note(lower, kWholePlaneToNext);
  };
  // Built from the lowest plane up whatever the direction, and turned round
  // for a sweep from the top: the units are then the same planes in both
  // directions, which lets every thread keep its planes from sweep to sweep.
  units.clear();
  int i2 = 0;
  while (i2 < n2) {
    Unit unit{};
    while (unit.count < group && i2 + unit.count < n2) {
      const int next = i2 + unit.count;
      if (next == 0 || next == n2 - 1 || (unit.count > 0 && joined(next - 1, next)))
        break;
      if (unit.count > 0 && note(next - 1, kChannelLeansBack))
        unit.rowLag = 2;
      unit.planes[unit.count++] = next;
    }
    if (unit.count < 2) {
      unit.count = 1;
      unit.planes[0] = i2;
    }
    for (int j = 0; j < unit.count; ++j)
      unit.withNodes = unit.withNodes || note(unit.planes[j], kPlaneWithNodes);
    unit.rowPairs = unit.count == 1 && group >= 2 && i2 > 0 && i2 < n2 - 1 && !unit.withNodes;
    units.push_back(unit);
    i2 += unit.count;
  }
  if (!dir.back2)
    return;
  std::reverse(units.begin(), units.end());
  for (Unit& unit : units)
    std::reverse(unit.planes, unit.planes + unit.count);
}

// The inner planes of a one-thread sweep in sweep order with the step at
// which each enters the pipeline of up to `group` planes: as soon as the plane
// before it is a row ahead (two where a channel between them leans a row back,
// all of its rows where a channel joins them across the axis-3 wrap) and
// fewer than `group` planes are in work. count inner planes from the first
// in sweep order.
void PlanPipeline(const THeap& h, const Directions& dir, const std::vector<unsigned char>* notes, int group, int count,
                  PipelinePlan& plan) {
  const int n2 = h.N2, n3 = h.N3;
  auto note = [&](int i2, unsigned char flag) { return notes && ((*notes)[i2] & flag) != 0; };
  plan.planes.resize(count);
  plan.starts.resize(count);
  plan.withNodes.resize(count);
  plan.tallies.assign(count, Tally{});
  for (int q = 0; q < count; ++q) {
    const int i2 = dir.back2 ? n2 - 2 - q : 1 + q;
    plan.planes[q] = i2;
    plan.withNodes[q] = note(i2, kPlaneWithNodes) ? 1 : 0;
    if (q == 0) {
      plan.starts[q] = 0;
      continue;
    }
    const int lower = std::min(i2, plan.planes[q - 1]);
    const int lag = note(lower, kChannelToNextPlane) || note(lower, kWholePlaneToNext) ? n3
                    : note(lower, kChannelLeansBack)                                   ? 2
                                                                                       : 1;
    plan.starts[q] = plan.starts[q - 1] + lag;
    if (q >= group)
      plan.starts[q] = std::max(plan.starts[q], plan.starts[q - group] + n3);
  }
}

SweepSchedule CurrentSweepSchedule() { return gSchedule; }

} // namespace korvane::sweep

namespace korvane {

void SetSweepSchedule(SweepSchedule schedule) { sweep::gSchedule = schedule; }

} // namespace korvane
