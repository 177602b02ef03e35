/*
 * Keeps nz planes of nx by ny cells in one vector, level k starting at element k*nx*ny, and lets
 * the regular array's code serve it through a plane view. The base `values` holds a copy of the
 * shown level, while PlaneData points straight into the volume. A caller that may write through a
 * pointer marks the copy stale, and ShowLevel copies it again before reads that use `values`.
 * Operations meant for every value (fill, offset, range, saving) swap the whole volume into
 * `values` for one base call through TWholeVolume. Building runs the plane builder once per level
 * over its depth band, and loading reads the value block again, since the base reader takes one
 * plane.
 */
#include "gis/GArray3D.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "data/FiniteValue.h"
#include "data/ArrayBuildProgress.h"
#include "data/ByteOrder.h"
#include "gis/ArrayNumeric.h"
#include "gis/GIS.h"
#include "gis/ProfileSample.h"
#include "gis/VolumeArrayEditors.h"

namespace {

// Limits the cell count to INT32_MAX / 8 so that its size in bytes, eight per double, still fits a
// 32-bit int; 1000 by 1000 by 300 cells (3e8) is over that bound and throws. The product is taken
// in 64 bits so it cannot wrap before the check.
int CheckedVolumeSize(int columns, int rows, int levels) {
  const std::int64_t count = static_cast<std::int64_t>(columns) * rows * levels;
  if (count > INT32_MAX / 8)
    throw std::length_error("array volume too large");
  return static_cast<int>(count);
}

// Swaps the plane view for the whole volume for the time of a call to the
// regular array's code, which then works on every value.
class TWholeVolume {
public:
  // The swap exchanges the buffers without copying, and the destructor swaps back, so the plane
  // copy returns to `values` even when the wrapped call throws.
  TWholeVolume(std::vector<double>& plane, std::vector<double>& volume) : plane(plane), volume(volume) {
    plane.swap(volume);
  }
  ~TWholeVolume() { plane.swap(volume); }
  TWholeVolume(const TWholeVolume&) = delete;
  TWholeVolume& operator=(const TWholeVolume&) = delete;

private:
  std::vector<double>& plane;
  std::vector<double>& volume;
};

} // namespace

// --- construction ------------------------------------------------------------

TGArray3D::TGArray3D(TGIS* owner) : TGArray(owner) { Init(); }

TGArray3D::TGArray3D(TGIS* owner, int columns, int rows, int levels, int quantityCode) : TGArray(owner) {
  Init();
  SetCode(quantityCode);
  Resize(columns, rows, levels);
}

void TGArray3D::Init() {
  SetTypeCode(ObjectTypeArray3D);
  SetKindNames("Массив 3D", "Массивы 3D");
  dz = 1.0;
  UpdateCellSize();
}

// --- plane view --------------------------------------------------------------

TVolume TGArray3D::View() const {
  // The view shares the volume's storage: anything written through it lands in the volume, and the
  // plane copy must be refreshed afterwards.
  TVolume view;
  view.values = volume.empty() ? nullptr : const_cast<double*>(volume.data());
  view.ax = {x, dx, nx};
  view.ay = {y, dy, ny};
  view.az = {z, dz, nz};
  return view;
}

// Copies the shown level out of the volume into `values`; with nx = 3, ny = 2 and level 2 it takes
// elements 12 to 17.
void TGArray3D::ShowLevel() {
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  // A volume shorter than nz whole planes leaves the copy empty rather than reading past its end.
  if (volume.empty() || nz <= 0 || plane == 0 || volume.size() < plane * static_cast<size_t>(nz)) {
    values.clear();
  } else {
    const auto first = volume.begin() + static_cast<std::ptrdiff_t>(plane * static_cast<size_t>(level));
    values.assign(first, first + static_cast<std::ptrdiff_t>(plane));
  }
  cellCount = nx * ny;
  levelStale = false;
}

void TGArray3D::ShowLevelIfStale() const {
  if (levelStale)
    const_cast<TGArray3D*>(this)->ShowLevel();
}

double* TGArray3D::PlaneData() {
  // The pointer may be written through, so the copy is marked stale and the next ShowLevelIfStale
  // takes it again.
  levelStale = true; // may be written through
  return const_cast<double*>(std::as_const(*this).PlaneData());
}

const double* TGArray3D::PlaneData() const {
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  // Null while the volume holds fewer than level + 1 whole planes, for example after a failed
  // load.
  if (plane == 0 || volume.size() < plane * static_cast<size_t>(level + 1))
    return nullptr;
  return volume.data() + plane * static_cast<size_t>(level);
}

double* TGArray3D::GetVolumeData() {
  levelStale = true;
  return volume.empty() ? nullptr : volume.data();
}

void TGArray3D::SetLevel(int k) {
  // A level outside 0..nz-1 is ignored and the shown level stays.
  if (k < 0 || k >= nz)
    return;
  level = k;
  ShowLevel();
}

// --- geometry ----------------------------------------------------------------

void TGArray3D::UpdateCellSize() {
  TGArray::UpdateCellSize();
  // With dz = 10 and nz = 5 a level is 2 units deep and there are 0.5 levels per unit; a zero
  // count or depth gives 0 instead of a division by zero.
  levelDepth = nz != 0 ? dz / nz : 0;
  levelsPerDepthUnit = dz != 0 ? nz / dz : 0;
}

void TGArray3D::SetDZ(double value) {
  TGArray::SetDZ(value);
  UpdateCellSize();
}

int TGArray3D::GetCellCount() const { return nx * ny * nz; }

void TGArray3D::Resize(int columns, int rows, int levels) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  levels = std::max(levels, 0);
  // An unchanged size returns at once, keeping the values and the shown level.
  if (columns == nx && rows == ny && levels == nz)
    return;
  const int count = CheckedVolumeSize(columns, rows, levels);
  std::vector<double> fresh(static_cast<size_t>(count), 0.0);
  // The old volume is sampled before nx, ny and nz change, since InterpolateAt reads the grid
  // through View(). With dx = 10 and 4 new columns, the centres lie at x + 1.25, x + 3.75 and so
  // on. Without old data the new cells stay 0.
  if (!volume.empty() && nx > 0 && ny > 0 && nz > 0) {
    size_t c = 0;
    for (int k = 0; k < levels; ++k)
      for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
          InterpolateAt(x + (i + 0.5) * dx / columns, y + (j + 0.5) * dy / rows, z + (k + 0.5) * dz / levels,
                        fresh[c++]);
  }
  volume.swap(fresh);
  nx = columns;
  ny = rows;
  nz = levels;
  // The old level index may exceed the new count, so the view returns to level 0.
  level = 0;
  UpdateCellSize();
  ShowLevel();
}

// The plane resampling of the regular array, once per level.
void TGArray3D::SetWorldRect(double X1, double Y1, double X2, double Y2) {
  ShowLevelIfStale();
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  if (!volume.empty() && plane > 0) {
    double rx1 = X1, ry1 = Y1, rx2 = X2, ry2 = Y2;
    // The corners are taken into relative units before the rectangle moves, in the old grid's
    // terms that ResampleOnto works in.
    WorldToRelative(rx1, ry1);
    WorldToRelative(rx2, ry2);
    // Each level in turn is copied into the plane, resampled by the regular array's code and
    // written back in place.
    for (int k = 0; k < nz; ++k) {
      const auto first = volume.begin() + static_cast<std::ptrdiff_t>(plane * static_cast<size_t>(k));
      values.assign(first, first + static_cast<std::ptrdiff_t>(plane));
      ResampleOnto(rx1, ry1, rx2, ry2);
      std::copy(values.begin(), values.end(), first);
    }
  }
  SetWorldXY(X1, Y1);
  SetWorldWidth(X2 - X1);
  SetWorldHeight(Y2 - Y1);
  UpdateCellSize();
  ShowLevel();
}

bool TGArray3D::GetCellPosition(double u, double v, double w, double& fi, double& fj, double& fk, bool clamp) const {
  bool inside = TGArray::GetCellPosition(u, v, fi, fj, clamp);
  // Counts levels from the top z: with z = 0, dz = 10 and nz = 5, w = 7 gives fk = 3.5, inside
  // level 3.
  fk = (w - z) * levelsPerDepthUnit;
  if (!(fk >= 0 && fk < nz))
    inside = false;
  if (clamp) {
    if (fk < 0)
      fk = 0;
    else if (fk >= nz)
      fk = nz - 1e-10;
  }
  return inside;
}

bool TGArray3D::GetCellIndex(double u, double v, double w, int& i, int& j, int& k, bool clamp) const {
  double fi = 0, fj = 0, fk = 0;
  const bool inside = GetCellPosition(u, v, w, fi, fj, fk, clamp);
  i = arraynum::Trunc(fi);
  j = arraynum::Trunc(fj);
  k = arraynum::Trunc(fk);
  return inside;
}

void TGArray3D::GetCellCentre(int i, int j, int k, double& u, double& v, double& w) const {
  // Indices outside the grid are moved to the nearest edge cell before the centre is taken.
  i = std::clamp(i, 0, std::max(nx - 1, 0));
  j = std::clamp(j, 0, std::max(ny - 1, 0));
  k = std::clamp(k, 0, std::max(nz - 1, 0));
  u = (i + 0.5) * cellWidth + x;
  v = (j + 0.5) * cellHeight + y;
  w = z + (k + 0.5) * levelDepth;
}

bool TGArray3D::GetCellValue(int i, int j, int k, double& value) const {
  const TVolume view = View();
  // Missing data or an index outside the volume gives NoValue and false.
  if (view.values == nullptr || !view.Contains(i, j, k)) {
    value = NoValue;
    return false;
  }
  value = view.values[view.Index(i, j, k)];
  return true;
}

bool TGArray3D::GetVolumeValueAt(double u, double v, double w, double& value) const {
  int i = 0, j = 0, k = 0;
  // Nearest-cell lookup without clamping: a point outside the volume gives NoValue and false.
  if (!GetCellIndex(u, v, w, i, j, k, false)) {
    value = NoValue;
    return false;
  }
  return GetCellValue(i, j, k, value);
}

bool TGArray3D::InterpolateAt(double u, double v, double w, double& value) const {
  return InterpolateVolume(View(), u, v, w, value);
}

// Takes the magnitude of the world depth, so a thickness is never negative.
double TGArray3D::GetLevelThickness() const { return nz != 0 ? std::fabs(GetWorldDepth()) / nz : 0; }

// --- values ------------------------------------------------------------------

void TGArray3D::SetData(const double* source) {
  if (volume.empty() || source == nullptr)
    return;
  // The source must hold nx * ny * nz values, as exactly the volume's size is copied; the copy,
  // data range and drawing range are then refreshed.
  std::copy(source, source + volume.size(), volume.begin());
  ShowLevel();
  UpdateMinMax();
  AutoScaleRange();
}

void TGArray3D::Fill(double value) {
  if (volume.empty())
    return;
  {
    // The base Fill sees the whole volume in `values`; once the scope ends, the plane copy is
    // taken afresh.
    TWholeVolume whole(values, volume);
    TGArray::Fill(value);
  }
  ShowLevel();
}

void TGArray3D::Clear() { Fill(0.0); }

void TGArray3D::FillVolume(double value) {
  // Writes the volume directly instead of through the regular array's Fill, then refreshes the
  // copy.
  std::fill(volume.begin(), volume.end(), value);
  ShowLevel();
}

void TGArray3D::UpdateMinMax() {
  if (volume.empty())
    return;
  // The data range is taken over every level, not just the shown one.
  TWholeVolume whole(values, volume);
  TGArray::UpdateMinMax();
}

void TGArray3D::AddOffset(double offset) {
  {
    TWholeVolume whole(values, volume);
    TGArray::AddOffset(offset);
  }
  ShowLevel();
}

// --- reads through the plane view ---------------------------------------------

// Whole-picture reads take the level afresh: a caller may keep the volume's
// pointer and write through it between two refreshes of its views.
void TGArray3D::Draw(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  ShowLevel();
  TGArray::Draw(x1, y1, x2, y2, target);
}

void TGArray3D::DrawToRect(TMemBitmap* target, int left, int top, int width, int height, bool horizontal) {
  ShowLevel();
  TGArray::DrawToRect(target, left, top, width, height, horizontal);
}

bool TGArray3D::GetValueAt(double px, double py, double& value) const {
  value = NoValue;
  const int index = CellIndexAt(px, py);
  const size_t plane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  // Reads the shown level in the volume directly, so no refresh is needed; a negative index, for a
  // point outside the grid, returns false before the read.
  const size_t at = plane * static_cast<size_t>(level) + static_cast<size_t>(index);
  if (index < 0 || at >= volume.size())
    return false;
  value = volume[at];
  return true;
}

bool TGArray3D::InterpolateAt(double px, double py, double& value) const {
  // Refreshes only a stale copy, unlike Draw, which copies every time.
  ShowLevelIfStale();
  return TGArray::InterpolateAt(px, py, value);
}

bool TGArray3D::GetProfile(double& X1, double& Y1, double& X2, double& Y2, int& n, std::vector<double>& samples,
                           std::vector<double>& distances, int mode) const {
  const_cast<TGArray3D*>(this)->ShowLevel();
  return TGArray::GetProfile(X1, Y1, X2, Y2, n, samples, distances, mode);
}

double TGArray3D::GetAreaValue(const TGObj& object, double& area) const {
  const_cast<TGArray3D*>(this)->ShowLevel();
  return TGArray::GetAreaValue(object, area);
}

// Appends the shown level, so level 2 of an array named Depth reads "Depth, 2".
std::string TGArray3D::GetName() const { return name + ", " + std::to_string(level); }

// --- profile -----------------------------------------------------------------

bool TGArray3D::GetProfile(double& X1, double& Y1, double& Z1, double& X2, double& Y2, double& Z2, int& n,
                           std::vector<double>& samples, std::vector<double>& positions, int mode) const {
  samples.clear();
  positions.clear();
  if (n < 1)
    return false;
  // The endpoints are converted to relative units in place, so the caller's variables come back in
  // the grid's terms.
  WorldToRelative(X1, Y1);
  WorldToRelative(X2, Y2);
  WorldToRelativeZ(Z1);
  WorldToRelativeZ(Z2);
  // A line of no length is refused with both lists left empty.
  const TProfileLine line(X1, Y1, Z1, X2, Y2, Z2, n, GetScaleX(), GetScaleY(), GetScaleZ());
  if (line.Degenerate())
    return false;
  samples.reserve(static_cast<size_t>(n) + 1);
  positions.reserve(static_cast<size_t>(n) + 1);
  // -1 marks a point outside the volume, so the next cell inside starts a new sample.
  long previousCell = -1;
  const TVolume view = View();
  for (int s = 0; s <= n; ++s) {
    double px, py, pz;
    line.PointAt(s, px, py, pz);
    double value = NoValue;
    bool replace = false;
    if (mode == ProfileCellCentres) {
      int i = 0, j = 0, k = 0;
      long cell = -1;
      if (GetCellIndex(px, py, pz, i, j, k, false) && view.Contains(i, j, k)) {
        cell = view.Index(i, j, k);
        // A point in the same cell as the one before sets replace, so that each crossed cell keeps
        // a single sample.
        replace = cell == previousCell && !samples.empty();
        GetCellValue(i, j, k, value);
      } else {
        GetVolumeValueAt(px, py, pz, value);
      }
      previousCell = cell;
    } else if (mode == ProfileInterpolated) {
      InterpolateAt(px, py, pz, value);
    } else {
      // Any other mode takes the value of the cell under the point.
      GetVolumeValueAt(px, py, pz, value);
    }
    AddProfileSample(samples, positions, value, line.DistanceTo(px, py, pz), replace);
  }
  // In cell-centre mode the count can fall below n + 1.
  n = static_cast<int>(samples.size());
  return true;
}

// --- text transfer -----------------------------------------------------------

bool TGArray3D::ExportText(int i1, int j1, int k1, int i2, int j2, int k2, int mode,
                           const std::string& fileName) const {
  return ExportVolumeText(View(), {i1, j1, k1, i2, j2, k2}, mode, fileName);
}

bool TGArray3D::ImportText(int i1, int j1, int k1, int i2, int j2, int k2, int mode, const std::string& fileName,
                           std::string& why) {
  TVolume view = View();
  const bool done = ImportVolumeText(view, {i1, j1, k1, i2, j2, k2}, mode, fileName, why);
  // The import writes through a view onto the volume, so the copy is refreshed whether or not it
  // succeeded.
  ShowLevel();
  return done;
}

// --- building ----------------------------------------------------------------

// Level k holds the world depths from the array's top down to k and k + 1
// levels below it; the last level reaches a little further, so that values at
// the full depth are taken.
void TGArray3D::BuildLevelRange(int k, double thickness, TArrayBuildProgress& progress, std::vector<bool>& built) {
  const double top = GetWorldZ();
  const double sign = GetWorldDepth() < 0 ? -1.0 : 1.0;
  // The last band is stretched by a millionth of a thickness so that a value at the full depth
  // falls inside the half-open range; with top 0, thickness 2 and nz = 5, level 4 covers 8 to
  // 10.000002.
  const double farFactor = k == nz - 1 ? k + 1.000001 : k + 1.0;
  double lo = top + sign * k * thickness;
  double hi = top + sign * farFactor * thickness;
  // A negative world depth makes the bands run downward; the swap keeps lo below hi, so with depth
  // -10 level 4 spans -10.000002 to -8.
  if (lo > hi)
    std::swap(lo, hi);
  progress.SetSubStep(k);
  // The build works on the plane, which is level k for its time.
  const int shown = level;
  // With level set to k, PlaneData points at level k, so BuildRange writes that level in the
  // volume; the shown index is put back once it returns.
  level = k;
  built[static_cast<size_t>(k)] = BuildRange(lo, hi, progress);
  level = shown;
}

bool TGArray3D::Build(TArrayBuildProgress& progress) {
  if (volume.empty() || nx <= 0 || ny <= 0 || nz <= 0)
    return false;
  ShowLevelIfStale();
  // Every level gets the same thickness: the world depth divided by nz.
  const double thickness = GetLevelThickness();
  progress.SetSubStepCount(nz);
  std::vector<bool> built(static_cast<size_t>(nz), false);
  for (int k = 0; k < nz; ++k)
    BuildLevelRange(k, thickness, progress, built);
  TVolume view = View();
  // Levels whose build returned false are then filled by FillFailedLevels in the way levelFillMode
  // selects.
  FillFailedLevels(view, built, levelFillMode);
  UpdateMinMax();
  AutoScaleRange();
  ShowLevel();
  // True when at least one level was built.
  return std::find(built.begin(), built.end(), true) != built.end();
}

// --- persistence -------------------------------------------------------------

void TGArray3D::Save(TTagStream& stream) const {
  // The 3D group carries the level count, shown level and fill mode; the base Save then runs with
  // the whole volume in `values`.
  stream.SetGroup(TagGroup::Array3D);
  stream.WriteInt(nz);
  stream.WriteInt(level);
  stream.WriteInt(levelFillMode);
  auto* self = const_cast<TGArray3D*>(this);
  TWholeVolume whole(self->values, self->volume);
  TGArray::Save(stream);
}

// The regular array's reader takes only nx * ny values; the volume's block is
// read again here with the level count.
bool TGArray3D::ReadVolumeGrid(TTagStream& stream) {
  // Reads the array group again using the nz already read: columns and rows at tags 0 and 1, the
  // values at tag 2, maximum and minimum at tags 3 and 4.
  stream.SetGroup(TagGroup::Array);
  std::int32_t columns = 0, rows = 0;
  stream.Read(columns, 0);
  stream.Read(rows, 1);
  const std::int64_t cells = static_cast<std::int64_t>(columns) * rows * nz;
  // A negative or zero count, or more cells than the volume limit, returns false with the grid
  // untouched.
  if (columns < 0 || rows < 0 || nz < 0 || cells <= 0 || cells > INT32_MAX / 8)
    return false;
  // No more is copied than the declared cells take.
  std::vector<std::uint8_t> bytes;
  const bool present = stream.ReadBlock(bytes, 2, cells * 8);
  double maximum = 0, minimum = 0;
  stream.Read(maximum, 3);
  stream.Read(minimum, 4);
  // A short or missing block fails only after the range tags are read, and the grid is left
  // unchanged.
  if (!present || static_cast<std::int64_t>(bytes.size()) != cells * 8)
    return false;
  std::vector<double> read(static_cast<size_t>(cells));
  for (size_t c = 0; c < read.size(); ++c)
    read[c] = GetDoubleLE(bytes.data() + 8 * c);
  RequireFiniteArray(read.data(), read.size(), maximum, minimum, name);
  // nz was set by the caller; only the plane size and the data range come from this group.
  volume.swap(read);
  nx = columns;
  ny = rows;
  dataMax = maximum;
  dataMin = minimum;
  return true;
}

void TGArray3D::Load(TTagStream& stream) {
  stream.SetGroup(TagGroup::Array3D);
  stream.Read(nz);
  stream.Read(level);
  stream.Read(levelFillMode);
  // nz is not checked yet (the volume grid below does that): compare in 64 bits
  // so a damaged count cannot overflow.
  level = static_cast<int>(std::max<long long>(0, std::min<long long>(level, static_cast<long long>(nz) - 1)));
  TGArray::Load(stream);
  // A failed volume read leaves an empty array, dropping what the base reader took.
  if (!ReadVolumeGrid(stream)) {
    volume.clear();
    nx = ny = nz = 0;
    level = 0;
  } else if (settings.rangeMin == 0 && settings.rangeMax == 0) {
    settings.rangeMin = dataMin;
    settings.rangeMax = dataMax;
  }
  level = std::max(level, 0);
  UpdateCellSize();
  ShowLevel();
}

void TGArray3D::LoadGeometry(TTagStream& stream) {
  stream.SetGroup(TagGroup::Array3D);
  stream.Read(nz);
  // Only the level count comes from the 3D group; the shown level and fill mode keep their values.
  TGArray::LoadGeometry(stream);
  if (!ReadVolumeGrid(stream)) {
    volume.clear();
    nx = ny = nz = 0;
  }
  // The shown level is clamped into the new count, becoming 0 when there are no levels.
  level = std::clamp(level, 0, std::max(nz - 1, 0));
  UpdateCellSize();
  ShowLevel();
}

// --- editors -----------------------------------------------------------------

bool TGArray3D::Edit() {
  TVolumeArrayEditorHooks* hooks = GetVolumeArrayEditorHooks();
  if (hooks == nullptr)
    return false;
  const bool accepted = hooks->EditArray3DData(*this);
  // The editor may have written the volume, so the copy is refreshed even after a cancel; the
  // owner is told only on acceptance.
  ShowLevel();
  if (!accepted)
    return false;
  NotifyOwnerChanged();
  return true;
}

TEditorFrame* TGArray3D::CreateEditorFrame(bool /*fromKeptValues*/, bool multiple, QWidget* owner) {
  TVolumeArrayEditorHooks* hooks = GetVolumeArrayEditorHooks();
  // Null when no editor hooks exist; the kept-values flag is not used.
  return hooks ? hooks->CreateArray3DFrame(*this, multiple, owner) : nullptr;
}

void TGArray3D::ApplyEditorFrame(TEditorFrame* frame) { ApplyOwnFrame<TArray3DFrame>(frame, *this); }

void TGArray3D::FillEditorFrame(TEditorFrame* frame, bool /*fromKeptValues*/, bool multiple) {
  FillOwnFrame<TArray3DFrame>(frame, *this, multiple);
}
