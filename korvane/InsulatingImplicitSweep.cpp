// The implicit scheme's sweeps of a lattice without conducting materials.
#include "ImplicitScheme.h"
#include "SweepRun.h"

namespace korvane::sweep {

void RunInsulatingImplicitSweep(THeap& h, const double* denominators, const unsigned char* plainRows,
                                const ChannelTerms* channels, const WorkerPool& pool, SweepScratch& scratch) {
  if (denominators)
    RunSweep(h, ImplicitSchemeOf<true, true>(h, denominators, plainRows, channels), pool, scratch);
  else
    RunSweep(h, ImplicitSchemeOf<false, true>(h, nullptr, plainRows, channels), pool, scratch);
}

} // namespace korvane::sweep
