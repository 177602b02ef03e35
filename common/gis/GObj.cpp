/*
 * Holds the base of every map object. Geometry is kept in relative coordinates: an origin x, y, z
 * and extents dx, dy, dz that may be negative. Each world value, distance and bound goes through
 * the owning TGIS transform. Without an owner, relative and world values are the same. Records are
 * written after the quantity's own records and read back in the same sequence. Geometry that is
 * not finite is refused on save, on load and on a geometry-only reload.
 */
#include "gis/GObj.h"

#include "data/FiniteValue.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/SLine.h"
#include "data/TextConversion.h"
#include "gis/GIS.h"

namespace {

// Record ids of group 2001.
enum MapObjectId : int32_t {
  // Save writes the fields in exactly this order, 0 through 12, while LoadGeometry picks single
  // records by these ids, so the write order and the numbers must stay in step.
  RecordTypeCode = 0,
  RecordShapeKind = 1,
  RecordObjectId = 2,
  RecordX = 3,
  RecordY = 4,
  RecordDX = 5,
  RecordDY = 6,
  RecordRemovable = 7,
  RecordName = 8,
  RecordLabelFont = 9,
  RecordShowName = 10,
  RecordZ = 11,
  RecordDZ = 12,
};

// The label font that every new object starts with, before any load replaces it.
TFontRecord DefaultLabelFont() {
  TFontRecord font;
  font.name = "Arial";
  font.size = 8;
  font.charset = 204;
  return font;
}

// Puts the pair in ascending order; bounds need it because a negative extent, or a transform with
// x1 below x0, swaps the corners.
void Order(double& a, double& b) {
  if (a > b)
    std::swap(a, b);
}

} // namespace

TGObj::TGObj(TGIS* gis) : labelFont(DefaultLabelFont()), owner(gis) {}

TGObj::~TGObj() = default;

void TGObj::SetKindNames(const std::string& singular, const std::string& plural) {
  kindName = singular;
  pluralKindName = plural;
}

void TGObj::MarkOwnerModified() const {
  if (owner)
    owner->SetModified(true);
}

void TGObj::NotifyOwnerChanged() const {
  if (owner)
    owner->NotifyChanged();
}

// --- records ---------------------------------------------------------------

void TGObj::Save(TTagStream& stream) const {
  // What the reader refuses is not written: a saved project opens again.
  RequireFiniteGeometry();
  // Quantity records come first, and Load reads them in the same place, so the two sequences must
  // match record for record.
  TQuantity::Save(stream);
  stream.SetGroup(TagGroup::MapObject);
  stream.WriteInt(typeCode);
  stream.WriteInt(shapeKind);
  stream.WriteInt(objectId);
  stream.WriteDouble(x);
  stream.WriteDouble(y);
  stream.WriteDouble(dx);
  stream.WriteDouble(dy);
  stream.WriteBool(removable);
  stream.WriteString(name);
  stream.WriteFont(labelFont);
  stream.WriteBool(showName);
  stream.WriteDouble(z);
  stream.WriteDouble(dz);
}

void TGObj::Load(TTagStream& stream) {
  TQuantity::Load(stream);
  stream.SetGroup(TagGroup::MapObject);
  stream.Read(typeCode);
  stream.Read(shapeKind);
  stream.Read(objectId);
  stream.Read(x);
  stream.Read(y);
  stream.Read(dx);
  stream.Read(dy);
  stream.Read(removable);
  stream.Read(name);
  stream.ReadFont(labelFont);
  stream.Read(showName);
  stream.Read(z);
  stream.Read(dz);
  // Checked only after every record is read, so a loaded object with an infinite or NaN coordinate
  // is refused as a whole.
  RequireFiniteGeometry();
}

void TGObj::RequireFiniteGeometry() const {
  // Each of the six geometry values is checked, and the message names the object and the field
  // that failed.
  for (auto [value, field] : {std::pair{x, "x"}, {y, "y"}, {z, "z"}, {dx, "dx"}, {dy, "dy"}, {dz, "dz"}})
    RequireFinite(value, "объект \"" + name + "\": " + field);
}

void TGObj::AfterLoad() {}

// Reloads only position, extents and name by record id, leaving the type code, id, removable flag,
// font and show-name setting as they were.
void TGObj::LoadGeometry(TTagStream& stream) {
  stream.SetGroup(TagGroup::MapObject);
  stream.Read(x, RecordX);
  stream.Read(y, RecordY);
  stream.Read(dx, RecordDX);
  stream.Read(dy, RecordDY);
  stream.Read(name, RecordName);
  stream.Read(z, RecordZ);
  stream.Read(dz, RecordDZ);
  RequireFiniteGeometry();
}

void TGObj::FreeCache() {}

// --- names -------------------------------------------------------------------

std::string TGObj::GetKindName() const { return "Объект"; }

std::string TGObj::GetTypeName() const {
  // The name registered in the owner wins; with no owner, or an empty registered name, the kind
  // name given by SetKindNames is used.
  const std::string registered = owner ? owner->GetTypeName(typeCode) : std::string();
  return registered.empty() ? kindName : registered;
}

std::string TGObj::GetTypePluralName() const {
  const std::string registered = owner ? owner->GetTypePluralName(typeCode) : std::string();
  return registered.empty() ? pluralKindName : registered;
}

int TGObj::GetTreePathLength() const { return 2; }

// Level 0 groups objects under the plural type name, level 1 is the object's own name, and deeper
// levels are empty.
std::string TGObj::GetTreePathText(int level) const {
  if (level == 0)
    return GetTypePluralName();
  if (level == 1)
    return GetName();
  return {};
}

bool TGObj::IsTreeLevelSorted(int /*level*/) const { return true; }

// Level 0 sorts by the type code as text rather than by the plural name, so groups keep a fixed
// order whatever the type names are.
std::string TGObj::GetTreeSortKey(int level) const {
  if (level == 0)
    return std::to_string(typeCode);
  return GetTreePathText(level);
}

// For a mark named A this gives the capitalized type name, a colon and A.
std::string TGObj::GetDisplayName() const { return CapitalizeFirst(GetTypeName()) + ": " + name; }

std::string TGObj::GetName() const { return name; }

bool TGObj::Edit() { return false; }

TEditorFrame* TGObj::CreateEditorFrame(bool /*fromKeptValues*/, bool /*multiple*/, QWidget* /*owner*/) {
  return nullptr;
}

void TGObj::ApplyEditorFrame(TEditorFrame* /*frame*/) {}

void TGObj::FillEditorFrame(TEditorFrame* /*frame*/, bool /*fromKeptValues*/, bool /*multiple*/) {}

// --- relative setters ------------------------------------------------------------

void TGObj::SetX(double value) { x = value; }

void TGObj::SetY(double value) { y = value; }

void TGObj::SetZ(double value) { z = value; }

void TGObj::SetXY(double newX, double newY) {
  x = newX;
  y = newY;
}

// Keeps the far corner in place: with x = 2 and dx = 3 the corner is at 5, and moving the origin
// to 4 leaves dx = 1.
void TGObj::SetOrigin(double newX, double newY) {
  dx = x + dx - newX;
  dy = y + dy - newY;
  x = newX;
  y = newY;
}

// The origin stays put and only the extents change, so a corner left of the origin gives a
// negative dx.
void TGObj::SetFarCorner(double farX, double farY) {
  dx = farX - x;
  dy = farY - y;
}

void TGObj::SetDX(double value) { dx = value; }

void TGObj::SetDY(double value) { dy = value; }

void TGObj::SetDZ(double value) { dz = value; }

// --- distances -------------------------------------------------------------------

double TGObj::DistanceTo(double X, double Y, double& nearestX, double& nearestY) const {
  // The subclass finds the nearest point in relative units. Converting it back before measuring
  // gives the distance in world units, so unequal axis scales are respected.
  double u, v, nu, nv;
  WorldToRelative(X, Y, u, v);
  RelativeDistanceTo(u, v, nu, nv);
  RelativeToWorld(nu, nv, nearestX, nearestY);
  return std::hypot(X - nearestX, Y - nearestY);
}

double TGObj::HandleDistanceTo(double X, double Y, double& nearestX, double& nearestY, int& handle) const {
  double u, v, nu, nv;
  WorldToRelative(X, Y, u, v);
  RelativeHandleDistanceTo(u, v, nu, nv, handle);
  RelativeToWorld(nu, nv, nearestX, nearestY);
  return std::hypot(X - nearestX, Y - nearestY);
}

// The nearest point and the handle found are thrown away; only the distance is returned.
double TGObj::HitDistance(double X, double Y, bool byHandles) const {
  double nx, ny;
  int handle;
  return byHandles ? HandleDistanceTo(X, Y, nx, ny, handle) : DistanceTo(X, Y, nx, ny);
}

// Same choice as HitDistance, but measured in relative units without any transform.
double TGObj::RelativeHitDistance(double u, double v, bool byHandles) const {
  double nu, nv;
  int handle;
  return byHandles ? RelativeHandleDistanceTo(u, v, nu, nv, handle) : RelativeDistanceTo(u, v, nu, nv);
}

// --- bounds ------------------------------------------------------------------------

void TGObj::GetWorldBounds(double& X1, double& Y1, double& X2, double& Y2) const {
  // Each corner is converted on its own and then reordered, because the transform may flip an
  // axis.
  GetBounds(X1, Y1, X2, Y2);
  RelativeToWorld(X1, Y1);
  RelativeToWorld(X2, Y2);
  Order(X1, X2);
  Order(Y1, Y2);
}

void TGObj::SetRelativeRect(double x1, double y1, double x2, double y2) {
  x = x1;
  y = y1;
  dx = x2 - x1;
  dy = y2 - y1;
}

// The origin is set first, because width and height are then laid out from it; X2 below X1 gives a
// negative width.
void TGObj::SetWorldRect(double X1, double Y1, double X2, double Y2) {
  SetWorldXY(X1, Y1);
  SetWorldWidth(X2 - X1);
  SetWorldHeight(Y2 - Y1);
}

// The world box is taken into relative units, widened by the object's bounds and brought back,
// then reordered for axes that the transform flips.
void TGObj::UnionWorldBounds(double& X1, double& Y1, double& X2, double& Y2) const {
  WorldToRelative(X1, Y1);
  WorldToRelative(X2, Y2);
  UnionBounds(X1, Y1, X2, Y2);
  RelativeToWorld(X1, Y1);
  RelativeToWorld(X2, Y2);
  Order(X1, X2);
  Order(Y1, Y2);
}

void TGObj::GetBounds(double& x1, double& y1, double& x2, double& y2) const {
  x1 = x;
  y1 = y;
  x2 = x + dx;
  y2 = y + dy;
  Order(x1, x2);
  Order(y1, y2);
}

// The incoming box is reordered first, so a reversed box still unions correctly with the object's
// ordered bounds.
void TGObj::UnionBounds(double& x1, double& y1, double& x2, double& y2) const {
  Order(x1, x2);
  Order(y1, y2);
  double bx1, by1, bx2, by2;
  GetBounds(bx1, by1, bx2, by2);
  x1 = std::min(x1, bx1);
  y1 = std::min(y1, by1);
  x2 = std::max(x2, bx2);
  y2 = std::max(y2, by2);
}

void TGObj::Move(double shiftX, double shiftY) {
  x += shiftX;
  y += shiftY;
}

// The base has no handles of its own, so dragging any handle moves the whole object.
void TGObj::MoveHandle(int /*handle*/, double shiftX, double shiftY) { Move(shiftX, shiftY); }

// The base outline is the origin alone, with a zero third coordinate.
void TGObj::GetOutline(TSLine& outline) const {
  outline.SetCount(1);
  *outline.Item(0) = TSPoint{x, y, 0.0};
}

// The base object contains no point and is not an array; subclasses that cover an area or hold
// data override these.
bool TGObj::ContainsPoint(double /*u*/, double /*v*/) const { return false; }

bool TGObj::IsArray() const { return false; }

// --- world geometry ------------------------------------------------------------------

double TGObj::GetWorldX() const { return owner ? owner->GetObjectWorldX(*this) : x; }

// Without an owner, every world getter returns the relative value itself, as if the transform were
// the identity.
double TGObj::GetWorldY() const { return owner ? owner->GetObjectWorldY(*this) : y; }

void TGObj::GetWorldXY(double& X, double& Y) const {
  if (owner) {
    owner->GetObjectWorldXY(*this, X, Y);
  } else {
    X = x;
    Y = y;
  }
}

double TGObj::GetWorldZ() const { return owner ? owner->GetObjectWorldZ(*this) : z; }

void TGObj::GetWorldFarCorner(double& X, double& Y) const {
  if (owner) {
    owner->GetObjectWorldFarCorner(*this, X, Y);
  } else {
    X = x + dx;
    Y = y + dy;
  }
}

double TGObj::GetWorldWidth() const { return owner ? owner->GetObjectWorldWidth(*this) : dx; }

double TGObj::GetWorldHeight() const { return owner ? owner->GetObjectWorldHeight(*this) : dy; }

double TGObj::GetWorldDepth() const { return owner ? owner->GetObjectWorldDepth(*this) : dz; }

double TGObj::GetScaleX() const { return owner ? owner->GetScaleX() : 1.0; }

double TGObj::GetScaleY() const { return owner ? owner->GetScaleY() : 1.0; }

double TGObj::GetScaleZ() const { return owner ? owner->GetScaleZ() : 1.0; }

std::string TGObj::GetUnits() const { return owner ? owner->GetUnits() : std::string(); }

// Without an owner this gives -1, which falls outside the defined coordinate kinds.
int TGObj::GetCoordKind() const { return owner ? owner->GetCoordKind() : -1; }

// World setters let the owner convert to relative units; without an owner the value is stored as
// it is.
void TGObj::SetWorldX(double X) {
  if (owner)
    owner->SetObjectWorldX(*this, X);
  else
    SetX(X);
}

void TGObj::SetWorldXY(double X, double Y) {
  if (owner)
    owner->SetObjectWorldXY(*this, X, Y);
  else
    SetXY(X, Y);
}

void TGObj::SetWorldFarCorner(double X, double Y) {
  if (owner)
    owner->SetObjectWorldFarCorner(*this, X, Y);
  else
    SetFarCorner(X, Y);
}

void TGObj::SetWorldWidth(double width) {
  if (owner)
    owner->SetObjectWorldWidth(*this, width);
  else
    SetDX(width);
}

void TGObj::SetWorldHeight(double height) {
  if (owner)
    owner->SetObjectWorldHeight(*this, height);
  else
    SetDY(height);
}

void TGObj::SetWorldDepth(double depth) {
  if (owner)
    owner->SetObjectWorldDepth(*this, depth);
  else
    SetDZ(depth);
}

// --- conversions -----------------------------------------------------------------------

void TGObj::RelativeToWorld(double& u, double& v) const {
  // Without an owner the in-place conversions leave the values unchanged, matching the identity
  // used by the getters.
  if (owner)
    owner->RelativeToWorld(u, v);
}

void TGObj::RelativeToWorld(double u, double v, double& X, double& Y) const {
  if (owner) {
    owner->RelativeToWorld(u, v, X, Y);
  } else {
    X = u;
    Y = v;
  }
}

void TGObj::WorldToRelative(double& X, double& Y) const {
  if (owner)
    owner->WorldToRelative(X, Y);
}

void TGObj::WorldToRelative(double X, double Y, double& u, double& v) const {
  if (owner) {
    owner->WorldToRelative(X, Y, u, v);
  } else {
    u = X;
    v = Y;
  }
}

// Z uses the owner's separate z0 to z1 scale; the value is unchanged when there is no owner.
void TGObj::RelativeToWorldZ(double& w) const {
  if (owner)
    owner->RelativeToWorldZ(w);
}

void TGObj::WorldToRelativeZ(double& Z) const {
  if (owner)
    owner->WorldToRelativeZ(Z);
}
