// The two natural-neighbour methods. Cells the interpolators cannot reach
// (outside the hull of the known cells) keep the values they had.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "arraybuild/GridFill.h"
#include "calc/SimplexInterp.h"
#include "calc/nnlib/nn.h"
#include "data/ArrayBuildProgress.h"

namespace {

// After a row: progress, events, and whether to go on.
bool RowDone(const TFillGrid& grid, int row, TArrayBuildProgress& progress) {
  // Percent of rows done, using integer division: with ny = 3, rows 0, 1 and 2 give 33, 66 and
  // 100. A false return stops the caller after the current row, and cells already written keep
  // their new values.
  progress.SetProgress((row + 1) * 100 / grid.ny);
  progress.LetEventsThrough();
  return !progress.Cancelled();
}

// Known cells in row-major order, each with its x from columnX, its y from rowY and its cell value
// as z.
std::vector<point> KnownPoints(const TFillGrid& grid, const TKnownMask& known) {
  std::vector<point> points;
  for (int j = 0; j < grid.ny; ++j)
    for (int i = 0; i < grid.nx; ++i)
      if (known[static_cast<size_t>(j) * grid.nx + i])
        points.push_back({grid.columnX[i], grid.rowY[j], grid.At(i, j)});
  return points;
}

} // namespace

void FillByNN1(TFillGrid& grid, const TKnownMask& known, TArrayBuildProgress& progress) {
  std::vector<point> points = KnownPoints(grid, known);
  // Each site takes three packed doubles, and sites holds pointers into this buffer. The buffer is
  // sized in full up front and never resized, so those pointers stay valid.
  std::vector<double> siteData(points.size() * 3);
  std::vector<const double*> sites(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    siteData[3 * k] = points[k].x;
    siteData[3 * k + 1] = points[k].y;
    siteData[3 * k + 2] = points[k].z;
    sites[k] = &siteData[3 * k];
  }
  const double lower[2] = {grid.boundsX1, grid.boundsY1};
  const double upper[2] = {grid.boundsX2, grid.boundsY2};
  // The corners of the bounds box in two dimensions: lower then upper.
  const double* bounds[2] = {lower, upper};
  simplex_interp_init(sites.data(), static_cast<int>(sites.size()), 2, bounds);
  for (int j = 0; j < grid.ny; ++j) {
    for (int i = 0; i < grid.nx; ++i) {
      // Only open cells are evaluated. A false return from simplex_interp_value leaves the cell
      // untouched.
      if (known[static_cast<size_t>(j) * grid.nx + i])
        continue;
      const double at[2] = {grid.columnX[i], grid.rowY[j]};
      double value = 0;
      if (simplex_interp_value(at, &value))
        grid.At(i, j) = value;
    }
    // On cancel the loop breaks rather than returns, so simplex_interp_free still runs.
    if (!RowDone(grid, j, progress))
      break;
  }
  simplex_interp_free();
}

void FillByNN2(TFillGrid& grid, const TKnownMask& known, const TArrayBuildParams& params,
               TArrayBuildProgress& progress) {
  std::vector<point> points = KnownPoints(grid, known);
  // The driver frees an output block it is given without points, so the row's
  // block comes from malloc.
  point* row = static_cast<point*>(std::malloc(sizeof(point) * static_cast<size_t>(grid.nx)));
  if (row == nullptr)
    return;
  std::vector<int> columns;
  for (int j = 0; j < grid.ny; ++j) {
    columns.clear();
    for (int i = 0; i < grid.nx; ++i)
      if (!known[static_cast<size_t>(j) * grid.nx + i]) {
        // Open cells are packed at the front of row in column order, and columns maps each slot k
        // back to its column i.
        row[columns.size()] = {grid.columnX[i], grid.rowY[j], 0};
        columns.push_back(i);
      }
    int count = static_cast<int>(columns.size());
    // A row with no open cells passes no block at all.
    point* out = count > 0 ? row : nullptr;
    // count and out go by address, so the driver may change either of them.
    nn_interpolate_scattered(static_cast<int>(points.size()), points.data(), params.nn2Method, params.nn2Scaling,
                             &count, &out, -1, -1, 0, -1, -1, -DBL_MAX, 1.0);
    // Results are read only from our own block, and k is bounded by both count and columns, so a
    // changed count cannot read past either.
    if (out == row)
      for (int k = 0; k < count && k < static_cast<int>(columns.size()); ++k)
        if (!std::isnan(row[k].z))
          grid.At(columns[static_cast<size_t>(k)], j) = row[k].z;
    // A block that the driver put in place of ours is released here.
    if (out != row && out != nullptr)
      std::free(out);
    if (!RowDone(grid, j, progress))
      break;
  }
  std::free(row);
}
