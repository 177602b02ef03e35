// The explicit scheme's sweeps: the sweep orders instantiated for its cells.
#include "ExplicitScheme.h"
#include "SweepRun.h"

namespace korvane::sweep {

// Picks one of four ExplicitSchemeOf instantiations at run time, so the sweep's inner loop carries
// no test for the two optional arrays.
void RunExplicitSweep(THeap& h, const double* sources, const unsigned char* free, const unsigned char* plainRows,
                      const double* denominators, const WorkerPool& pool, SweepScratch& scratch) {
  // Non-null denominators selects the Hoisted form, which reads each cell's denominator, filled
  // once per solution by MarkPlainRows, instead of recomputing it.
  if (denominators) {
    if (sources)
      RunSweep(h, ExplicitSchemeOf<true, true>(h, sources, free, plainRows, denominators), pool, scratch);
    else
      RunSweep(h, ExplicitSchemeOf<false, true>(h, nullptr, free, plainRows, denominators), pool, scratch);
    return;
  }
  // Null sources means zero charge: the scheme adds a constant +0 and reads no charge array.
  if (sources)
    RunSweep(h, ExplicitSchemeOf<true>(h, sources, free, plainRows), pool, scratch);
  else
    RunSweep(h, ExplicitSchemeOf<false>(h, nullptr, free, plainRows), pool, scratch);
}

} // namespace korvane::sweep
