// Inverse distances, minimum curvature and kriging: the known cells are the
// data, the open cells the output points, handed to the solvers by rows or
// batches. A NaN answer leaves its cell as it was.
#include <algorithm>
#include <cmath>
#include <vector>

#include "arraybuild/GridFill.h"
#include "calc/GriddingSolvers.h"
#include "data/ArrayBuildProgress.h"

namespace {

// Parallel arrays: the same index in each array refers to the same known cell.
struct TScatter {
  std::vector<double> x;
  std::vector<double> y;
  std::vector<double> value;
};

TScatter KnownScatter(const TFillGrid& grid, const TKnownMask& known) {
  TScatter data;
  for (int j = 0; j < grid.ny; ++j)
    for (int i = 0; i < grid.nx; ++i)
      if (known[static_cast<size_t>(j) * grid.nx + i]) {
        data.x.push_back(grid.columnX[i]);
        data.y.push_back(grid.rowY[j]);
        data.value.push_back(grid.At(i, j));
      }
  return data;
}

// The percent is capped at 100, because callers can overshoot it.
bool StepDone(int percent, TArrayBuildProgress& progress) {
  progress.SetProgress(std::min(percent, 100));
  progress.LetEventsThrough();
  return !progress.Cancelled();
}

// NaN leaves the cell as it was; any other value is clamped into [minimum, maximum]. With 0 and 10
// as the limits, -3 is stored as 0 and 12 as 10. cell is a flat row-major index into grid.values.
void StoreClamped(TFillGrid& grid, int cell, double value, double minimum, double maximum) {
  if (std::isnan(value))
    return;
  grid.values[cell] = value < minimum ? minimum : (value > maximum ? maximum : value);
}

// The frame of minimum curvature and kriging: x and y scaled to a chosen width
// of the array, then y stretched by the anisotropy.
struct TFrame {
  double scale = 1;
  bool scaled = false;
  double anisotropy = 1;

  // x is only scaled; anisotropy stretches y alone.
  double X(double x) const { return scaled ? x * scale : x; }
  double Y(double y) const {
    const double s = scaled ? y * scale : y;
    // Scaling comes first, then anisotropy: with scale 0.5 and anisotropy 2, y = 10 becomes 5 and
    // then 10.
    return anisotropy != 1.0 ? s * anisotropy : s;
  }
};

TFrame MakeFrame(const TFillGrid& grid, bool newWidthOn, double width, double anisotropy) {
  TFrame frame;
  // An array without width has nothing to scale to.
  frame.scaled = newWidthOn && grid.worldWidth != 0;
  // For example, a width of 1000 over a world width of 250 gives a scale of 4.
  frame.scale = frame.scaled ? width / grid.worldWidth : 1;
  frame.anisotropy = anisotropy;
  return frame;
}

// The array's world rectangle in frame coordinates, as x low, x high, y low, y high.
void FrameRect(const TFillGrid& grid, const TFrame& frame, double rect[4]) {
  rect[0] = frame.X(grid.worldX);
  rect[1] = frame.X(grid.worldX + grid.worldWidth);
  rect[2] = frame.Y(grid.worldY);
  rect[3] = frame.Y(grid.worldY + grid.worldHeight);
  // A negative width, scale or anisotropy would put an end pair high before low; the swaps restore
  // low first.
  if (rect[0] > rect[1])
    std::swap(rect[0], rect[1]);
  if (rect[2] > rect[3])
    std::swap(rect[2], rect[3]);
}

// The data get the same transform as the output points, so the solver sees both in one frame.
void ToFrame(const TFrame& frame, TScatter& data) {
  for (double& v : data.x)
    v = frame.X(v);
  for (double& v : data.y)
    v = frame.Y(v);
}

} // namespace

// IDW uses no frame: y is stretched by idwAnisotropy and x is left as it is. Open cells go to the
// solver one row at a time.
void FillByIDW(TFillGrid& grid, const TKnownMask& known, const TArrayBuildParams& params,
               TArrayBuildProgress& progress) {
  const TScatter data = KnownScatter(grid, known);
  const double stretch = params.idwAnisotropy;
  std::vector<double> dataXY(2 * data.x.size());
  for (size_t k = 0; k < data.x.size(); ++k) {
    // The solver takes the known points as interleaved x, y pairs in two dimensions.
    dataXY[2 * k] = data.x[k];
    dataXY[2 * k + 1] = stretch != 1.0 ? data.y[k] * stretch : data.y[k];
  }
  // The weight count is kept within 0 and MaxIdwWeights.
  const int weightCount = std::clamp(params.idwWeightCount, 0, static_cast<int>(TArrayBuildParams::MaxIdwWeights));
  std::vector<double> outXY;
  std::vector<double> outValues;
  std::vector<int> cells;
  for (int j = 0; j < grid.ny; ++j) {
    outXY.clear();
    cells.clear();
    for (int i = 0; i < grid.nx; ++i) {
      // c is both the mask index and the grid.values index that StoreClamped writes.
      const int c = j * grid.nx + i;
      if (known[static_cast<size_t>(c)])
        continue;
      outXY.push_back(grid.columnX[i]);
      outXY.push_back(stretch != 1.0 ? grid.rowY[j] * stretch : grid.rowY[j]);
      cells.push_back(c);
    }
    outValues.assign(cells.size(), 0);
    if (!cells.empty())
      SolveIDW(dataXY.data(), data.value.data(), static_cast<int>(data.x.size()), 2, outXY.data(),
               static_cast<double>(cells.size()), outValues.data(), params.idwWeights, weightCount);
    for (size_t k = 0; k < cells.size(); ++k)
      StoreClamped(grid, cells[k], outValues[k], -INFINITY, INFINITY);
    if (!StepDone((j + 1) * 100 / grid.ny, progress))
      return;
  }
}

// Unlike IDW and kriging, this method sends open cells in batches across the whole grid rather
// than row by row.
void FillByMinCurvature(TFillGrid& grid, const TKnownMask& known, const TArrayBuildParams& params,
                        TArrayBuildProgress& progress) {
  TScatter data = KnownScatter(grid, known);
  const TFrame frame = MakeFrame(grid, params.mcNewWidthOn, params.mcWidth, params.mcAnisotropy);
  ToFrame(frame, data);
  double rect[4];
  FrameRect(grid, frame, rect);

  const int cellCount = grid.CellCount();
  // The batch size counts open cells and is a tenth of all cells, kept between 1 and 1000000:
  // 50000 cells give batches of 5000, and 5 cells give batches of 1.
  const int batch = std::clamp(cellCount / 10, 1, 1000000);
  std::vector<double> outX, outY, outValues;
  std::vector<int> cells;
  // scanned advances only in the inner loop, so each batch resumes where the previous one stopped.
  for (int scanned = 0; scanned < cellCount;) {
    outX.clear();
    outY.clear();
    cells.clear();
    for (; scanned < cellCount && static_cast<int>(cells.size()) < batch; ++scanned) {
      if (known[static_cast<size_t>(scanned)])
        continue;
      // The column and row are recovered from the flat index: with nx = 4, scanned = 9 gives i = 1
      // and j = 2.
      outX.push_back(frame.X(grid.columnX[scanned % grid.nx]));
      outY.push_back(frame.Y(grid.rowY[scanned / grid.nx]));
      cells.push_back(scanned);
    }
    outValues.assign(cells.size(), 0);
    if (!cells.empty())
      SolveMinCurvature(rect, data.x.data(), data.y.data(), data.value.data(), static_cast<int>(data.x.size()),
                        outX.data(), outY.data(), static_cast<int>(cells.size()), outValues.data(), params.mcDetrend,
                        params.mcBlockLimit, params.mcNeighbourMinimum, params.mcSingleSystemLimit);
    for (size_t k = 0; k < cells.size(); ++k)
      StoreClamped(grid, cells[k], outValues[k], params.mcMinimum, params.mcMaximum);
    // The product is computed in long long so that scanned * 100 cannot overflow. At the end,
    // scanned equals cellCount, so with 10 cells the result is 110, which StepDone caps at 100.
    if (!StepDone(static_cast<int>((static_cast<long long>(scanned) + 1) * 100 / cellCount), progress))
      return;
  }
}

void FillByKriging(TFillGrid& grid, const TKnownMask& known, const TArrayBuildParams& params,
                   TArrayBuildProgress& progress) {
  TScatter data = KnownScatter(grid, known);
  const TFrame frame = MakeFrame(grid, params.krigingNewWidthOn, params.krigingWidth, params.krigingAnisotropy);
  ToFrame(frame, data);
  double rect[4];
  FrameRect(grid, frame, rect);
  const double ranges[2] = {params.krigingRangeX, params.krigingRangeY};
  // With automatic ranges the solver gets no ranges; otherwise it gets the x and y ranges exactly
  // as given.
  const double* givenRanges = params.krigingAutomaticRanges ? nullptr : ranges;

  std::vector<double> outX, outY, outValues;
  std::vector<int> cells;
  for (int j = 0; j < grid.ny; ++j) {
    outX.clear();
    outY.clear();
    cells.clear();
    for (int i = 0; i < grid.nx; ++i) {
      const int c = j * grid.nx + i;
      if (known[static_cast<size_t>(c)])
        continue;
      outX.push_back(frame.X(grid.columnX[i]));
      outY.push_back(frame.Y(grid.rowY[j]));
      cells.push_back(c);
    }
    outValues.assign(cells.size(), 0);
    if (!cells.empty())
      SolveKriging(rect, data.x.data(), data.y.data(), data.value.data(), static_cast<int>(data.x.size()), outX.data(),
                   outY.data(), static_cast<int>(cells.size()), outValues.data(), params.krigingDetrend, givenRanges,
                   params.krigingNugget, params.krigingBlockLimit, params.krigingNeighbourMinimum,
                   params.krigingSingleSystemLimit, params.krigingRangeFactor);
    for (size_t k = 0; k < cells.size(); ++k)
      StoreClamped(grid, cells[k], outValues[k], params.krigingMinimum, params.krigingMaximum);
    if (!StepDone((j + 1) * 100 / grid.ny, progress))
      return;
  }
}
