/*
 * Holds values on a layered prism mesh taken from the attached mesh source, either one value per
 * prism or one per three-dimensional node, sized by AllocateValues from the mesh's cumulative
 * tables. Plane queries first find the triangle holding the point and then, through SurfacePrism,
 * the prism of the current surface above it. They then read that prism's value or the nearest node
 * of its roof or sole face, or interpolate over that face. Queries that carry a height pick the
 * prism by height instead, then read the nearest prism node or interpolate inside the prism.
 * Editing and editor frames are handed to the volume array editor hooks when these are installed.
 */
#include "gis/GArrayI3D.h"

#include <algorithm>

#include "gis/GIS.h"
#include "gis/GMeshSource.h"
#include "gis/VolumeArrayEditors.h"
#include "mesh/MeshOperations.h"

// Both constructors run Init first, so the type code is set and the current surface starts at 0,
// the roof of the first layer.
TGArrayI3D::TGArrayI3D(TGIS* owner) : TGArrayI(owner) { Init(); }

TGArrayI3D::TGArrayI3D(TGIS* owner, int meshSourceId, int valueLocation, int quantityCode) : TGArrayI(owner) {
  Init();
  SetCode(quantityCode);
  SetMeshSource(meshSourceId, valueLocation);
}

void TGArrayI3D::Init() {
  SetTypeCode(ObjectTypeArrayI3D);
  currentSurface = 0;
}

// The count is the last entry of a cumulative table: prismRanges[triangleCount] for per-element
// values, nodeColumns[nodeCount] for node values. For example, 3 triangles with prismRanges {0, 2,
// 4, 6} give six values, one per prism. With no mesh source, no mesh or no table, the count stays
// 0.
void TGArrayI3D::AllocateValues() {
  int count = 0;
  if (TGMeshSource* source = GetMesh())
    if (const TIrregularMesh* mesh = source->GetIrregularMesh()) {
      if (PerElement())
        count = mesh->prismRanges != nullptr && mesh->triangleCount > 0 ? mesh->prismRanges[mesh->triangleCount] : 0;
      else
        count = mesh->nodeColumns != nullptr && mesh->nodeCount >= 0 ? mesh->nodeColumns[mesh->nodeCount] : 0;
    }
  // Every slot starts at NoValue, and a negative count from the table gives an empty vector.
  // cellCount and valueCount both follow the vector's size.
  values.assign(static_cast<size_t>(std::max(count, 0)), NoValue);
  cellCount = valueCount = static_cast<std::int32_t>(values.size());
}

std::string TGArrayI3D::GetName() const {
  std::string layer;
  TGMeshSource* source = GetMesh();
  const TIrregularMesh* mesh = source ? source->GetIrregularMesh() : nullptr;
  // Layer names are read from index 1, at layerNames[s/2 + 1]. For example, surface 3 reads
  // layerNames[2] and takes the sole suffix because 3 is odd. An out-of-range surface or a missing
  // name leaves the layer text empty but still keeps the suffix.
  const int index = currentSurface / 2;
  if (mesh != nullptr && mesh->layerNames != nullptr && currentSurface >= 0 && index < mesh->layerCount &&
      mesh->layerNames[index + 1] != nullptr)
    layer = mesh->layerNames[index + 1];
  return name + ", " + layer + (currentSurface % 2 == 0 ? " кровля" : " подошва");
}

int TGArrayI3D::SurfacePrism(const TIrregularMesh& mesh, int t) const {
  if (mesh.surfacePrisms == nullptr || currentSurface < 0 || currentSurface >= 2 * mesh.layerCount)
    return -1;
  // surfacePrisms holds two entries per triangle per layer, roof then sole. For example, with
  // triangleCount 10, surface 3 and t = 4: layer 1, entry 2*(10+4)+1 = 29. The product is taken in
  // long so that large meshes do not overflow int.
  const long entry = 2L * ((currentSurface / 2) * static_cast<long>(mesh.triangleCount) + t) + currentSurface % 2;
  return mesh.surfacePrisms[entry];
}

bool TGArrayI3D::GetSurfaceValueAt(double px, double py, double& value) const {
  // The value is set to NoValue before any check, so every false return leaves it at NoValue.
  value = NoValue;
  const TIrregularMesh* mesh = GetReadyMesh();
  if (mesh == nullptr)
    return false;
  const int t = FindMeshTriangle(mesh, px, py);
  const int prism = t < 0 ? -1 : SurfacePrism(*mesh, t);
  if (prism < 0)
    return false;
  if (PerElement())
    return ValueAt(prism, value);
  int planeNode = 0, node = 0;
  // currentSurface % 2 selects the face: 0 is the roof, 1 is the sole. Only the three-dimensional
  // node index is used to read the value.
  NearestPrismFaceNode(mesh, t, prism, px, py, currentSurface % 2, &planeNode, &node);
  return ValueAt(node, value);
}

bool TGArrayI3D::InterpolateOnSurface(double px, double py, double& value) const {
  value = NoValue;
  const TIrregularMesh* mesh = GetReadyMesh();
  if (mesh == nullptr)
    return false;
  const int t = FindMeshTriangle(mesh, px, py);
  const int prism = t < 0 ? -1 : SurfacePrism(*mesh, t);
  if (prism < 0)
    return false;
  if (PerElement())
    return ValueAt(prism, value);
  // Interpolation reads the value vector directly by node index, so a vector shorter than the
  // mesh's node total is refused rather than read past its end.
  if (static_cast<long>(values.size()) < mesh->nodeColumns[mesh->nodeCount])
    return false;
  value = InterpolateOnPrismFace(mesh, t, prism, px, py, currentSurface % 2, values.data());
  return true;
}

// Points of the plane go through the GIS's transform like those of every
// other array.
bool TGArrayI3D::GetValueAtWorld(double X, double Y, double& value) const {
  double u = 0, v = 0;
  // World coordinates are turned into relative ones before the triangle search, which works on the
  // mesh's relative plane.
  WorldToRelative(X, Y, u, v);
  return GetSurfaceValueAt(u, v, value);
}

// The plane overrides GetValueAt and InterpolateAt both answer on the current surface.
bool TGArrayI3D::GetValueAt(double px, double py, double& value) const { return GetSurfaceValueAt(px, py, value); }

bool TGArrayI3D::InterpolateAt(double px, double py, double& value) const {
  return InterpolateOnSurface(px, py, value);
}

bool TGArrayI3D::LocatePoint(double px, double py, double pz, int& a, int& b) const {
  // For per-element arrays, a and b come out as the triangle and the prism; for node arrays, they
  // come out as the plane node and the three-dimensional node. On failure b is -1, and a is also
  // -1 when no triangle holds the point.
  a = b = -1;
  const TIrregularMesh* mesh = GetReadyMesh();
  if (mesh == nullptr)
    return false;
  a = FindMeshTriangle(mesh, px, py);
  if (a < 0)
    return false;
  b = FindPrismLayer(mesh, a, px, py, pz);
  if (b < 0)
    return false;
  if (!PerElement()) {
    int planeNode = 0, node = 0;
    NearestPrismNode(mesh, a, b, px, py, pz, &planeNode, &node);
    a = planeNode;
    b = node;
  }
  return true;
}

bool TGArrayI3D::GetValueAtPoint(double px, double py, double pz, double& value) const {
  value = NoValue;
  const TIrregularMesh* mesh = GetReadyMesh();
  if (mesh == nullptr)
    return false;
  const int t = FindMeshTriangle(mesh, px, py);
  // The prism is chosen by the height pz among the layers above triangle t, not by the current
  // surface.
  const int prism = t < 0 ? -1 : FindPrismLayer(mesh, t, px, py, pz);
  if (prism < 0)
    return false;
  if (PerElement())
    return ValueAt(prism, value);
  int planeNode = 0, node = 0;
  NearestPrismNode(mesh, t, prism, px, py, pz, &planeNode, &node);
  return ValueAt(node, value);
}

bool TGArrayI3D::InterpolateAtPoint(double px, double py, double pz, double& value) const {
  value = NoValue;
  const TIrregularMesh* mesh = GetReadyMesh();
  if (mesh == nullptr)
    return false;
  const int t = FindMeshTriangle(mesh, px, py);
  const int prism = t < 0 ? -1 : FindPrismLayer(mesh, t, px, py, pz);
  if (prism < 0)
    return false;
  if (PerElement())
    return ValueAt(prism, value);
  // This is the same length guard as on the surface: the prism interpolation reads the values by
  // node index.
  if (static_cast<long>(values.size()) < mesh->nodeColumns[mesh->nodeCount])
    return false;
  value = InterpolateInPrism(mesh, t, prism, px, py, pz, values.data());
  return true;
}

bool TGArrayI3D::Edit() {
  TVolumeArrayEditorHooks* hooks = GetVolumeArrayEditorHooks();
  // Edit fails when no hooks are installed or the editor reports no change; the owner is notified
  // only after a successful edit.
  if (hooks == nullptr || !hooks->EditArrayI3DData(*this))
    return false;
  NotifyOwnerChanged();
  return true;
}

TEditorFrame* TGArrayI3D::CreateEditorFrame(bool /*fromKeptValues*/, bool multiple, QWidget* owner) {
  TVolumeArrayEditorHooks* hooks = GetVolumeArrayEditorHooks();
  // The fromKeptValues flag is not used here. Without hooks no frame is made, and the result is
  // null.
  return hooks ? hooks->CreateArrayI3DFrame(*this, multiple, owner) : nullptr;
}
