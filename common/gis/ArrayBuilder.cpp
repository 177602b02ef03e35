/*
 * Fills an array's open cells from reper values. CollectKnownCells writes each object's value into
 * the cells under it, marks those cells in a mask and tracks their range. MakeFillGrid then hands
 * the array's own data and cell centres to FillOpenCells, which fills the cells the mask leaves
 * open. BuildArrayRange runs these steps in order and puts the array's values back when nothing
 * counts as known. Progress goes to one shared pointer, or to a silent sink when none is
 * installed.
 */
#include "gis/ArrayBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arraybuild/GridFill.h"
#include "data/NoValue.h"
#include "data/NullArrayBuildProgress.h"
#include "data/SLine.h"
#include "gis/GArray.h"
#include "gis/GIS.h"

namespace {

TNullArrayBuildProgress silentProgress;
// Not owned: the caller keeps it alive while it is installed. Passing nullptr to
// SetArrayBuildProgress brings back the silent sink.
TArrayBuildProgress* installedProgress = nullptr;

// Shape kinds that carry reper values: points, marks and repers (1, 2) at their
// origin, outline objects (3) along their outline.
constexpr int ShapeKindPoint = 1;
constexpr int ShapeKindMark = 2;
constexpr int ShapeKindOutline = 3;

struct TCollector {
  TGArray& array;
  TKnownCells& known;
  // How many sources counted. CollectKnownCells reports success only when this is above zero.
  int count = 0;

  void Note(double value) {
    known.minimum = std::min(known.minimum, value);
    known.maximum = std::max(known.maximum, value);
  }

  void Set(double px, double py, double value) {
    const int cell = array.CellIndexAt(px, py);
    // A position off the grid writes nothing and marks nothing.
    if (cell < 0)
      return;
    array.GetData()[cell] = value;
    known.mask[static_cast<size_t>(cell)] = 1;
  }

  // The start point's cell, then equal steps no longer than a cell.
  void Segment(double x1, double y1, double x2, double y2, double value) {
    Set(x1, y1, value);
    const double across = std::ceil(std::fabs(array.GetNX() * (x2 - x1) / array.GetDX()));
    const double along = std::ceil(std::fabs(array.GetNY() * (y2 - y1) / array.GetDY()));
    // Trace: NX 100, DX 50 and x from 0 to 1.2 give across = ceil(2.4) = 3. With along smaller,
    // three equal steps follow the start cell.
    double steps = std::max(across, along);
    // The negated test also catches NaN. With m at 0 the loop never runs, so s / m never divides
    // by zero and only the start cell is set.
    if (!(steps >= 0) || steps > 1e7) // no extent, or an absurd outline
      steps = steps > 1e7 ? 1e7 : 0;
    const int m = static_cast<int>(steps);
    for (int s = 1; s <= m; ++s)
      Set(x1 + (x2 - x1) * s / m, y1 + (y2 - y1) * s / m, value);
  }

  void Point(const TGObj& object, double value) {
    // Unlike an outline, a point off the grid neither counts nor widens the range.
    if (array.CellIndexAt(object.GetX(), object.GetY()) < 0)
      return;
    Set(object.GetX(), object.GetY(), value);
    Note(value);
    ++count;
  }

  // The value counts even when the outline misses the grid.
  void Outline(const TGObj& object, double value) {
    Note(value);
    TSLine outline;
    object.GetOutline(outline);
    const std::vector<TSPoint>& p = outline.Points();
    const size_t n = p.size();
    for (size_t k = 1; k < n; ++k)
      Segment(p[k - 1].x, p[k - 1].y, p[k].x, p[k].y, value);
    // The closing side joins the last point back to the first. An outline of a single point sets
    // no cell but still counts.
    if (outline.Closed() && n > 1)
      Segment(p[n - 1].x, p[n - 1].y, p[0].x, p[0].y, value);
    ++count;
  }

  // A border cell keeps its value; one without a value is known all the
  // same but, as everywhere, stays out of the range.
  void KeepBorderCell(size_t cell) {
    known.mask[cell] = 1;
    const double value = array.GetData()[cell];
    if (!IsNoValue(value))
      Note(value);
  }

  // Before the objects, whose values win in their cells.
  void PresentValues() {
    const double* data = array.GetData();
    for (size_t cell = 0; cell < known.mask.size(); ++cell)
      if (!IsNoValue(data[cell])) {
        known.mask[cell] = 1;
        Note(data[cell]);
        ++count;
      }
  }

  void FixedBoundary() {
    const int nx = array.GetNX(), ny = array.GetNY();
    auto cell = [nx](int i, int j) {
      return static_cast<size_t>(j) * static_cast<size_t>(nx) + static_cast<size_t>(i);
    };
    for (int i = 0; i < nx; ++i) {
      KeepBorderCell(cell(i, 0));
      KeepBorderCell(cell(i, ny - 1));
      // Corners come from this row loop. The column loop runs only over rows ny - 2 down to 1, so
      // it repeats none of them.
      count += 2;
    }
    for (int j = ny - 2; j >= 1; --j) {
      KeepBorderCell(cell(0, j));
      KeepBorderCell(cell(nx - 1, j));
      count += 2;
    }
  }
};

// Values as they were, for a build that finds nothing known.
struct TArraySnapshot {
  std::vector<double> values;

  explicit TArraySnapshot(TGArray& array) {
    const double* data = array.GetData();
    // An array without data leaves the snapshot empty, and Restore then does nothing.
    if (data != nullptr)
      values.assign(data, data + static_cast<size_t>(array.GetNX()) * array.GetNY());
  }
  void Restore(TGArray& array) const {
    if (!values.empty() && array.GetData() != nullptr)
      std::copy(values.begin(), values.end(), array.GetData());
  }
};

} // namespace

TArrayBuildProgress& GetArrayBuildProgress() {
  return installedProgress != nullptr ? *installedProgress : silentProgress;
}

void SetArrayBuildProgress(TArrayBuildProgress* progress) { installedProgress = progress; }

bool CollectKnownCells(TGArray& array, double lo, double hi, TKnownCells& known) {
  const int nx = array.GetNX(), ny = array.GetNY();
  TGIS* gis = array.GetOwner();
  if (gis == nullptr || nx <= 0 || ny <= 0 || array.GetData() == nullptr)
    return false;
  // The reset comes only after the checks, so an early false leaves known as the caller passed it.
  known = TKnownCells{};
  known.mask.assign(static_cast<size_t>(nx) * ny, 0);
  TCollector collector{array, known};
  if (array.BuildParams().presentValuesKnown)
    collector.PresentValues();
  for (int n = 0; n < gis->GetObjectCount(); ++n) {
    const TGObj* object = gis->GetObject(n);
    if (object == nullptr)
      continue;
    const int kind = object->GetShapeKind();
    if (kind != ShapeKindPoint && kind != ShapeKindMark && kind != ShapeKindOutline)
      continue;
    double value = 0;
    // An object for which FindReperValue finds no value for this array's code within lo and hi
    // adds nothing.
    if (!object->FindReperValue(value, array.GetCode(), lo, hi))
      continue;
    if (kind == ShapeKindOutline)
      collector.Outline(*object, value);
    else
      collector.Point(*object, value);
  }
  // The border goes last, so it keeps whatever value a cell holds by then, object values included.
  if (array.BuildParams().fixedBoundary)
    collector.FixedBoundary();
  return collector.count > 0;
}

TFillGrid MakeFillGrid(TGArray& array) {
  TFillGrid grid;
  // The grid points at the array's own values, so the fill writes straight into the array.
  grid.values = array.GetData();
  grid.nx = array.GetNX();
  grid.ny = array.GetNY();
  grid.cellWidth = array.GetCellWidth();
  grid.cellHeight = array.GetCellHeight();
  grid.columnX.resize(static_cast<size_t>(std::max(grid.nx, 0)));
  grid.rowY.resize(static_cast<size_t>(std::max(grid.ny, 0)));
  double X = 0, Y = 0;
  // Centres are read along row 0 and column 0 only: each column gets one X and each row one Y.
  for (int i = 0; i < grid.nx; ++i) {
    array.GetCellCentreWorld(i, 0, X, Y);
    grid.columnX[static_cast<size_t>(i)] = X;
  }
  for (int j = 0; j < grid.ny; ++j) {
    array.GetCellCentreWorld(0, j, X, Y);
    grid.rowY[static_cast<size_t>(j)] = Y;
  }
  grid.worldX = array.GetWorldX();
  grid.worldY = array.GetWorldY();
  grid.worldWidth = array.GetWorldWidth();
  grid.worldHeight = array.GetWorldHeight();
  array.GetWorldBounds(grid.boundsX1, grid.boundsY1, grid.boundsX2, grid.boundsY2);
  return grid;
}

TRangeBuild BuildArrayRange(TGArray& array, double lo, double hi, TArrayBuildProgress& progress, TKnownCells& known) {
  if (array.GetOwner() == nullptr || array.GetData() == nullptr)
    return TRangeBuild::NothingKnown;
  const TArraySnapshot before(array);
  if (!CollectKnownCells(array, lo, hi, known)) {
    before.Restore(array);
    return TRangeBuild::NothingKnown;
  }
  TFillGrid grid = MakeFillGrid(array);
  // A false from FillOpenCells comes back as Cancelled, and the cells filled so far are not
  // restored.
  if (FillOpenCells(grid, known.mask, array.BuildParams(), progress))
    return TRangeBuild::Built;
  return TRangeBuild::Cancelled;
}

// Delegates to the array's own Build, passing the progress on as given.
bool BuildArray(TGArray& array, TArrayBuildProgress& progress) { return array.Build(progress); }
