// The stream record of a regular array: group 402 after the map object's records.
#include <climits>
#include <cstdint>

#include "data/ByteOrder.h"
#include "data/FiniteValue.h"
#include "data/SLine.h"
#include "gis/ArrayNumeric.h"
#include "gis/GArray.h"

namespace {

// Each level record takes 24 bytes, all little-endian: the value as a double at 0, the line colour
// at 8, the line kind at 12, the fill colour at 16 and the transparency at 20. PutLevel and
// GetLevel must keep this layout in step.
constexpr int LevelRecordSize = 24;

void PutLevel(std::uint8_t* at, const TContourLevel& level) {
  PutDoubleLE(at, level.value);
  PutInt32LE(at + 8, static_cast<std::int32_t>(level.lineColor));
  PutInt32LE(at + 12, level.lineKind);
  PutInt32LE(at + 16, static_cast<std::int32_t>(level.fillColor));
  PutInt32LE(at + 20, level.transparency);
}

TContourLevel GetLevel(const std::uint8_t* at) {
  TContourLevel level;
  level.value = GetDoubleLE(at);
  level.lineColor = static_cast<COLORREF>(GetInt32LE(at + 8));
  level.lineKind = GetInt32LE(at + 12);
  level.fillColor = static_cast<COLORREF>(GetInt32LE(at + 16));
  level.transparency = GetInt32LE(at + 20);
  return level;
}

void ReadColor(TTagStream& stream, COLORREF& color) {
  // Colours travel as signed 32-bit integers and are cast back to COLORREF after the read.
  std::int32_t value = static_cast<std::int32_t>(color);
  stream.Read(value);
  color = static_cast<COLORREF>(value);
}

// The settings block is packed on 4-byte boundaries, so its doubles may not be
// bound to a reference: they go through a copy.
double ReadPacked(TTagStream& stream, double current) {
  stream.Read(current);
  return current;
}

void ReadFlag(TTagStream& stream, std::uint8_t& flag) {
  // Flags are stored as bools: any nonzero value is written as true, and a read flag is kept as 1
  // or 0.
  bool value = flag != 0;
  stream.Read(value);
  flag = value ? 1 : 0;
}

// The grid size and values (records 0 to 4). A values block that does not
// match the stored size empties the grid rather than failing the load.
struct TGridRecords {
  std::int32_t nx = 0;
  std::int32_t ny = 0;
  std::vector<double> values;
  bool valid = false;
};

TGridRecords ReadGrid(TTagStream& stream, std::int32_t nx, std::int32_t ny, double& dataMax, double& dataMin) {
  TGridRecords grid;
  // The nx and ny passed in are overwritten by the read; the values that came in only serve as the
  // starting contents.
  stream.Read(nx);
  stream.Read(ny);
  // The cell count is taken in 64 bits, and its byte size must fit in a 32-bit block. The limit is
  // 268,435,455 cells; for example, 1000 by 1000 cells (8,000,000 bytes) passes.
  const std::int64_t cells = static_cast<std::int64_t>(nx) * ny;
  const bool sized = nx >= 0 && ny >= 0 && cells <= INT32_MAX / 8;
  // No more is copied than the declared cells take.
  std::vector<std::uint8_t> bytes;
  const bool present = stream.ReadBlock(bytes, -1, sized ? cells * 8 : 0);
  // The data range is read even for a rejected grid, and then reset to 0 below.
  stream.Read(dataMax);
  stream.Read(dataMin);
  // A grid is rejected when the block is absent, the size is invalid, or the byte count differs
  // from cells*8. For example, nx 3 and ny 2 need exactly 48 bytes. A rejected grid leaves nx, ny
  // and the values empty, with valid false.
  if (!present || !sized || static_cast<std::int64_t>(bytes.size()) != cells * 8) {
    dataMax = dataMin = 0;
    return grid;
  }
  grid.nx = nx;
  grid.ny = ny;
  grid.values.resize(static_cast<size_t>(cells));
  // The c-th value is the little-endian double at byte offset 8c.
  for (size_t c = 0; c < grid.values.size(); ++c)
    grid.values[c] = GetDoubleLE(bytes.data() + 8 * c);
  grid.valid = true;
  return grid;
}

} // namespace

void TGArray::WriteLevelTable(TTagStream& stream) const {
  std::vector<std::uint8_t> bytes(levels.size() * LevelRecordSize);
  for (size_t k = 0; k < levels.size(); ++k)
    PutLevel(bytes.data() + k * LevelRecordSize, levels[k]);
  // The table is written as a count followed by that many packed 24-byte records.
  stream.WriteArray(GetLevelCount(), bytes.data(), LevelRecordSize);
}

void TGArray::ReadLevelTable(TTagStream& stream) {
  std::int32_t count = 0;
  std::vector<std::uint8_t> bytes;
  // When the array record cannot be read, the present table is kept; otherwise it is replaced
  // entry by entry.
  if (!stream.ReadArray(count, bytes, LevelRecordSize))
    return;
  levels.clear();
  for (std::int32_t k = 0; k < count; ++k)
    levels.push_back(GetLevel(bytes.data() + static_cast<size_t>(k) * LevelRecordSize));
  SyncLevelPointer();
}

void TGArray::ReadGridRecords(TTagStream& stream) {
  TGridRecords grid = ReadGrid(stream, nx, ny, dataMax, dataMin);
  // The check runs before any member is replaced. A rejected grid arrives here empty, and
  // cellCount then becomes 0.
  RequireFiniteArray(grid.values.data(), grid.values.size(), dataMax, dataMin, name);
  nx = grid.nx;
  ny = grid.ny;
  values.swap(grid.values);
  cellCount = nx * ny;
}

// Every field after the base rectangle must be written in exactly the order Load reads it. The
// scheme's decimal and log counts travel as doubles and are truncated when the scheme is rebuilt
// on load.
void TGArray::Save(TTagStream& stream) const {
  // What the reader refuses is not written: a saved project opens again.
  RequireFiniteArray(values.data(), values.size(), dataMax, dataMin, name);
  TGRect::Save(stream);
  stream.SetGroup(TagGroup::Array);
  stream.WriteInt(nx);
  stream.WriteInt(ny);
  std::vector<std::uint8_t> bytes(values.size() * 8);
  for (size_t c = 0; c < values.size(); ++c)
    PutDoubleLE(bytes.data() + 8 * c, values[c]);
  stream.WriteBlock(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream.WriteDouble(dataMax);
  stream.WriteDouble(dataMin);
  WriteLevelTable(stream);
  stream.WriteInt(static_cast<std::int32_t>(settings.fillColor2));
  stream.WriteInt(static_cast<std::int32_t>(settings.contourColor2));
  stream.WriteInt(static_cast<std::int32_t>(settings.gridColor));
  stream.WriteBool(settings.contoursOn != 0);
  stream.WriteBool(settings.gridOn != 0);
  stream.WriteInt(settings.fillType);
  stream.WriteInt(buildParams.fillMethod);
  stream.WriteDouble(buildParams.gaussA);
  stream.WriteDouble(buildParams.gaussB);
  stream.WriteDouble(buildParams.laplaceThirdDerivativeWeight);
  stream.WriteBool(scheme.automaticRange);
  stream.WriteInt(static_cast<std::int32_t>(settings.fillColor1));
  stream.WriteInt(settings.transparency1);
  stream.WriteBool(settings.steppedFill != 0);
  stream.WriteInt(scheme.kind);
  stream.WriteDouble(scheme.thinStep);
  stream.WriteDouble(scheme.boldStep);
  stream.WriteDouble(scheme.decimalThinCount);
  stream.WriteDouble(scheme.decimalBoldCount);
  stream.WriteInt(settings.contourMix);
  stream.WriteInt(settings.fillMix);
  stream.WriteInt(scheme.requestedCount);
  stream.WriteInt(static_cast<std::int32_t>(settings.contourColor1));
  stream.WriteBool(settings.labelThin != 0);
  stream.WriteInt(settings.labelSpacing);
  stream.WriteBool(settings.labelBold != 0);
  stream.WriteDouble(settings.rangeMin);
  stream.WriteDouble(settings.rangeMax);
  stream.WriteInt(settings.transparency2);
  stream.WriteDouble(settings.labelFactor);
  stream.WriteDouble(settings.labelSubtrahend);
  stream.WriteInt(settings.labelStart);
  stream.WriteBool(buildParams.fixedBoundary);
  if (clipOutline) {
    clipOutline->Save(*stream.BeginBlock());
    stream.EndBlock();
  } else {
    // With no outline, an empty block is still written, so the reader always finds one; Load
    // treats a zero-size block as no outline.
    stream.WriteBlock(nullptr, 0);
  }
  stream.WriteBlock(opaqueBlock.data(), static_cast<std::int32_t>(opaqueBlock.size()));
  stream.WriteStrings(valueNames);
  stream.WriteInt(modelArrayKind);
  stream.WriteString(unitText);
  stream.WriteInt(reserved);
  stream.WriteDouble(scheme.logThinCount);
  stream.WriteDouble(scheme.logPower);
}

void TGArray::Load(TTagStream& stream) {
  TGRect::Load(stream);
  stream.SetGroup(TagGroup::Array);
  ReadGridRecords(stream);
  ReadLevelTable(stream);
  ReadColor(stream, settings.fillColor2);
  ReadColor(stream, settings.contourColor2);
  ReadColor(stream, settings.gridColor);
  ReadFlag(stream, settings.contoursOn);
  ReadFlag(stream, settings.gridOn);
  stream.Read(settings.fillType);
  stream.Read(buildParams.fillMethod);
  stream.Read(buildParams.gaussA);
  stream.Read(buildParams.gaussB);
  stream.Read(buildParams.laplaceThirdDerivativeWeight);
  stream.Read(scheme.automaticRange);
  ReadColor(stream, settings.fillColor1);
  stream.Read(settings.transparency1);
  ReadFlag(stream, settings.steppedFill);
  stream.Read(scheme.kind);
  stream.Read(scheme.thinStep);
  stream.Read(scheme.boldStep);
  stream.Read(scheme.decimalThinCount);
  stream.Read(scheme.decimalBoldCount);
  stream.Read(settings.contourMix);
  stream.Read(settings.fillMix);
  stream.Read(scheme.requestedCount);
  ReadColor(stream, settings.contourColor1);
  ReadFlag(stream, settings.labelThin);
  stream.Read(settings.labelSpacing);
  ReadFlag(stream, settings.labelBold);
  // The packed doubles of settings are read through ReadPacked, which returns a copy, instead of
  // being bound by reference.
  settings.rangeMin = ReadPacked(stream, settings.rangeMin);
  settings.rangeMax = ReadPacked(stream, settings.rangeMax);
  stream.Read(settings.transparency2);
  settings.labelFactor = ReadPacked(stream, settings.labelFactor);
  settings.labelSubtrahend = ReadPacked(stream, settings.labelSubtrahend);
  stream.Read(settings.labelStart);
  stream.Read(buildParams.fixedBoundary);
  // The outline is reset first, so an empty or damaged block never leaves the outline of an
  // earlier load in place.
  clipOutline.reset();
  if (TStream* block = stream.OpenBlock(); block != nullptr && block->GetSize() > 0) {
    auto outline = std::make_unique<TSLine>();
    try {
      outline->Load(*block);
      clipOutline = std::move(outline);
    } catch (const EStreamError&) {
      // A damaged outline is dropped: the array is drawn without a clip.
    }
  }
  // CloseBlock is called whether or not the block held an outline.
  stream.CloseBlock();
  stream.ReadBlock(opaqueBlock);
  stream.ReadStrings(valueNames);
  stream.Read(modelArrayKind);
  stream.Read(unitText);
  stream.Read(reserved);
  stream.Read(scheme.logThinCount);
  stream.Read(scheme.logPower);

  // No live font comes with the loaded settings: the handle is released and the pointer cleared.
  labelFontHandle.Release();
  settings.labelFont = nullptr;
  // When both range ends are zero, the data range is taken as the drawing range.
  if (settings.rangeMin == 0 && settings.rangeMax == 0) {
    settings.rangeMin = dataMin;
    settings.rangeMax = dataMax;
  }
  // When no level table was stored, the table is built from the loaded scheme, with its double
  // counts truncated to int.
  if (levels.empty())
    SetLevelScheme(scheme.kind, scheme.requestedCount, scheme.boldStep, scheme.thinStep,
                   arraynum::Trunc(scheme.decimalBoldCount), arraynum::Trunc(scheme.decimalThinCount),
                   arraynum::Trunc(scheme.logPower), arraynum::Trunc(scheme.logThinCount));
  // The pointer is synced on every path, since the table may have been read, rebuilt or left as it
  // was.
  SyncLevelPointer();
  UpdateCellSize();
}

// LoadGeometry reads only the rectangle and the grid; levels and drawing settings stay as they
// were.
void TGArray::LoadGeometry(TTagStream& stream) {
  TGRect::LoadGeometry(stream);
  stream.SetGroup(TagGroup::Array);
  ReadGridRecords(stream);
  UpdateCellSize();
}
