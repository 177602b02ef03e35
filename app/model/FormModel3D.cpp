/*
 * Keeps the arrays of a three-dimensional model and mirrors them as layers in the GIS. Each model
 * array has a dimension that fixes its value count from nx, ny and nz. The model owns zero-filled
 * storage for arrays without outside data, which holds doubles or 32-bit integers. SyncArrayLayers
 * removes layers that no longer fit, creates or resizes the rest and describes them, then copies
 * input layers into the model; UpdateArrayLayers copies model values back out. Layers and model
 * exchange values only where the layer's cell count equals the model array's, through double
 * copies.
 */
#include "model/FormModel3D.h"

#include "data/ArrayBuildProgress.h"
#include "data/NoValue.h"
#include "gis/ArrayBuilder.h"
#include "gis/GArray.h"
#include "gis/GArrayI.h"
#include "gis/GArrayI3D.h"
#include "gis/GIS.h"
#include "gis/ObjectTypeCode.h"
#include "model/VolumeLayer.h"
#include "model/breakdown/NearestResample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Maps a GIS layer type to the model-array dimension it may show: 2 for plane grids, 3 for
// volumes, 32 and 23 for the two triangulated kinds, and 0 for any other type.
int ExpectedDimension(int typeCode) {
  switch (typeCode) {
  case ObjectTypeArray: return 2;
  case ObjectTypeArray3D: return 3;
  case ObjectTypeArrayI: return 32;
  case ObjectTypeArrayI3D: return 23;
  default: return 0;
  }
}

// Folds the plane arrays of nx by nz (12) and ny by nz (22) into 2, since all three orientations
// are shown by the same plane layer type.
int PlaneOrOwn(int dimension) { return dimension == 12 || dimension == 22 ? 2 : dimension; }

// Truncation toward zero; values no int can hold become INT_MIN, which no
// code or index accepts, so the checks before a run catch them.
std::int32_t ToInt32(double v) {
  // The negated form also catches NaN, whose comparisons are all false. Example: 3.9 gives 3, -2.7
  // gives -2, and both 3e9 and NaN give INT_MIN.
  if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
    return INT_MIN;
  return static_cast<std::int32_t>(v);
}

// A run that overflowed leaves cells that are no number; in a layer they are
// cells without a value, which the layer shows, measures and saves as such.
void MarkNonFiniteAsNoValue(double* values, size_t count) {
  std::replace_if(
      values, values + count, [](double v) { return !std::isfinite(v); }, NoValue);
}

// Accepts null. Grid layers are plane or volume; the shown callers copy values only through these,
// while mesh layers are described but get no values, since their arrays count 0.
bool IsGridLayer(const TGObj* o) {
  return o && o->IsArray() && (o->GetTypeCode() == ObjectTypeArray || o->GetTypeCode() == ObjectTypeArray3D);
}

bool IsMeshLayer(const TGObj* o) {
  return o && o->IsArray() && (o->GetTypeCode() == ObjectTypeArrayI || o->GetTypeCode() == ObjectTypeArrayI3D);
}

} // namespace

// A default grid of 51 by 51 cells on 20 levels with a depth of 200, replacing the base model's
// 101 by 101.
TFModel3D::TFModel3D() {
  nx = 51;
  ny = 51;
  nz = 20;
  depth = 200.0;
}

TFModel3D::~TFModel3D() = default;

// ---- the register and the data ----

bool TFModel3D::PlaneSize(int dimension, int& columns, int& rows) const {
  // Gives the columns and rows of a plane array by its dimension. It returns false for volumes,
  // meshes and unknown dimensions, and then leaves the outputs untouched.
  switch (dimension) {
  case 2:
    columns = nx;
    rows = ny;
    return true;
  case 12:
    columns = nx;
    rows = nz;
    return true;
  case 22:
    columns = ny;
    rows = nz;
    return true;
  default: return false;
  }
}

// The values the array must hold at the current sizes. At the defaults a volume needs 51*51*20 =
// 52020 and dimension 12 needs 51*20 = 1020. Meshes count 0, so they get no storage and copy
// nothing.
size_t TFModel3D::ExpectedCount(const TModelArray& a) const {
  int columns = 0, rows = 0;
  if (a.dimension == 3)
    return static_cast<size_t>(nx) * ny * nz;
  if (PlaneSize(a.dimension, columns, rows))
    return static_cast<size_t>(columns) * rows;
  return 0;
}

int TFModel3D::GetArrayValueCount(int id) const {
  const TModelArray* a = arrays.Find(id);
  return a && a->data ? static_cast<int>(ExpectedCount(*a)) : 0;
}

void TFModel3D::CreateArrays() { AllocateOwnStorage(); }

void TFModel3D::AllocateOwnStorage() {
  // All owned blocks are released first. The loop then gives every owned array a new block or
  // none, so no array keeps a pointer into a freed block. Arrays whose data comes from elsewhere
  // (data set but not owned) are left alone.
  ownStorage.clear();
  for (int i = 0; i < arrays.Count(); ++i) {
    TModelArray& a = arrays.Item(i);
    if (a.data && !a.ownedStorage)
      continue;
    const size_t n = ExpectedCount(a);
    a.data = nullptr;
    a.ownedStorage = false;
    if (n == 0)
      continue;
    // 8 bytes a value hold both element types, aligned for doubles.
    ownStorage.push_back(std::make_unique<std::uint64_t[]>(n));
    // make_unique of an array value-initialises it, so each new block starts as zeros and the
    // earlier values of owned arrays are lost.
    a.data = ownStorage.back().get();
    a.ownedStorage = true;
  }
}

// The register is cleared before the storage, so no entry outlives its block.
void TFModel3D::FreeArrays() {
  arrays.Clear();
  ownStorage.clear();
}

// Any size change reallocates every owned array at its new count, zero-filled. Arrays with outside
// data keep their pointers, yet SetArrayData will copy the new counts into them.
void TFModel3D::SetSizes(int columns, int rows, int levels) {
  nx = columns;
  ny = rows;
  nz = levels;
  AllocateOwnStorage();
}

// Copies exactly ExpectedCount values, so data must hold at least that many. Integer arrays take
// each value through ToInt32. Unknown ids, arrays without storage and null data are ignored.
void TFModel3D::SetArrayData(int id, const double* data) {
  TModelArray* a = arrays.Find(id);
  if (!a || !a->data || !data)
    return;
  const size_t n = ExpectedCount(*a);
  if (a->elementType == ArrayElementInt32) {
    auto* target = static_cast<std::int32_t*>(a->data);
    for (size_t i = 0; i < n; ++i)
      target[i] = ToInt32(data[i]);
  } else {
    std::memcpy(a->data, data, n * sizeof(double));
  }
}

// Returns a malloc'd double copy that the caller frees with std::free, as FillLayerFromModel does.
// *out stays null for an unknown id, missing storage, a zero count or a failed allocation. Integer
// values widen to double without loss.
void TFModel3D::GetArrayData(int id, double** out) {
  if (!out)
    return;
  *out = nullptr;
  const TModelArray* a = arrays.Find(id);
  if (!a || !a->data)
    return;
  const size_t n = ExpectedCount(*a);
  if (n == 0)
    return;
  auto* copy = static_cast<double*>(std::malloc(n * sizeof(double)));
  if (!copy)
    return;
  if (a->elementType == ArrayElementInt32) {
    const auto* source = static_cast<const std::int32_t*>(a->data);
    for (size_t i = 0; i < n; ++i)
      copy[i] = source[i];
  } else {
    std::memcpy(copy, a->data, n * sizeof(double));
  }
  *out = copy;
}

// ---- the layers ----

TGObj* TFModel3D::FindLayer(int id) const { return gis ? gis->FindArrayByCode(id) : nullptr; }

bool TFModel3D::LayerCellValue(int code, int i, int j, int k, double& value) const {
  return VolumeLayer::CellValue(FindLayer(code), i, j, k, value);
}

// The order matters. Stale and duplicate layers go first, so FindLayer meets at most one layer per
// code. A new layer gets the model's values, while an existing one is only resized. Last, input
// layers are copied into the model; layers loaded on request are included only while the model is
// in setup.
void TFModel3D::SyncArrayLayers() {
  if (!gis)
    return;
  RemoveStaleLayers();
  for (int i = 0; i < arrays.Count(); ++i) {
    const TModelArray& a = arrays.Item(i);
    TGObj* layer = FindLayer(a.id);
    if (!layer) {
      layer = CreateLayer(a, i + 1);
      if (layer)
        FillLayerFromModel(layer, a.id);
    } else {
      MatchLayerSize(layer, a);
    }
    // CreateLayer may return null, and both type checks then skip the description.
    if (IsGridLayer(layer) || IsMeshLayer(layer))
      DescribeLayer(static_cast<TGArray*>(layer), a);
  }
  LoadInputArrays(state == StateSetup);
}

void TFModel3D::RemoveStaleLayers() {
  // Restarts after every deletion: deleting may have shifted the list.
  bool deleted = true;
  while (deleted) {
    deleted = false;
    std::vector<int> seen;
    // Walking from the end, the first layer seen for a code is the last one in the list, and any
    // earlier duplicate is deleted. Example: with code 5 at indexes 3 and 7, the layer at 7 stays.
    for (int index = gis->GetObjectCount() - 1; index >= 0; --index) {
      TGObj* o = gis->GetObject(index);
      if (!o || !o->IsArray())
        continue;
      const int code = o->GetCode();
      const int own = PlaneOrOwn(arrays.GetDimension(code));
      // A layer is stale when its type does not match its array's dimension; plane arrays of every
      // orientation count as 2 here.
      if (own != ExpectedDimension(o->GetTypeCode()) || std::find(seen.begin(), seen.end(), code) != seen.end()) {
        gis->DeleteObjectById(this, o->GetId(), true);
        deleted = true;
        break;
      }
      seen.push_back(code);
    }
  }
}

TGObj* TFModel3D::CreateLayer(const TModelArray& a, int position) {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  gis->GetWorldExtent(x1, y1, x2, y2);
  std::unique_ptr<TGArray> layer;
  int columns = 0, rows = 0;
  if (a.dimension == 3) {
    // reset adopts the raw pointer that VolumeLayer::Create returns. A null result falls through
    // to the null check below.
    layer.reset(VolumeLayer::Create(gis, nx, ny, nz, a.id));
  } else if (PlaneSize(a.dimension, columns, rows)) {
    layer = std::make_unique<TGArray>(gis, columns, rows, a.id);
  } else if (a.dimension == 32 || a.dimension == 23) {
    // Triangulated layers take their grid from the mesh source.
    if (a.dimension == 32)
      layer = std::make_unique<TGArrayI>(gis, a.meshSourceId, a.valueLocation, a.id);
    else
      layer = std::make_unique<TGArrayI3D>(gis, a.meshSourceId, a.valueLocation, a.id);
    TGArray* raw = layer.get();
    gis->AddObject(this, std::move(layer), false, position);
    return raw;
  }
  if (!layer)
    return nullptr;
  TGArray* raw = layer.get();
  // Width and height are set after the layer is added at the extent's corner x1, y1, so it covers
  // the whole world extent. Mesh layers returned earlier and take their geometry from the source.
  gis->AddObjectAt(this, std::move(layer), x1, y1, false, position);
  raw->SetWorldWidth(x2 - x1);
  raw->SetWorldHeight(y2 - y1);
  if (a.dimension == 3) {
    // The plan stays at the extent's corner: moving the x origin to 0 would
    // shift the layer off a model area that does not start there.
    raw->SetWorldDepth(depth);
  }
  return raw;
}

void TFModel3D::MatchLayerSize(TGObj* layer, const TModelArray& a) {
  if (IsMeshLayer(layer)) {
    // Taking the source again reallocates the values: only a changed source
    // may cost the layer its data.
    auto* mesh = static_cast<TGArrayI*>(layer);
    // A layer that lost its source (-1) looks for it again only once it exists.
    const bool sourceThere = gis->FindObjectByIdAndType(a.meshSourceId, ObjectTypeMeshSource) != nullptr;
    // Example: the layer's source is -1 and the array names source 8, which is not yet in the GIS,
    // so nothing changes; once 8 exists, the layer takes it. A layer that has another real source
    // switches even while 8 is missing.
    const bool otherSource =
        mesh->GetMeshSourceId() != a.meshSourceId && (sourceThere || mesh->GetMeshSourceId() != -1);
    if (otherSource || mesh->GetValueLocation() != a.valueLocation) {
      mesh->SetMeshSource(a.meshSourceId, a.valueLocation);
      gis->SetModified(true);
    }
    return;
  }
  // A level map is present only for arrays that hold codes. Volumes are resized with it; planes
  // use it to choose resampling.
  const std::optional<TLevelMap> codes = CodeLevels(a.id);
  if (VolumeLayer::IsVolume(layer)) {
    int lx = 0, ly = 0, lz = 0;
    VolumeLayer::Sizes(layer, lx, ly, lz);
    if (lx != nx || ly != ny || lz != nz) {
      VolumeLayer::Resize(layer, nx, ny, nz, codes);
      gis->SetModified(true);
    }
    return;
  }
  int columns = 0, rows = 0;
  if (layer->GetTypeCode() != ObjectTypeArray || !PlaneSize(a.dimension, columns, rows))
    return;
  auto* plane = static_cast<TGArray*>(layer);
  if (plane->GetNX() == columns && plane->GetNY() == rows)
    return;
  // Code planes are resampled by nearest cell from a copy of the old grid, with the cell sizes
  // read after Resize. Other planes are resized without resampling. An empty resample leaves
  // whatever Resize left in the plane.
  if (codes && plane->GetData()) {
    const TGridBox before{plane->GetNX(), plane->GetNY(), 1, plane->GetX(), plane->GetY(),
                          plane->GetDX(), plane->GetDY()};
    const std::vector<double> old(plane->GetData(), plane->GetData() + plane->GetNX() * plane->GetNY());
    plane->Resize(columns, rows);
    const TGridBox after{columns, rows, 1, plane->GetX(), plane->GetY(), plane->GetDX(), plane->GetDY()};
    const auto fresh = ResampleNearest(old.data(), before, after);
    if (!fresh.empty())
      plane->SetData(fresh.data());
  } else {
    plane->Resize(columns, rows);
  }
  gis->SetModified(true);
}

// Runs on every sync, so names, units, read-only state and level names changed in the register
// also reach existing layers.
void TFModel3D::DescribeLayer(TGArray* layer, const TModelArray& a) const {
  layer->SetName(a.name);
  layer->SetCode(a.id);
  layer->SetUnitText(axes.Find(a.quantityCode).unit);
  layer->averagingFlag = a.quantityFlag;
  layer->SetReadOnly(arrays.IsReadOnly(a.id));
  const TQuantityLevelItem* levels = arrayLevels.Find(a.id);
  layer->SetLevelNames(levels ? &levels->names : nullptr);
  layer->SetModelArrayKind(a.kind);
  layer->SetHoldsCodes(IsCodeLayer(a.id));
}

// Non-finite values become NoValue before the copy. A layer whose cell count differs from the
// array's keeps its own values. Once the copy exists, it is freed on every path.
void TFModel3D::FillLayerFromModel(TGObj* layer, int id) {
  double* values = nullptr;
  GetArrayData(id, &values);
  if (!values)
    return;
  MarkNonFiniteAsNoValue(values, static_cast<size_t>(GetArrayValueCount(id)));
  if (VolumeLayer::IsVolume(layer)) {
    int lx = 0, ly = 0, lz = 0;
    VolumeLayer::Sizes(layer, lx, ly, lz);
    if (static_cast<long long>(lx) * ly * lz == GetArrayValueCount(id))
      VolumeLayer::SetVolume(layer, values);
  } else if (layer->GetTypeCode() == ObjectTypeArray) {
    auto* plane = static_cast<TGArray*>(layer);
    if (plane->GetNX() * plane->GetNY() == GetArrayValueCount(id))
      plane->SetData(values);
  }
  std::free(values);
}

// Refreshes only output grid layers that hold codes; UpdateArrayLayers refills every grid layer.
void TFModel3D::FillOutputCodeLayers() {
  if (!gis)
    return;
  for (int index = 0; index < gis->GetObjectCount(); ++index) {
    TGObj* o = gis->GetObject(index);
    if (IsGridLayer(o) && static_cast<TGArray*>(o)->GetModelArrayKind() == ArrayKindOutput && IsCodeLayer(o->GetCode()))
      FillLayerFromModel(o, o->GetCode());
  }
}

// alsoOnRequest adds layers loaded on request to the always-loaded input layers. Mesh layers are
// never loaded.
void TFModel3D::LoadInputArrays(bool alsoOnRequest) {
  if (!gis)
    return;
  for (int index = 0; index < gis->GetObjectCount(); ++index) {
    TGObj* o = gis->GetObject(index);
    if (!IsGridLayer(o))
      continue;
    const int kind = static_cast<TGArray*>(o)->GetModelArrayKind();
    if (kind == ArrayKindInput || (alsoOnRequest && kind == ArrayKindInputOnRequest))
      LoadLayer(o);
  }
}

// A layer whose grid differs from its model array (resized by hand, or read
// from another project) must never be copied past its end.
void TFModel3D::LoadLayer(TGObj* layer) {
  // Counts are compared as long long, so the layer's product cannot overflow int before the check.
  const int code = layer->GetCode();
  const long long expected = GetArrayValueCount(code);
  if (VolumeLayer::IsVolume(layer)) {
    int lx = 0, ly = 0, lz = 0;
    VolumeLayer::Sizes(layer, lx, ly, lz);
    const double* volume = VolumeLayer::Volume(layer);
    if (volume && static_cast<long long>(lx) * ly * lz == expected)
      SetArrayData(code, volume);
  } else {
    auto* plane = static_cast<TGArray*>(layer);
    if (plane->GetData() && static_cast<long long>(plane->GetNX()) * plane->GetNY() == expected)
      SetArrayData(code, plane->GetData());
  }
}

void TFModel3D::UpdateArrayLayers() {
  if (!gis)
    return;
  const int count = gis->GetObjectCount();
  // The index is checked against both the count at entry and the live count, so a list that
  // shrinks during filling is never read past its end.
  for (int index = 0; index < count && index < gis->GetObjectCount(); ++index) {
    TGObj* o = gis->GetObject(index);
    if (IsGridLayer(o))
      FillLayerFromModel(o, o->GetCode());
  }
  // The GIS is marked changed even when no layer was filled.
  gis->SetModified(true);
}

// Volumes first, then plane layers, each pass in the progress window of its
// own: a cancel ends the pass after the layer in hand, whose values have
// reached the model, and the next pass starts afresh.
void TFModel3D::BuildInputArrays(int mode) {
  if (!gis)
    return;
  BuildInputLayers(ObjectTypeArray3D, mode);
  BuildInputLayers(ObjectTypeArray, mode);
  modified = true;
}

void TFModel3D::BuildInputLayers(int typeCode, int mode) {
  TArrayBuildProgress& progress = GetArrayBuildProgress();
  progress.SetStepCount(gis->CountObjectsOfType(typeCode));
  progress.Show();
  // Hidden again however the pass ends, a failing build included.
  struct THideAtEnd {
    TArrayBuildProgress& window;
    ~THideAtEnd() { window.Hide(); }
  } hideAtEnd{progress};
  int step = 0;
  for (int index = 0; index < gis->GetObjectCount(); ++index) {
    TGObj* o = gis->GetObject(index);
    if (!o || !o->IsArray() || o->GetTypeCode() != typeCode)
      continue;
    auto* layer = static_cast<TGArray*>(o);
    const int kind = layer->GetModelArrayKind();
    if (kind != ArrayKindInput && kind != ArrayKindInputOnRequest)
      continue;
    progress.SetStep(step);
    progress.SetName(layer->GetName());
    progress.SetProgress(0);
    // The mode overrides the layer's own present-values setting for this build only; other modes
    // keep it. Example: PresentValuesKnown sets it true, and the layer's saved false returns after
    // Build.
    bool& present = layer->BuildParams().presentValuesKnown;
    const bool kept = present;
    if (mode == PresentValuesIgnored || mode == PresentValuesKnown)
      present = mode == PresentValuesKnown;
    layer->Build(progress);
    present = kept;
    LoadLayer(layer);
    if (progress.Cancelled())
      break;
    ++step;
  }
}

// Loads only the always-input layers, lets the concrete model react through AfterInputsLoaded,
// then writes the model's values back to every grid layer, so the layers show what the model now
// holds.
void TFModel3D::UpdateModelFromLayers() {
  LoadInputArrays(false);
  AfterInputsLoaded();
  UpdateArrayLayers();
  modified = true;
}

// ---- the model area ----

void TFModel3D::GetArea(double* x1, double* y1, double* x2, double* y2) const {
  if (!gis || !x1 || !y1 || !x2 || !y2)
    return;
  // The area comes from the first volume, else the first plane, else the first map. With none of
  // these, or with a missing GIS or output pointer, the outputs keep their values.
  TGObj* area = gis->GetObjectOfType(0, ObjectTypeArray3D);
  if (!area)
    area = gis->GetObjectOfType(0, ObjectTypeArray);
  if (!area)
    area = gis->GetObjectOfType(0, ObjectTypeMap);
  if (area)
    area->GetWorldBounds(*x1, *y1, *x2, *y2);
}

// Every area change, this one and the model-area frame's, goes through the
// GIS's fitting, in which layers of codes keep whole codes (DescribeLayer
// marks them).
void TFModel3D::SetArea(double x1, double y1, double x2, double y2) {
  if (!gis)
    return;
  gis->FitArraysToRect(x1, y1, x2, y2);
  gis->NotifyChanged();
}
