// The implicit scheme's sweeps: the sweep orders instantiated for its cells
// where the lattice conducts; an insulating one is swept in
// InsulatingImplicitSweep.cpp.
#include "ImplicitScheme.h"
#include "SweepRun.h"

namespace korvane::sweep {

void RunImplicitSweep(THeap& h, const double* denominators, const unsigned char* plainRows,
                      const ChannelTerms* channels, const WorkerPool& pool, SweepScratch& scratch) {
  if (!AnyConductiveMaterial(h))
    return RunInsulatingImplicitSweep(h, denominators, plainRows, channels, pool, scratch);
  if (denominators)
    RunSweep(h, ImplicitSchemeOf<true>(h, denominators, plainRows, channels), pool, scratch);
  else
    RunSweep(h, ImplicitScheme(h, nullptr, plainRows, channels), pool, scratch);
}

} // namespace korvane::sweep
