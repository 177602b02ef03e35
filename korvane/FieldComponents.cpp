// The field components that follow from the potential.
#include <cmath>

#include "Engine.h"

namespace korvane {

void ComputeFieldComponents(THeap& h) {
  const int n1 = h.N1, n2 = h.N2, n3 = h.N3;
  const int plane = n1 * n3;
  const double* phi = h.Potential;
  const double s1 = h.CellSize1, s2 = h.CellSize2, s3 = h.CellSize3;
  for (int i2 = 0; i2 < n2; ++i2) {
    for (int i3 = 0; i3 < n3; ++i3) {
      const int base = CellIndex(h, 0, i2, i3);
      const int lower3 = (WrapOnce(i3 - 1, n3) - i3) * n1;
      for (int i1 = 0; i1 < n1; ++i1) {
        const int c = base + i1;
        const double v = phi[c];
        const int c1m = i1 == 0 ? c + n1 - 1 : c - 1;
        const double fx = (phi[c1m] - v) / s1;
        // The bottom plane has no lower link; it takes the one above it.
        const double fy = i2 > 0 ? (phi[c - plane] - v) / s2 : (v - phi[c + (n2 > 1 ? plane : 0)]) / s2;
        const double fz = (phi[c + lower3] - v) / s3;
        h.FieldX[c] = fx;
        h.FieldY[c] = fy;
        h.FieldZ[c] = fz;
        h.FieldAbs[c] = std::sqrt(fx * fx + fy * fy + fz * fz);
      }
    }
  }
}

} // namespace korvane
