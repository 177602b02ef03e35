#include "shell/ProjectBodyBounds.h"

#include "data/TimeSeries.h"
#include "gis/ContourLevels.h"
#include "model/breakdown/EngineArrays.h"
#include "model/breakdown/OutputQuantities.h"
#include "model/store/ElectrodeRecord.h"
#include "model/store/EngineStateStore.h"
#include "model/store/InhomogeneityRecord.h"
#include "model/store/ModelPersistence.h"

#include <korvane.h>

namespace {

using namespace BodyBound;

constexpr int64_t kCells = KORVANE_MAX_CELLS;
// A contour level as an array stores it: value, line colour, line kind, fill
// colour, transparency.
constexpr int64_t kLevelRecordSize = 24;
// How many texts each image holds at most.
constexpr int64_t kHeaderTexts = 1; // the units text of the GIS header
// The name, the label font's face, the unit and up to three value names (one
// per level of the quantity's menu).
constexpr int64_t kObjectTexts = 6;
// The caption, the report title and the user caption of every window; a
// chart's user caption, title and three axis titles and its four fonts' faces.
constexpr int64_t kWindowTexts = 12;
// A window's numbers, lists and settings beside its texts: a chart's take
// about 1.3 KB; the room holds lists of series and sections, and the 3D view's
// sections and isosurfaces, many times over.
constexpr int64_t kWindowSettings = 64 * 1024;
// The windows of a project: see the header.
constexpr int64_t kWindows = 256;
// The windows a 3D view opens by itself, once each, for a picked cell and a
// picked limb of the tree: the window commands leave room for them.
constexpr int64_t kPickWindows = 2;
// The objects of a project: a layer for each array of the model, the map
// picture and the model area (the program adds no other object), with room.
constexpr int64_t kObjects = CountWithRoom(kEngineArrayCount + 2);
// The records of the richest object the program writes, a layer (a
// three-dimensional or a triangulated array): 4 of its quantity, 13 of the
// object, 47 of the array and 3 of its own kind, each once; with room.
constexpr int64_t kObjectRecords = CountWithRoom(4 + 13 + 47 + 3);
// The records of a window image: the richest window, the discharge-tree view,
// writes 32 and a chart fewer; with room.
constexpr int64_t kWindowRecords = CountWithRoom(32);
// The model image's records: the model window's block (ids 0 to 22), then the
// breakdown model's (ids 0 to 7); the image may hold more, with room.
constexpr int32_t kWindowBlockRecords = 23;
constexpr int32_t kBreakdownBlockRecords = 8;
constexpr int64_t kModelRecords = CountWithRoom(kWindowBlockRecords + kBreakdownBlockRecords);
// The longest number a record holds (a double).
constexpr int32_t kLongestNumber = 8;
static_assert(kWindowBlockRecords + kBreakdownBlockRecords <= 64, "one bit per record");

// The place of a model record among those the program writes; -1 for one it
// never writes.
int ModelRecordSlot(int32_t group, int32_t id) {
  if (group == ModelBlock::WindowGroup && id >= 0 && id < kWindowBlockRecords)
    return id;
  if (group == ModelBlock::BreakdownGroup && id >= 0 && id < kBreakdownBlockRecords)
    return kWindowBlockRecords + id;
  return -1;
}

int64_t HeaderImageSize() { return kHeaderTexts * kText + kNumbers; }

int64_t ObjectImageSize() {
  const int64_t values = kCells * 8;
  const int64_t levels = static_cast<int64_t>(kTagImageCountSize) + (MaxContourValues + 1) * kLevelRecordSize;
  return values + levels + kObjectTexts * kText + kNumbers;
}

int64_t SeriesListSize() {
  const int64_t series = TTimeSerie::ImageSize(kMaxSeriesCapacity, 3 * kText);
  return TTimeSeries::ImageSize(kOutputQuantityCount * series);
}

int64_t TreeSize() { return TreeImageSize(kCells); }

// The widest of the tables at a row per cell: every electrode and every
// inhomogeneity needs a cell of its own to act.
int64_t TablesSize() { return kCells * TInhomogeneityRecord::Size; }

int64_t ModelImageSize() { return SeriesListSize() + TreeSize() + TablesSize() + kNumbers; }

int64_t WindowImageSize() { return kWindowTexts * kText + kWindowSettings; }

std::string TooLarge(const std::string& what, int64_t bound) {
  return what + ": больше " + std::to_string(bound) + " байт";
}

// The images of a part that holds many, together.
std::string PartName(TBodyPart part) { return part == TBodyPart::Object ? "объекты ГИС вместе" : "окна вместе"; }

} // namespace

TBodyPart BodyPartOfImage(int64_t index, int64_t objectCount) {
  if (index <= 0)
    return TBodyPart::MainRecord;
  if (index == 1)
    return TBodyPart::GisHeader;
  if (objectCount < 0 || index < 2 + objectCount)
    return TBodyPart::Object;
  return index == 2 + objectCount ? TBodyPart::Model : TBodyPart::Window;
}

int64_t MaxBodyImageSize(TBodyPart part) {
  switch (part) {
  case TBodyPart::MainRecord:
  case TBodyPart::GisHeader: return HeaderImageSize();
  case TBodyPart::Object: return ObjectImageSize();
  case TBodyPart::Model: return ModelImageSize();
  case TBodyPart::Window: return WindowImageSize();
  }
  return 0;
}

int64_t MaxBodyPartSize(TBodyPart part) {
  switch (part) {
  case TBodyPart::Object: return (kEngineArrayCount + 1) * ObjectImageSize(); // the layers and the model area
  case TBodyPart::Window: return kWindows * WindowImageSize();
  default: return MaxBodyImageSize(part);
  }
}

int64_t MaxBodyRecordSize(TBodyPart part, int32_t group, int32_t id) {
  if (part != TBodyPart::Model)
    return MaxBodyImageSize(part);
  if (group == ModelBlock::WindowGroup && id == ModelBlock::SeriesRecord)
    return SeriesListSize();
  if (group == ModelBlock::BreakdownGroup) {
    switch (id) {
    case ModelBlock::EngineParamsRecord:
      return HeapParamsImageSize(EngineImage::kMaxElectrodes, EngineImage::kMaxMaterials);
    case ModelBlock::TreeRecord: return TreeSize();
    case ModelBlock::ElectrodesRecord: return int64_t{EngineImage::kMaxElectrodes} * TElectrodeRecord::Size;
    case ModelBlock::InhomogeneitiesRecord: return TablesSize();
    default: break;
    }
  }
  return kText;
}

int64_t MaxProjectBodySize() {
  int64_t total = 0;
  for (TBodyPart part :
       {TBodyPart::MainRecord, TBodyPart::GisHeader, TBodyPart::Object, TBodyPart::Model, TBodyPart::Window})
    total += MaxBodyPartSize(part);
  return total;
}

std::string BodyImageTooLarge(TBodyPart part, int64_t index, int64_t objectCount) {
  std::string what;
  switch (part) {
  case TBodyPart::MainRecord: what = "запись главного окна"; break;
  case TBodyPart::GisHeader: what = "заголовок ГИС"; break;
  case TBodyPart::Object: what = "объект ГИС " + std::to_string(index - 1); break;
  case TBodyPart::Model: what = "модель"; break;
  case TBodyPart::Window: what = "окно " + std::to_string(index - 2 - objectCount); break;
  }
  return TooLarge(what, MaxBodyImageSize(part));
}

int64_t MaxProjectWindows() { return kWindows; }

int64_t MaxWindowsByCommand() { return kWindows - kPickWindows; }

int64_t MaxModelRecords() { return kModelRecords; }

int64_t MaxProjectObjects() { return kObjects; }

int64_t MaxObjectRecords() { return kObjectRecords; }

int64_t MaxWindowRecords() { return kWindowRecords; }

bool TBodyTally::TakeWindowCount(int64_t windows) {
  if (windows <= kWindows)
    return true;
  reason = "окон больше " + std::to_string(kWindows);
  return false;
}

bool TBodyTally::TakeObjectCount(int64_t objects) {
  if (objects <= kObjects)
    return true;
  reason = "объектов ГИС больше " + std::to_string(kObjects);
  return false;
}

bool TBodyTally::StartImage(int64_t imageIndex, int64_t objects, int64_t recordCount) {
  index = imageIndex;
  objectCount = objects;
  part = BodyPartOfImage(index, objectCount);
  if (part == TBodyPart::Model && recordCount > MaxModelRecords()) {
    reason = "модель: записей больше " + std::to_string(MaxModelRecords());
    return false;
  }
  if (part == TBodyPart::Object && recordCount > MaxObjectRecords()) {
    reason = "объект ГИС " + std::to_string(index - 1) + ": записей больше " + std::to_string(MaxObjectRecords());
    return false;
  }
  if (part == TBodyPart::Window && recordCount > MaxWindowRecords()) {
    reason =
        "окно " + std::to_string(index - 2 - objectCount) + ": записей больше " + std::to_string(MaxWindowRecords());
    return false;
  }
  imageBytes = static_cast<int64_t>(kTagImageCountSize);
  int64_t& together = partBytes[static_cast<int>(part)];
  together += imageBytes;
  if (together > MaxBodyPartSize(part))
    return Refuse(PartName(part), MaxBodyPartSize(part));
  return true;
}

TRecordTake TBodyTally::TakeRecord(const TTagRecordHeader& header) {
  const int64_t length = header.length;
  if (length < 0)
    return TRecordTake::Refuse;
  if (part == TBodyPart::Model && length > MaxBodyRecordSize(part, header.group, header.LookupId())) {
    Refuse("модель, запись " + std::to_string(header.LookupId()) + " группы " + std::to_string(header.group),
           MaxBodyRecordSize(part, header.group, header.LookupId()));
    return TRecordTake::Refuse;
  }
  const int64_t bytes = static_cast<int64_t>(TTagRecordHeader::Size) + length;
  imageBytes += bytes;
  if (imageBytes > MaxBodyImageSize(part)) {
    reason = BodyImageTooLarge(part, index, objectCount);
    return TRecordTake::Refuse;
  }
  int64_t& together = partBytes[static_cast<int>(part)];
  together += bytes;
  if (together > MaxBodyPartSize(part)) {
    Refuse(PartName(part), MaxBodyPartSize(part));
    return TRecordTake::Refuse;
  }
  return part == TBodyPart::Model ? TakeModelRecord(header) : TRecordTake::Keep;
}

// The model's readers look each record up once and take the first they find
// that holds their value: a number's reader passes over a record shorter than
// the number (8 bytes at most), so only a longer record takes its place.
TRecordTake TBodyTally::TakeModelRecord(const TTagRecordHeader& header) {
  const int slot = ModelRecordSlot(header.group, header.LookupId());
  if (slot < 0)
    return TRecordTake::Skip;
  const uint64_t bit = uint64_t{1} << slot;
  if (modelRecordsTaken & bit)
    return TRecordTake::Skip;
  if (header.length >= kLongestNumber)
    modelRecordsTaken |= bit;
  return TRecordTake::Keep;
}

bool TBodyTally::Refuse(const std::string& what, int64_t bound) {
  reason = TooLarge(what, bound);
  return false;
}
