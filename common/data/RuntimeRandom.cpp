/*
 * Creates the shared generator with seed 1 on its first call.
 */
#include "data/RuntimeRandom.h"

TRuntimeRandom& RuntimeRandom() {
  static TRuntimeRandom shared(1);
  return shared;
}
