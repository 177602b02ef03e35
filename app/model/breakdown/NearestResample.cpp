/*
 * Carries values from one regular 3D grid onto another by nearest-cell lookup. The old column of
 * each new column and the old row of each new row are worked out once. Then each new level picks
 * its old level, and the output is filled level by level, row by row. A level with no old
 * counterpart is filled wholly with the free value.
 */
#include "model/breakdown/NearestResample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Maps a position in [start, start + extent) onto one of n cells by floor. Results are clamped to
// 0 below and n-1 above, and a NaN falls to 0 through the !(f >= 0) test. Example: position 2.5,
// start 0, extent 10, n 4 gives floor(1.0) = 1.
int OldIndex(double position, double start, double extent, int n) {
  if (n <= 1 || extent == 0)
    return 0;
  const double f = std::floor((position - start) / extent * n);
  if (!(f >= 0))
    return 0;
  if (f >= n - 1)
    return n - 1;
  return static_cast<int>(f);
}

// The old level of new level k, or -1 when it takes the free value.
int OldLevel(int k, int oldLevels, int newLevels, TLevelMatch match) {
  // Treats levels as unit slabs, looking up the centre k + 0.5 over an extent of newLevels.
  // Example: 3 new levels over 6 old, k = 1 gives floor(1.5 / 3 * 6) = 3.
  if (match == TLevelMatch::Cells || newLevels <= 1 || oldLevels <= 1)
    return OldIndex(k + 0.5, 0.0, newLevels, oldLevels);
  const int last = oldLevels - 1;
  // Scales by the last index. Example: k = 1 of 3 new planes over 5 old gives lround(1 * 4 / 2) =
  // 2.
  const int nearest = static_cast<int>(std::lround(static_cast<double>(k) * last / (newLevels - 1)));
  if (match == TLevelMatch::Nodes || k == 0 || k == newLevels - 1)
    return nearest;
  // With only two old planes, both are plates and no inner source exists.
  if (oldLevels <= 2)
    return -1;
  // Keeps inner planes off the plates. Example: 4 old and 10 new planes, k = 1 gives lround(3 / 9)
  // = 0, which is clamped to 1.
  return std::clamp(nearest, 1, last - 1);
}

} // namespace

std::vector<double> ResampleNearest(const double* oldValues, const TGridBox& o, const TGridBox& n, TLevelMap levels) {
  std::vector<double> fresh;
  if (!oldValues || o.nx <= 0 || o.ny <= 0 || o.nz <= 0 || n.nx <= 0 || n.ny <= 0 || n.nz <= 0)
    return fresh;
  // The size is computed in size_t, so large grids do not overflow int.
  fresh.resize(static_cast<size_t>(n.nx) * n.ny * n.nz);
  std::vector<int> columns(static_cast<size_t>(n.nx)), rows(static_cast<size_t>(n.ny));
  for (int i = 0; i < n.nx; ++i)
    columns[static_cast<size_t>(i)] = OldIndex(n.x + (i + 0.5) * n.dx / n.nx, o.x, o.dx, o.nx);
  for (int j = 0; j < n.ny; ++j)
    rows[static_cast<size_t>(j)] = OldIndex(n.y + (j + 0.5) * n.dy / n.ny, o.y, o.dy, o.ny);
  size_t at = 0;
  for (int k = 0; k < n.nz; ++k) {
    const int ok = OldLevel(k, o.nz, n.nz, levels.match);
    if (ok < 0) {
      const size_t levelSize = static_cast<size_t>(n.nx) * n.ny;
      std::fill_n(fresh.begin() + static_cast<std::ptrdiff_t>(at), levelSize, levels.freeValue);
      at += levelSize;
      continue;
    }
    for (int j = 0; j < n.ny; ++j) {
      // Old index = (level * ny + row) * nx + column.
      const double* row = oldValues + (static_cast<size_t>(ok) * o.ny + rows[static_cast<size_t>(j)]) * o.nx;
      for (int i = 0; i < n.nx; ++i)
        fresh[at++] = row[columns[static_cast<size_t>(i)]];
    }
  }
  return fresh;
}
