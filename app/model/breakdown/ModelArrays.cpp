/*
 * Keeps model array records in the order they were added and answers lookups on them by id or by
 * position. Each lookup returns a fixed fallback when nothing matches. Add copies its arguments
 * into a new record and cuts the name short. Lookups by id go through Find, a linear scan that
 * returns the first record with that id. At chooses between Find and a bounds-checked index. Ids
 * are not checked for uniqueness, so when two records share an id, the later one is never found by
 * id.
 */
#include "model/breakdown/ModelArrays.h"

// A negative capacity is stored as 0.
TModelArrays::TModelArrays(int c) : capacity(c < 0 ? 0 : c) { records.reserve(static_cast<size_t>(capacity)); }

void TModelArrays::Add(int id, const std::string& name, int quantityCode, int kind, int quantityFlag, int dimension,
                       int elementType, void* data, int meshSourceId, int valueLocation) {
  // The capacity counter runs ahead of the vector in steps of Growth. For example, a capacity of
  // 10 holding 10 records becomes 20 before the 11th record is pushed.
  if (Count() >= capacity) {
    capacity += Growth;
    records.reserve(static_cast<size_t>(capacity));
  }
  TModelArray a;
  a.id = id;
  // Keeps at most MaxNameLength bytes; a shorter name is kept whole.
  a.name = name.substr(0, MaxNameLength);
  a.quantityCode = quantityCode;
  a.kind = kind;
  a.quantityFlag = quantityFlag;
  a.dimension = dimension;
  a.elementType = elementType;
  a.data = data;
  a.meshSourceId = meshSourceId;
  a.valueLocation = valueLocation;
  records.push_back(std::move(a));
}

const TModelArray* TModelArrays::Find(int id) const {
  for (const auto& a : records)
    if (a.id == id)
      return &a;
  return nullptr;
}

TModelArray* TModelArrays::Find(int id) {
  // Reuses the const scan. The record itself is not const, so the cast only gives back the access
  // the caller already has.
  return const_cast<TModelArray*>(static_cast<const TModelArrays*>(this)->Find(id));
}

int TModelArrays::IndexOf(int id) const {
  for (int i = 0; i < Count(); ++i)
    if (records[static_cast<size_t>(i)].id == id)
      return i;
  return -1;
}

const TModelArray* TModelArrays::At(int indexOrId, bool byId) const {
  if (byId)
    return Find(indexOrId);
  // A negative or too-large index gives null instead of touching the vector.
  if (indexOrId < 0 || indexOrId >= Count())
    return nullptr;
  return &records[static_cast<size_t>(indexOrId)];
}

std::string TModelArrays::GetName(int id) const {
  const TModelArray* a = Find(id);
  return a ? a->name : std::string();
}

int TModelArrays::GetQuantity(int indexOrId, bool byId) const {
  const TModelArray* a = At(indexOrId, byId);
  return a ? a->quantityCode : 0;
}

std::string TModelArrays::FindName(int indexOrId, bool byId) const {
  const TModelArray* a = At(indexOrId, byId);
  return a ? a->name : std::string();
}

int TModelArrays::GetFlag(int id) const {
  const TModelArray* a = Find(id);
  return a ? a->quantityFlag : 0;
}

int TModelArrays::GetDimension(int id) const {
  const TModelArray* a = Find(id);
  return a ? a->dimension : 0;
}

int TModelArrays::GetMeshSource(int id) const {
  const TModelArray* a = Find(id);
  return a ? a->meshSourceId : -1;
}

int TModelArrays::GetMeshFlag(int id) const {
  const TModelArray* a = Find(id);
  return a ? a->valueLocation : -1;
}

bool TModelArrays::IsReadOnly(int id) const {
  const TModelArray* a = Find(id);
  // Only the two input kinds are writable. An unknown id counts as read-only.
  return !a || (a->kind != ArrayKindInput && a->kind != ArrayKindInputOnRequest);
}

bool TModelArrays::HasDimension(int id, int d) const {
  const TModelArray* a = Find(id);
  // Only the last decimal digit is compared. Dimension 22 with d = 2 gives 22 % 10 == 2, so true.
  // An unknown id gives false.
  return a && a->dimension % 10 == d;
}
