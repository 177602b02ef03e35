/*
 * Keeps a metafile as raw bytes, copied whole to and from a stream.
 */
#include "gis/Metafile.h"

#include "data/Stream.h"

void TMetafile::SaveToStream(TStream& stream) const {
  if (!bytes.empty())
    stream.WriteExact(bytes.data(), bytes.size());
}

void TMetafile::LoadFromStream(TStream& stream) {
  // Takes every byte left in the stream, so the metafile must be the stream's last content.
  bytes.assign(static_cast<size_t>(stream.Remaining()), 0);
  if (!bytes.empty())
    stream.ReadExact(bytes.data(), bytes.size());
}
