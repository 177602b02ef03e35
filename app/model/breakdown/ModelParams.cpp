/*
 * Holds numbered parameters as id/value pairs. Pairs are registered once through Add, changed
 * through SetValue, and written as a count followed by the pairs. Read only updates ids that are
 * already registered, so stored pairs for unknown ids are passed over.
 */
#include "model/breakdown/ModelParams.h"

#include "data/StreamPrimitives.h"

void TModelParams::Add(int id, double value) {
  // A duplicate id keeps its first value.
  if (Find(id) < 0)
    items.push_back(TItem{id, value});
}

int TModelParams::Find(int id) const {
  for (int i = 0; i < Count(); ++i)
    if (items[static_cast<size_t>(i)].id == id)
      return i;
  return -1;
}

bool TModelParams::SetValue(int id, double value) {
  const int i = Find(id);
  if (i < 0)
    return false;
  items[static_cast<size_t>(i)].value = value;
  return true;
}

void TModelParams::Write(TStream& stream) const {
  StreamWriteInt(stream, Count());
  for (const auto& item : items) {
    StreamWriteInt(stream, item.id);
    StreamWriteDouble(stream, item.value);
  }
}

void TModelParams::Read(TStream* stream) {
  // The count alone needs 4 bytes.
  if (!stream || stream->Remaining() < 4)
    return;
  const int count = StreamReadInt(*stream);
  // 4 bytes of id plus 8 of value, in the order Write puts them.
  constexpr int PairSize = 12;
  // A damaged count must not make the reader walk past the block.
  if (count <= 0 || stream->Remaining() / PairSize < count)
    return;
  for (int i = 0; i < count; ++i) {
    const int id = StreamReadInt(*stream);
    const double value = StreamReadDouble(*stream);
    // Both numbers are read even for an unregistered id, which SetValue ignores. This keeps the
    // stream aligned on the next pair.
    SetValue(id, value);
  }
}
