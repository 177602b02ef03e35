#pragma once
// Project files whose bodies are crafted to cost: framing that is exact while
// images hold, or add up to, far more than a project can; made from the plain
// image of a real project in a few kilobytes of coded bits (the records'
// bytes are runs the coder gives for nothing, or holes in a plain file). The
// project-file tests and the open benchmark share them.
#include "data/ByteOrder.h"
#include "data/LzhCoder.h"
#include "data/Stream.h"
#include "data/StreamPrimitives.h"
#include "data/TagStream.h"
#include "gis/ObjectTypeCode.h"
#include "model/store/ModelPersistence.h"
#include "shell/Projectfile.h"

#include "../../../support/LzhBomb.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace crafted {

// A body given as pieces: bytes, then that many more bytes (zeros in a plain
// file, where they are a hole; in a coded one the last byte repeated).
struct TPiece {
  std::vector<uint8_t> bytes;
  int64_t more = 0;
};

// A packed file whose content is a compressed body: the outer decoder gives
// the inner coded bits, the inner one the body. Coded: a compressed file made
// by the program's own coder, for bodies that repeat more than one byte.
enum class TEnvelope { Plain, Compressed, Packed, PackedCompressed, Coded };

inline int64_t Mebibytes(int32_t count) { return int64_t{count} << 20; }

// Appends the bytes from first to last. (Grown, then copied in place: GCC 12
// takes a range insert at the end, inlined, for a write past the buffer.)
inline void AppendBytes(std::vector<uint8_t>& bytes, const uint8_t* first, const uint8_t* last) {
  const size_t at = bytes.size(), count = static_cast<size_t>(last - first);
  bytes.resize(at + count);
  if (count > 0)
    std::memcpy(bytes.data() + at, first, count);
}

inline void AppendBytes(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
  AppendBytes(bytes, more.data(), more.data() + more.size());
}

inline void AppendInt(std::vector<uint8_t>& bytes, int32_t value) {
  bytes.resize(bytes.size() + 4);
  PutInt32LE(bytes.data() + bytes.size() - 4, value);
}

// A record's framing, its size (at +8) and its length (at +12) given apart.
inline void AppendFraming(std::vector<uint8_t>& bytes, int32_t id, int32_t group, int64_t size, int64_t length) {
  for (int32_t field : {id, group, static_cast<int32_t>(size), static_cast<int32_t>(length)})
    AppendInt(bytes, field);
}

// A tag-stream image of the records, appended to bytes.
inline void AppendImage(std::vector<uint8_t>& bytes, const std::vector<TTagRecord>& records) {
  AppendInt(bytes, static_cast<int32_t>(records.size()));
  for (const TTagRecord& record : records) {
    const auto size = static_cast<int64_t>(record.data.size());
    AppendFraming(bytes, record.id, record.group, size, size);
    AppendBytes(bytes, record.data);
  }
}

// The pieces of a plain file as a coded image, from byte `from` of the first.
inline std::vector<uint8_t> Coded(const std::vector<TPiece>& pieces, size_t from) {
  lzhbomb::TCodedImage image;
  for (size_t k = 0; k < pieces.size(); ++k) {
    image.Literals(std::vector<uint8_t>(pieces[k].bytes.begin() + (k == 0 ? from : 0), pieces[k].bytes.end()));
    image.Repeat(pieces[k].more);
  }
  return image.Image();
}

// The file of the plain file's pieces in the envelope; false when it cannot be
// written.
inline bool WriteEnvelope(const std::string& path, TEnvelope envelope, const std::vector<TPiece>& pieces) {
  std::vector<uint8_t> bytes;
  if (envelope == TEnvelope::Packed) {
    bytes = {'%', 'G', 'M', 'F', 'P', 'K'};
    const std::vector<uint8_t> image = Coded(pieces, 0);
    AppendBytes(bytes, image);
  } else if (envelope == TEnvelope::Compressed) {
    bytes = {'%', 'G', 'M', 'Z', 10, 0, 0, 0};
    const std::vector<uint8_t> image = Coded(pieces, 8);
    AppendBytes(bytes, image);
  } else if (envelope == TEnvelope::Coded) {
    std::vector<uint8_t> body;
    for (const TPiece& piece : pieces) {
      AppendBytes(body, piece.bytes);
      body.resize(body.size() + static_cast<size_t>(piece.more), body.empty() ? 0 : body.back());
    }
    bytes = {'%', 'G', 'M', 'Z', 10, 0, 0, 0};
    AppendInt(bytes, static_cast<int32_t>(body.size() - 8));
    std::vector<uint8_t> coded;
    if (LzhEncodeBytes(body.data() + 8, body.size() - 8, coded) != LzhOk)
      return false;
    AppendBytes(bytes, coded);
  } else if (envelope == TEnvelope::PackedCompressed) {
    std::vector<uint8_t> content{'%', 'G', 'M', 'Z', 10, 0, 0, 0};
    const std::vector<uint8_t> inner = Coded(pieces, 8);
    AppendBytes(content, inner);
    bytes = {'%', 'G', 'M', 'F', 'P', 'K'};
    const std::vector<uint8_t> outer = Coded({{content, 0}}, 0);
    AppendBytes(bytes, outer);
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool written = true;
  if (envelope != TEnvelope::Plain) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
  }
  // The records' bytes are holes: the file is large, the disk holds little of it.
  int64_t size = 0;
  for (const TPiece& piece : pieces) {
    written = written && std::fwrite(piece.bytes.data(), 1, piece.bytes.size(), file) == piece.bytes.size() &&
              fseeko(file, piece.more, SEEK_CUR) == 0;
    size += static_cast<int64_t>(piece.bytes.size()) + piece.more;
  }
  return std::fclose(file) == 0 && written && truncate(path.c_str(), size) == 0;
}

// The layout of a plain file's body (offsets from the start of the file).
inline TProjectBodyLayout LayoutOf(const std::vector<uint8_t>& plain) {
  TMemoryStream body(plain);
  body.SetPosition(8);
  TProjectBodyLayout layout;
  ScanProjectBody(body, layout);
  return layout;
}

// The image at offset of plain with its record id of group set to value; the
// image's old length goes to *oldLength.
inline std::vector<uint8_t> ImageWithInt(const std::vector<uint8_t>& plain, int64_t offset, int32_t group, int32_t id,
                                         int32_t value, int64_t* oldLength) {
  TMemoryStream body(plain);
  body.SetPosition(offset);
  TTagStream image(&body, TagStreamRead);
  *oldLength = body.GetPosition() - offset;
  std::vector<TTagRecord> records = image.Records();
  for (TTagRecord& record : records)
    if (record.group == group && record.id == id)
      PutInt32LE(record.data.data(), value);
  std::vector<uint8_t> bytes;
  AppendImage(bytes, records);
  return bytes;
}

// The GIS objects: the project's own (unless replaced) and then the given
// images of count objects; the model and the windows follow.
inline std::vector<TPiece> WithObjectImages(const std::vector<uint8_t>& plain, int32_t count,
                                            std::vector<TPiece> images, bool replaced = false) {
  const TProjectBodyLayout layout = LayoutOf(plain);
  int64_t headerLength = 0;
  const std::vector<uint8_t> header = ImageWithInt(plain, layout.gisStart, TagGroup::GisHeader, kGisHeaderObjectCountId,
                                                   (replaced ? 0 : layout.objectCount) + count, &headerLength);
  std::vector<TPiece> pieces(1);
  std::vector<uint8_t>& first = pieces[0].bytes;
  first.assign(plain.begin(), plain.begin() + layout.gisStart);
  AppendBytes(first, header);
  if (!replaced)
    AppendBytes(first, plain.data() + layout.gisStart + headerLength, plain.data() + layout.modelStart);
  for (TPiece& image : images)
    pieces.push_back(std::move(image));
  pieces.push_back({std::vector<uint8_t>(plain.begin() + layout.modelStart, plain.end()), 0});
  return pieces;
}

// count more GIS objects after the project's own (or in their place when
// replaced), each one record of recordLength bytes that names no kind of
// object.
inline std::vector<TPiece> WithObjects(const std::vector<uint8_t>& plain, int32_t count, int64_t recordLength,
                                       bool replaced = false) {
  std::vector<TPiece> images;
  for (int32_t k = 0; k < count; ++k) {
    TPiece& image = images.emplace_back();
    AppendInt(image.bytes, 1);
    AppendFraming(image.bytes, 13, TagGroup::MapObject, recordLength, recordLength);
    image.more = recordLength;
  }
  return WithObjectImages(plain, count, std::move(images), replaced);
}

// count more GIS objects, each an image of no records.
inline std::vector<TPiece> WithEmptyObjects(const std::vector<uint8_t>& plain, int32_t count) {
  return WithObjectImages(plain, count, {{std::vector<uint8_t>(4, 0), int64_t{4} * (count - 1)}});
}

// count GIS objects in place of the project's own, each an image of records
// empty records.
inline std::vector<TPiece> WithObjectsOfEmptyRecords(const std::vector<uint8_t>& plain, int32_t count,
                                                     int32_t records) {
  std::vector<TPiece> images;
  for (int32_t k = 0; k < count; ++k) {
    TPiece& image = images.emplace_back();
    AppendInt(image.bytes, records);
    AppendFraming(image.bytes, 0, 0, 0, 0);
    image.more = static_cast<int64_t>(TTagRecordHeader::Size) * (records - 1);
  }
  return WithObjectImages(plain, count, std::move(images), true);
}

// count GIS objects in place of the project's own, each a three-dimensional
// array of the kind's record alone (every other value its default).
inline std::vector<TPiece> WithBareArrays(const std::vector<uint8_t>& plain, int32_t count) {
  std::vector<uint8_t> code(4);
  PutInt32LE(code.data(), ObjectTypeArray3D);
  std::vector<uint8_t> image;
  AppendImage(image, {TTagRecord{0, TagGroup::MapObject, code}});
  std::vector<uint8_t> images;
  images.reserve(image.size() * static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k)
    AppendBytes(images, image);
  return WithObjectImages(plain, count, {{std::move(images), 0}}, true);
}

// count more view windows, each one record of recordLength bytes and no kind.
inline std::vector<TPiece> WithWindows(std::vector<uint8_t> plain, int32_t count, int64_t recordLength) {
  const size_t windowCount = 8 + 4 + MainRecordWindowCount * 20 + 16;
  PutInt32LE(plain.data() + windowCount, GetInt32LE(plain.data() + windowCount) + count);
  std::vector<TPiece> pieces{{std::move(plain), 0}};
  for (int32_t k = 0; k < count; ++k) {
    std::vector<uint8_t>& bytes = k == 0 ? pieces[0].bytes : pieces.emplace_back().bytes;
    AppendInt(bytes, 1);
    AppendFraming(bytes, 7, TagGroup::ViewWindow, recordLength, recordLength);
    pieces.back().more = recordLength;
  }
  return pieces;
}

// The model image with its record (group, id) replaced by one whose data are
// head and more bytes after it (added when it has none).
// dropLast: that many of the model's other records are left out, from its last.
inline std::vector<TPiece> WithModelRecordData(const std::vector<uint8_t>& plain, int32_t group, int32_t id,
                                               const std::vector<uint8_t>& head, int64_t more, size_t dropLast = 0) {
  const TProjectBodyLayout layout = LayoutOf(plain);
  TMemoryStream body(plain);
  body.SetPosition(layout.modelStart);
  TTagStream model(&body, TagStreamRead);
  std::vector<TTagRecord> records;
  for (const TTagRecord& record : model.Records())
    if (record.group != group || record.id != id)
      records.push_back(record);
  records.resize(records.size() - dropLast);
  std::vector<TPiece> pieces(1);
  std::vector<uint8_t>& bytes = pieces[0].bytes;
  bytes.assign(plain.begin(), plain.begin() + layout.modelStart);
  AppendImage(bytes, records);
  PutInt32LE(bytes.data() + layout.modelStart, static_cast<int32_t>(records.size() + 1));
  const int64_t length = static_cast<int64_t>(head.size()) + more;
  AppendFraming(bytes, id, group, length, length);
  AppendBytes(bytes, head);
  pieces[0].more = more;
  pieces.push_back({std::vector<uint8_t>(plain.begin() + layout.windowsStart, plain.end()), 0});
  return pieces;
}

// The model image with its record (group, id) replaced by one of length bytes
// (added when it has none).
inline std::vector<TPiece> WithModelRecord(const std::vector<uint8_t>& plain, int32_t group, int32_t id,
                                           int64_t length) {
  return WithModelRecordData(plain, group, id, {}, length);
}

// The header of a series list of count series, one tagged image each.
inline std::vector<uint8_t> SeriesListHeader(int32_t count) {
  std::vector<uint8_t> head;
  std::vector<uint8_t> number(4);
  PutInt32LE(number.data(), count);
  std::vector<uint8_t> format(4);
  PutInt32LE(format.data(), 1);
  AppendImage(head, {TTagRecord{0, TagGroup::TimeSeries, number}, TTagRecord{1, TagGroup::TimeSeries, format}});
  return head;
}

// The model's series list holding count empty series (an image of no records
// each).
inline std::vector<TPiece> WithEmptySeries(const std::vector<uint8_t>& plain, int32_t count) {
  return WithModelRecordData(plain, ModelBlock::WindowGroup, ModelBlock::SeriesRecord, SeriesListHeader(count),
                             int64_t{4} * count);
}

// The model image with its record (group, id) replaced by copies of one of
// length bytes, one after another, in the places of the model's last records
// (so that it holds as many records as the program writes).
inline std::vector<TPiece> WithRepeatedModelRecord(const std::vector<uint8_t>& plain, int32_t group, int32_t id,
                                                   const std::vector<uint8_t>& head, int64_t length, int32_t copies) {
  const int64_t more = length - static_cast<int64_t>(head.size());
  std::vector<TPiece> pieces = WithModelRecordData(plain, group, id, head, more, static_cast<size_t>(copies - 1));
  const TProjectBodyLayout layout = LayoutOf(plain);
  std::vector<uint8_t>& first = pieces[0].bytes;
  PutInt32LE(first.data() + layout.modelStart, GetInt32LE(first.data() + layout.modelStart) + copies - 1);
  // Each copy: the framing and the head, laid out in a block of their size.
  std::vector<uint8_t> record(TTagRecordHeader::Size + head.size());
  const int32_t framing[] = {id, group, static_cast<int32_t>(length), static_cast<int32_t>(length)};
  for (size_t k = 0; k < std::size(framing); ++k)
    PutInt32LE(record.data() + 4 * k, framing[k]);
  if (!head.empty())
    std::memcpy(record.data() + TTagRecordHeader::Size, head.data(), head.size());
  for (int32_t k = 1; k < copies; ++k)
    pieces.insert(pieces.end() - 1, TPiece{record, more});
  return pieces;
}

// The image of an empty tree (no nodes, no room), to stand at the head of a
// tree record.
inline std::vector<uint8_t> EmptyTreeImage() {
  std::vector<uint8_t> zero(4, 0);
  std::vector<uint8_t> image;
  AppendImage(image, {TTagRecord{0, 0, zero}, TTagRecord{1, 0, zero}});
  return image;
}

// The tree record at its bound, copies times over: an empty tree, then bytes
// no reader takes.
inline std::vector<TPiece> WithTreeRecordsAtTheirBound(const std::vector<uint8_t>& plain, int64_t length,
                                                       int32_t copies) {
  return WithRepeatedModelRecord(plain, ModelBlock::BreakdownGroup, ModelBlock::TreeRecord, EmptyTreeImage(), length,
                                 copies);
}

// The model's record (group, id) holding an image of count empty records.
inline std::vector<TPiece> WithEmptyRecords(const std::vector<uint8_t>& plain, int32_t group, int32_t id,
                                            int32_t count) {
  std::vector<uint8_t> head;
  AppendInt(head, count);
  AppendFraming(head, 0, 0, 0, 0);
  return WithModelRecordData(plain, group, id, head, static_cast<int64_t>(TTagRecordHeader::Size) * (count - 1));
}

// The model image with count more records of length bytes, of ids its
// readers never look up.
inline std::vector<TPiece> WithModelRecords(const std::vector<uint8_t>& plain, int32_t count, int64_t length) {
  const TProjectBodyLayout layout = LayoutOf(plain);
  std::vector<TPiece> pieces(1);
  pieces[0].bytes.assign(plain.begin(), plain.begin() + layout.windowsStart);
  PutInt32LE(pieces[0].bytes.data() + layout.modelStart,
             GetInt32LE(pieces[0].bytes.data() + layout.modelStart) + count);
  for (int32_t k = 0; k < count; ++k) {
    std::vector<uint8_t>& bytes = k == 0 ? pieces[0].bytes : pieces.emplace_back().bytes;
    AppendFraming(bytes, 100 + k, ModelBlock::WindowGroup, length, length);
    pieces.back().more = length;
  }
  pieces.push_back({std::vector<uint8_t>(plain.begin() + layout.windowsStart, plain.end()), 0});
  return pieces;
}

// count more copies of one view window image: a window of the kind that takes
// a record of filler bytes no reader takes, size bytes in all.
inline std::vector<TPiece> WithWindowCopies(std::vector<uint8_t> plain, int32_t count, int32_t kind, size_t size) {
  const size_t windowCount = 8 + 4 + MainRecordWindowCount * 20 + 16;
  PutInt32LE(plain.data() + windowCount, GetInt32LE(plain.data() + windowCount) + count);
  std::vector<uint8_t> kindBytes(4);
  PutInt32LE(kindBytes.data(), kind);
  const size_t framing = kTagImageCountSize + 2 * TTagRecordHeader::Size + kindBytes.size();
  std::vector<uint8_t> window;
  AppendImage(window, {TTagRecord{0, TagGroup::ViewWindow, kindBytes},
                       TTagRecord{99, TagGroup::ViewWindow, std::vector<uint8_t>(size - framing, 'w')}});
  for (int32_t k = 0; k < count; ++k)
    AppendBytes(plain, window);
  return {{std::move(plain), 0}};
}

// count more view windows of the kind, each an image of its kind record
// and then empty records, records in all.
inline std::vector<TPiece> WithWindowsOfEmptyRecords(std::vector<uint8_t> plain, int32_t count, int32_t kind,
                                                     int32_t records) {
  const size_t windowCount = 8 + 4 + MainRecordWindowCount * 20 + 16;
  PutInt32LE(plain.data() + windowCount, GetInt32LE(plain.data() + windowCount) + count);
  std::vector<uint8_t> kindBytes(4);
  PutInt32LE(kindBytes.data(), kind);
  std::vector<TPiece> pieces{{std::move(plain), 0}};
  for (int32_t k = 0; k < count; ++k) {
    TPiece& window = pieces.emplace_back();
    AppendImage(window.bytes, {TTagRecord{0, TagGroup::ViewWindow, kindBytes}});
    PutInt32LE(window.bytes.data(), records);
    AppendFraming(window.bytes, 0, 0, 0, 0);
    window.more = static_cast<int64_t>(TTagRecordHeader::Size) * (records - 2);
  }
  return pieces;
}

// A model record whose length sits only at +12 (0 at +8), and in its data a
// record whose length sits only at +8: read by the size field the body is
// whole, read by the length it is not.
// The two take the places of the model's last two records, so that the image
// holds as many records as the program writes.
inline std::vector<TPiece> WithLengthOnlyAtTwelve(const std::vector<uint8_t>& plain, int64_t length) {
  const TProjectBodyLayout layout = LayoutOf(plain);
  TMemoryStream body(plain);
  body.SetPosition(layout.modelStart);
  TTagStream model(&body, TagStreamRead);
  std::vector<TTagRecord> records = model.Records();
  records.resize(records.size() - 2);
  std::vector<TPiece> pieces(1);
  std::vector<uint8_t>& bytes = pieces[0].bytes;
  bytes.assign(plain.begin(), plain.begin() + layout.modelStart);
  AppendImage(bytes, records);
  PutInt32LE(bytes.data() + layout.modelStart, static_cast<int32_t>(records.size() + 2));
  AppendFraming(bytes, 99, ModelBlock::WindowGroup, 0, length);
  AppendFraming(bytes, 98, ModelBlock::WindowGroup, length - 16, 0);
  pieces[0].more = length - 16;
  pieces.push_back({std::vector<uint8_t>(plain.begin() + layout.windowsStart, plain.end()), 0});
  return pieces;
}

} // namespace crafted
