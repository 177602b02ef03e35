// The natural-neighbour interpolation of the suites: scattered points in,
// values at the given probes out, written into the probes themselves.
#pragma once

#include "calc/nnlib/nn.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace nntest {

// Interpolates at the probes with method (0 linear, 1 Sibson, 2 non-Sibsonian).
inline std::vector<point> Interpolate(std::vector<point> in, std::vector<point> out, int method, int scaling = 0) {
  int nout = static_cast<int>(out.size());
  point* pout = out.data();
  const int status = nn_interpolate_scattered(static_cast<int>(in.size()), in.data(), method, scaling, &nout, &pout, -1,
                                              -1, 0, -1, -1, -DBL_MAX, 1.0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(pout, out.data());
  return out;
}

} // namespace nntest
