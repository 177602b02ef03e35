/*
 * Holds a container of tagged records, each an id, a group and bytes. In write mode, records are
 * appended in memory and WriteImage serialises them as a count followed by 16-byte headers and
 * data, on Commit or else in the destructor. In read mode, the constructor parses the image and
 * may leave large records in the stream as an offset and length. Records are found by the current
 * group and by an id, either given or taken from an automatic counter that every write and every
 * lookup advances, so a reader repeating the writer's sequence of calls meets the same ids. Packed
 * blocks store the complement of their id with an LZH image, and expanding them is charged to a
 * thread-local stack of TExpansionBudget objects.
 */
#include "data/TagStream.h"

#include <cstring>

#include "data/ByteOrder.h"
#include "data/Cp1251.h"
#include "data/LzhCoder.h"
#include "data/PackedFile.h"
#include "data/StreamPrimitives.h"
#include "data/StreamSlice.h"

namespace {

// Four int32 fields take 16 bytes, and at least one byte for the name's terminator follows them.
constexpr int64_t kFontRecordMinimum = 17;

// The record's bytes up to the first NUL, never including its last byte (the
// terminator's place).
std::string TextOfRecord(const std::vector<uint8_t>& data, size_t from) {
  if (data.size() <= from)
    return {};
  const auto* begin = reinterpret_cast<const char*>(data.data()) + from;
  // A 5-byte record 'a'..'e' read from 0 gives "abcd".
  const size_t limit = data.size() - from - 1;
  const size_t length = strnlen(begin, limit);
  return Cp1251ToUtf8(std::string_view(begin, length));
}

// The text is encoded, cut at its first NUL, and given exactly one terminator: StreamWriteString's
// layout without the length prefix.
std::vector<uint8_t> TextRecord(const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  bytes.resize(std::strlen(bytes.c_str()));
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  data.push_back(0);
  return data;
}

} // namespace

TTagStream::TTagStream(TStream* stream, int32_t mode, TLargeRecords large, int32_t maxRecords)
    : stream_(stream), mode_(mode), large_(large), maxRecords_(maxRecords) {
  // Write mode keeps records in memory until Commit or destruction.
  if (mode_ == TagStreamRead)
    ReadImage();
}

TTagStream::~TTagStream() {
  // Commit sets committed_ before it writes, so a failed Commit is not tried again here.
  if (mode_ == TagStreamWrite && !committed_) {
    try {
      WriteImage();
    } catch (...) {
      // A destructor must not throw; Commit is the way to learn of the failure.
    }
  }
  Clear();
}

bool TTagStream::Commit() {
  if (mode_ != TagStreamWrite || committed_)
    return false;
  committed_ = true;
  try {
    WriteImage();
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

void TTagStream::SetGroup(int32_t group) {
  // Changing group restarts automatic ids at 0.
  group_ = group;
  autoId_ = 0;
}

int32_t TTagStream::TakeId(int32_t id) {
  if (id == -1)
    id = autoId_;
  // An id of -1 means the counter's value. Any id, given or automatic, moves the counter to that
  // id plus 1: after an explicit 10, the next automatic id is 11. Going through unsigned wraps at
  // INT32_MAX without signed overflow.
  autoId_ = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
  return id;
}

void TTagStream::Append(int32_t id, std::vector<uint8_t> data) {
  records_.push_back(TTagRecord{TakeId(id), group_, std::move(data)});
}

TTagRecord* TTagStream::FindRecord(int32_t id, int64_t minSize) const {
  for (auto& record : records_) {
    // Both id and its complement match, so a packed record stored under ~id is found by its plain
    // id. Records shorter than minSize are passed over, and the first match in order wins.
    if (record.group == group_ && (record.id == id || ~record.id == id) && record.Size() >= minSize)
      return &record;
  }
  return nullptr;
}

// An in-stream record is copied into memory once and then marked as in memory, so fixed-type
// readers can always use record.data. This works from a const method because FindRecord returns a
// mutable pointer.
const TTagRecord* TTagStream::FindEntry(int32_t id, int64_t minSize) const {
  TTagRecord* record = FindRecord(id, minSize);
  if (record && record->InStream()) {
    record->data = DataOf(*record);
    record->streamOffset = -1;
    record->streamLength = 0;
  }
  return record;
}

std::vector<uint8_t> TTagStream::DataOf(const TTagRecord& record) const {
  if (!record.InStream())
    return record.data;
  // The bytes are read through a slice so the stream's own position is kept.
  std::vector<uint8_t> data(static_cast<size_t>(record.streamLength));
  TStreamSlice slice(*stream_, record.streamOffset, record.streamLength);
  slice.ReadExact(data.data(), data.size());
  return data;
}

// The id is consumed even when no record matches, so later automatic ids stay in step.
const TTagRecord* TTagStream::Lookup(int32_t id, int64_t minSize) { return FindEntry(TakeId(id), minSize); }

namespace {
thread_local TExpansionBudget* currentBudget = nullptr;
}

// Budgets nest per thread: each one is pushed on construction and pops back to the outer one on
// destruction, so they must be destroyed in reverse order.
TExpansionBudget::TExpansionBudget(int64_t bytes) : left_(bytes), outer_(currentBudget) { currentBudget = this; }

TExpansionBudget::~TExpansionBudget() { currentBudget = outer_; }

// Only the innermost budget is charged or marked as exceeded, and with no budget only the ceiling
// applies. Example: a budget with 600 bytes left rejects a size of 700 and sets exceeded_.
bool TExpansionBudget::Charge(int64_t size, int64_t ceiling) {
  TExpansionBudget* budget = currentBudget;
  if (size > ceiling || (budget && size > budget->left_)) {
    if (budget)
      budget->exceeded_ = true;
    return false;
  }
  if (budget)
    budget->left_ -= size;
  return true;
}

// The size field is checked before anything is expanded: a few kilobytes of
// code can claim a gigabyte.
bool TTagStream::ExpandedBytes(const TTagRecord& record, std::vector<uint8_t>& bytes, int64_t maxSize) const {
  // Records with a non-negative id are stored plain, and their stored size is checked against
  // maxSize.
  if (record.id >= 0) {
    if (record.Size() > maxSize)
      return false;
    bytes = DataOf(record);
    return true;
  }
  std::vector<uint8_t> copy = DataOf(record);
  // A packed image begins with its 4-byte expanded size.
  if (copy.size() < 4)
    return false;
  const int64_t size = GetInt32LE(copy.data());
  if (size < 0 || !TExpansionBudget::Charge(size, maxSize))
    return false;
  // bytes is changed only after LzhUnpackBlock reports LzhOk.
  if (LzhUnpackBlock(copy, size) != LzhOk)
    return false;
  bytes.swap(copy);
  return true;
}

// --- writers ---------------------------------------------------------------

void TTagStream::WriteInt(int32_t value, int32_t id) {
  std::vector<uint8_t> data(4);
  PutInt32LE(data.data(), value);
  Append(id, std::move(data));
}

// Long values use the same 4-byte record as WriteInt.
void TTagStream::WriteLong(int32_t value, int32_t id) { WriteInt(value, id); }

void TTagStream::WriteDouble(double value, int32_t id) {
  std::vector<uint8_t> data(8);
  PutDoubleLE(data.data(), value);
  Append(id, std::move(data));
}

void TTagStream::WriteBool(bool value, int32_t id) {
  // A bool is stored as one byte holding 0 or 1; readers treat any nonzero byte as true.
  Append(id, std::vector<uint8_t>{static_cast<uint8_t>(value ? 1 : 0)});
}

void TTagStream::WriteString(const std::string& text, int32_t id) { Append(id, TextRecord(text)); }

void TTagStream::WriteBuffer(const void* buffer, int32_t n, int32_t id) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  // A null buffer or a non-positive n stores an empty record.
  Append(id, (p && n > 0) ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>{});
}

void TTagStream::WriteBlock(const void* data, int32_t size, int32_t id) { WriteBuffer(data, size, id); }

void TTagStream::WritePackedBlock(const void* data, int32_t size, int32_t id) {
  // The id is taken first, so the counter advances even for empty data. A block with id 3 is
  // stored under ~3 = -4 and still found by id 3.
  const int32_t blockId = TakeId(id);
  if (!data || size < 0)
    size = 0;
  std::vector<uint8_t> image(4);
  PutInt32LE(image.data(), size);
  std::vector<uint8_t> coded;
  LzhEncodeBytes(static_cast<const uint8_t*>(data), static_cast<size_t>(size), coded);
  image.insert(image.end(), coded.begin(), coded.end());
  records_.push_back(TTagRecord{~blockId, group_, std::move(image)});
}

void TTagStream::WriteFont(const TFontRecord& font, int32_t id) {
  TByteWriter w;
  // Color, size, charset and style fill bytes 0-15, and the name starts at 16, matching ReadFont's
  // offsets.
  w.Int32(font.color);
  w.Int32(font.size);
  w.Int32(font.charset);
  w.Int32(font.style);
  const std::vector<uint8_t> name = TextRecord(font.name);
  w.Bytes(name.data(), name.size());
  Append(id, w.Take());
}

bool TTagStream::WritePicture(const TStreamPicture* picture, int32_t id) {
  TMemoryStream image;
  // A null picture stores an empty record, and the result is true in every case.
  if (picture)
    picture->SaveToStream(image);
  Append(id, image.TakeBytes());
  return true;
}

void TTagStream::WriteBitmap(const TStreamPicture* bitmap, int32_t id) { WritePicture(bitmap, id); }

void TTagStream::WriteMetafile(const TStreamPicture* metafile, int32_t id) { WritePicture(metafile, id); }

void TTagStream::WriteRecordList(const std::vector<std::vector<uint8_t>>& items, int32_t itemSize, int32_t id) {
  TMemoryStream image;
  StreamWriteRecordList(image, items, itemSize);
  Append(id, image.TakeBytes());
}

void TTagStream::WriteArray(int32_t count, const void* data, int32_t itemSize, int32_t id) {
  TMemoryStream image;
  StreamWriteArray(image, count, data, itemSize);
  Append(id, image.TakeBytes());
}

void TTagStream::WriteArray(const std::vector<double>& values, int32_t id) {
  // The layout is a count and then the values, the same as StreamWriteArray with itemSize 8, so
  // the generic ReadArray decodes it.
  TByteWriter w;
  w.Int32(static_cast<int32_t>(values.size()));
  for (double v : values)
    w.Double(v);
  Append(id, w.Take());
}

void TTagStream::WriteArray(const std::vector<int32_t>& values, int32_t id) {
  TByteWriter w;
  w.Int32(static_cast<int32_t>(values.size()));
  for (int32_t v : values)
    w.Int32(v);
  Append(id, w.Take());
}

void TTagStream::WriteStrings(const std::vector<std::string>& strings, int32_t id) {
  TMemoryStream image;
  StreamWriteStrings(image, strings);
  Append(id, image.TakeBytes());
}

// --- readers ---------------------------------------------------------------

int32_t TTagStream::ReadInt(int32_t defaultValue, int32_t id) {
  const TTagRecord* r = Lookup(id, 4);
  // A minSize of 4 guarantees the 4 bytes being read.
  return r ? GetInt32LE(r->data.data()) : defaultValue;
}

int32_t TTagStream::ReadLong(int32_t defaultValue, int32_t id) { return ReadInt(defaultValue, id); }

double TTagStream::ReadDouble(double defaultValue, int32_t id) {
  const TTagRecord* r = Lookup(id, 8);
  return r ? GetDoubleLE(r->data.data()) : defaultValue;
}

bool TTagStream::ReadBool(bool defaultValue, int32_t id) {
  const TTagRecord* r = Lookup(id, 1);
  // A minSize of 1 guarantees data[0] exists; an empty record never matches.
  return r ? r->data[0] != 0 : defaultValue;
}

std::string TTagStream::ReadString(const std::string& defaultValue, int32_t id) {
  const TTagRecord* r = Lookup(id, 1);
  return r ? TextOfRecord(r->data, 0) : defaultValue;
}

bool TTagStream::Read(int32_t& value, int32_t id) {
  const TTagRecord* r = Lookup(id, 4);
  if (r)
    value = GetInt32LE(r->data.data());
  return r != nullptr;
}

bool TTagStream::Read(double& value, int32_t id) {
  const TTagRecord* r = Lookup(id, 8);
  if (r)
    value = GetDoubleLE(r->data.data());
  return r != nullptr;
}

bool TTagStream::Read(bool& value, int32_t id) {
  const TTagRecord* r = Lookup(id, 1);
  if (r)
    value = r->data[0] != 0;
  return r != nullptr;
}

bool TTagStream::Read(uint8_t& value, int32_t id) {
  const TTagRecord* r = Lookup(id, 1);
  if (r)
    value = r->data[0];
  return r != nullptr;
}

bool TTagStream::Read(std::string& value, int32_t id) {
  const TTagRecord* r = Lookup(id, 1);
  if (r)
    value = TextOfRecord(r->data, 0);
  return r != nullptr;
}

bool TTagStream::ReadBuffer(void* buffer, int32_t n, int32_t id) {
  // The record must hold at least n bytes, and only the first n are copied. With n of 0 or below,
  // a found record still returns true.
  const TTagRecord* r = Lookup(id, std::max<int32_t>(n, 0));
  if (!r)
    return false;
  if (n > 0)
    std::memcpy(buffer, r->data.data(), static_cast<size_t>(n));
  return true;
}

bool TTagStream::ReadBlock(std::vector<uint8_t>& data, int32_t id, int64_t maxSize) {
  // FindRecord is used instead of Lookup, so an in-stream record is copied through DataOf on each
  // read and not cached.
  const TTagRecord* r = FindRecord(TakeId(id), 0);
  return r && ExpandedBytes(*r, data, maxSize);
}

bool TTagStream::ReadRawRecord(std::vector<uint8_t>& data, int32_t id) {
  const TTagRecord* r = FindRecord(TakeId(id), 0);
  if (r)
    data = DataOf(*r);
  return r != nullptr;
}

bool TTagStream::ReadFont(TFontRecord& font, int32_t id) {
  const TTagRecord* r = Lookup(id, kFontRecordMinimum);
  if (!r)
    return false;
  const uint8_t* p = r->data.data();
  font.color = GetInt32LE(p);
  font.size = GetInt32LE(p + 4);
  // The charset is cut to its low byte and the style to the four flag bits.
  font.charset = GetInt32LE(p + 8) & 0xFF;
  font.style =
      GetInt32LE(p + 12) & (TFontRecord::Bold | TFontRecord::Italic | TFontRecord::Underline | TFontRecord::StrikeOut);
  font.name = TextOfRecord(r->data, 16);
  return true;
}

int32_t TTagStream::ReadRecordList(std::vector<std::vector<uint8_t>>& items, int32_t itemSize, int32_t id) {
  const TTagRecord* r = Lookup(id, 0);
  if (!r)
    return 0;
  // The list is parsed from a memory copy of the record; a damaged list gives 0.
  TMemoryStream image(r->data);
  return StreamReadRecordList(image, items, itemSize);
}

bool TTagStream::ReadArray(int32_t& count, std::vector<uint8_t>& data, int32_t itemSize, int32_t id) {
  const TTagRecord* r = Lookup(id, 0);
  if (!r)
    return false;
  TMemoryStream image(r->data);
  return StreamReadArray(image, count, data, itemSize);
}

bool TTagStream::ReadArray(std::vector<double>& values, int32_t id) {
  int32_t count = 0;
  std::vector<uint8_t> bytes;
  if (!ReadArray(count, bytes, 8, id))
    return false;
  // A negative count gives an empty vector. StreamReadArray has already checked that count * 8
  // bytes are there.
  std::vector<double> fresh(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < fresh.size(); ++i)
    fresh[i] = GetDoubleLE(bytes.data() + 8 * i);
  values.swap(fresh);
  return true;
}

bool TTagStream::ReadArray(std::vector<int32_t>& values, int32_t id) {
  int32_t count = 0;
  std::vector<uint8_t> bytes;
  if (!ReadArray(count, bytes, 4, id))
    return false;
  std::vector<int32_t> fresh(static_cast<size_t>(std::max(count, 0)));
  for (size_t i = 0; i < fresh.size(); ++i)
    fresh[i] = GetInt32LE(bytes.data() + 4 * i);
  values.swap(fresh);
  return true;
}

bool TTagStream::ReadStrings(std::vector<std::string>& strings, int32_t id) {
  const TTagRecord* r = Lookup(id, 0);
  if (!r)
    return false;
  TMemoryStream image(r->data);
  return StreamReadStrings(image, strings);
}

// --- child containers ------------------------------------------------------

TTagStream* TTagStream::BeginChild() {
  // Only one child exists at a time. Resetting an unfinished write child runs its destructor,
  // which writes into the child's own stream; that stream is then discarded without adding a
  // record to this container.
  child_.reset();
  auto stream = std::make_unique<TMemoryStream>();
  child_ = std::make_unique<TTagStream>(stream.get(), TagStreamWrite);
  child_->ownedStream_ = std::move(stream);
  return child_.get();
}

void TTagStream::EndChild(int32_t id) {
  // The id is taken even without a child, so the counter stays in step.
  const int32_t childId = TakeId(id);
  if (!child_)
    return;
  std::unique_ptr<TTagStream> child = std::move(child_);
  if (child->mode_ != TagStreamWrite || !child->ownedStream_)
    return;
  // Commit writes the child's image into its owned memory stream, and those bytes become one
  // record here.
  child->Commit();
  auto* image = static_cast<TMemoryStream*>(child->ownedStream_.get());
  records_.push_back(TTagRecord{childId, group_, image->TakeBytes()});
}

TTagStream* TTagStream::OpenChild(int32_t id, int32_t maxRecords) {
  child_.reset();
  const TTagRecord* r = FindRecord(TakeId(id), 0);
  if (r && r->InStream()) {
    // The child reads its image through a window on this stream and keeps its
    // own large records there.
    auto image = std::make_unique<TStreamSlice>(*stream_, r->streamOffset, r->streamLength);
    // The slice refers to stream_, so this stream must outlive the child.
    child_ = std::make_unique<TTagStream>(image.get(), TagStreamRead, TLargeRecords::InStream, maxRecords);
    child_->ownedStream_ = std::move(image);
    return child_.get();
  }
  // A missing record gives an empty child. The child parses from a local stream that dies on
  // return, so the child's stream_ is cleared.
  TMemoryStream image(r ? r->data : std::vector<uint8_t>{});
  child_ = std::make_unique<TTagStream>(&image, TagStreamRead, TLargeRecords::InMemory, maxRecords);
  child_->stream_ = nullptr; // parsed: the child keeps records, not the stream
  return child_.get();
}

void TTagStream::CloseChild() {
  if (child_)
    child_->committed_ = true; // a child begun and not ended is discarded
  child_.reset();
}

// --- raw blocks ------------------------------------------------------------

TMemoryStream* TTagStream::BeginBlock() {
  // Any block being built is replaced without being recorded.
  openedBlock_.reset();
  block_ = std::make_unique<TMemoryStream>();
  return block_.get();
}

void TTagStream::EndBlock(int32_t id) {
  // The id is taken before the check, so the counter stays in step.
  const int32_t blockId = TakeId(id);
  if (!block_)
    return;
  records_.push_back(TTagRecord{blockId, group_, block_->TakeBytes()});
  block_.reset();
}

TStream* TTagStream::OpenBlock(int32_t id, int64_t maxSize) {
  CloseBlock();
  const TTagRecord* r = FindRecord(TakeId(id), 0);
  if (!r)
    return nullptr;
  // A plain in-stream block is returned as a slice without copying; a packed or in-memory block is
  // expanded into a memory stream. The pointer lasts until the next OpenBlock, CloseBlock or
  // Clear.
  if (r->InStream() && r->id >= 0) {
    if (r->Size() > maxSize)
      return nullptr;
    openedBlock_ = std::make_unique<TStreamSlice>(*stream_, r->streamOffset, r->streamLength);
    return openedBlock_.get();
  }
  std::vector<uint8_t> bytes;
  if (!ExpandedBytes(*r, bytes, maxSize))
    return nullptr;
  openedBlock_ = std::make_unique<TMemoryStream>(std::move(bytes));
  return openedBlock_.get();
}

void TTagStream::CloseBlock() {
  block_.reset();
  openedBlock_.reset();
}

// --- image -----------------------------------------------------------------

void TTagStream::WriteImage() {
  if (!stream_)
    return;
  // Format: an int32 count, then for each record a 16-byte header of id, group, size and size,
  // followed by the data.
  StreamWriteInt(*stream_, static_cast<int32_t>(records_.size()));
  for (const auto& record : records_) {
    uint8_t header[16];
    const auto size = static_cast<int32_t>(record.data.size());
    PutInt32LE(header, record.id);
    PutInt32LE(header + 4, record.group);
    PutInt32LE(header + 8, size);
    PutInt32LE(header + 12, size);
    stream_->WriteExact(header, sizeof header);
    // An empty record is written as its header alone.
    if (size > 0)
      stream_->WriteExact(record.data.data(), record.data.size());
  }
}

TTagRecordHeader ReadRecordHeader(const uint8_t* bytes) {
  return TTagRecordHeader{GetInt32LE(bytes), GetInt32LE(bytes + 4), GetInt32LE(bytes + 8), GetInt32LE(bytes + 12)};
}

void TTagStream::ReadImage() {
  records_.clear();
  autoId_ = 0;
  if (!stream_ || stream_->Remaining() < static_cast<int64_t>(kTagImageCountSize))
    return;
  const int32_t count = StreamReadInt(*stream_);
  // A count above maxRecords_ sets tooManyRecords_ and leaves the container empty, with the stream
  // already past the count.
  tooManyRecords_ = count > maxRecords_;
  if (tooManyRecords_)
    return;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t recordStart = stream_->GetPosition();
    // A truncated header ends parsing; records already read are kept, and the stream goes back to
    // that header's start.
    if (stream_->Remaining() < static_cast<int64_t>(TTagRecordHeader::Size)) {
      stream_->SetPosition(recordStart);
      return;
    }
    uint8_t bytes[TTagRecordHeader::Size];
    stream_->ReadExact(bytes, sizeof bytes);
    const TTagRecordHeader header = ReadRecordHeader(bytes);
    // A record whose data do not fit (or whose length is negative) ends the image:
    // whatever follows would be parsed from the middle of its data.
    if (header.length < 0 || header.length > stream_->Remaining()) {
      stream_->SetPosition(recordStart);
      return;
    }
    // The record keeps only its offset and length, and the stream skips past its data, so stream_
    // must stay alive for later reads.
    if (large_ == TLargeRecords::InStream && header.length > kInStreamRecordSize) {
      TTagRecord record{header.id, header.group, {}, stream_->GetPosition(), header.length};
      stream_->SetPosition(record.streamOffset + record.streamLength);
      records_.push_back(std::move(record));
      continue;
    }
    TTagRecord record{header.id, header.group, std::vector<uint8_t>(static_cast<size_t>(header.length))};
    if (header.length > 0)
      stream_->ReadExact(record.data.data(), record.data.size());
    records_.push_back(std::move(record));
  }
}

// Any child is discarded without writing, and all blocks are closed.
void TTagStream::Clear() {
  records_.clear();
  if (child_)
    child_->committed_ = true;
  child_.reset();
  CloseBlock();
}

// The stream is freed only when this container owns it; afterwards WriteImage writes nothing.
void TTagStream::ReleaseStream() {
  if (ownedStream_ && ownedStream_.get() == stream_)
    ownedStream_.reset();
  stream_ = nullptr;
}
