#include "data/TimeSeries.h"

#include "data/Stream.h"
#include "data/TagStream.h"

#include <algorithm>

namespace {

constexpr int TagImageFormat = 1;
constexpr int PackedFormat = 2;
// The list's own image: the series count and the format.
constexpr int32_t kHeaderRecords = 2;

void Commit(TTagStream& image) {
  if (!image.Commit())
    throw EStreamError("Stream write error");
}

} // namespace

void TTimeSeries::Clear(int groupTag) {
  if (groupTag == 0) {
    series.clear();
    return;
  }
  std::erase_if(series, [groupTag](const auto& s) { return s->groupTag == groupTag; });
}

void TTimeSeries::SetCapacity(int c) {
  for (auto& s : series)
    s->SetCapacity(c);
  defaultCapacity = c;
}

void TTimeSeries::Remove(TTimeSerie* serie) {
  std::erase_if(series, [serie](const auto& s) { return s.get() == serie; });
}

TTimeSerie* TTimeSeries::Item(int i) const {
  if (i < 0 || i >= Count())
    return nullptr;
  return series[static_cast<size_t>(i)].get();
}

void TTimeSeries::Add(std::unique_ptr<TTimeSerie> serie) {
  if (serie)
    series.push_back(std::move(serie));
}

TTimeSerie* TTimeSeries::Find(int quantityId, int objectId) const {
  for (const auto& s : series)
    if (s->quantityId == quantityId && s->objectId == objectId)
      return s.get();
  return nullptr;
}

TTimeSerie* TTimeSeries::FindByName(int quantityId, int objectType, const std::string& name) const {
  for (const auto& s : series)
    if (s->quantityId == quantityId && s->objectType == objectType && s->name == name)
      return s.get();
  return nullptr;
}

TTimeSerie* TTimeSeries::Get(int quantityId, const TSeriesObject* object, bool create) {
  if (!object)
    return nullptr;
  if (TTimeSerie* found = Find(quantityId, object->id))
    return found;
  if (!create)
    return nullptr;
  auto serie = std::make_unique<TTimeSerie>(defaultCapacity);
  serie->quantityId = quantityId;
  serie->objectId = object->id;
  serie->objectType = object->type;
  serie->name = object->name;
  series.push_back(std::move(serie));
  return series.back().get();
}

void TTimeSeries::AddPoint(int quantityId, const TSeriesObject* object, double time, double value) {
  if (TTimeSerie* serie = Get(quantityId, object, true))
    serie->Add(time, value);
}

void TTimeSeries::Save(TStream* stream) const {
  if (!stream)
    return;
  const int n = Count();
  const int format = n < PackedFromCount ? TagImageFormat : PackedFormat;
  {
    TTagStream header(stream, TagStreamWrite);
    header.SetGroup(7002);
    header.WriteInt(n);
    header.WriteInt(format);
    Commit(header);
  }
  if (format == TagImageFormat) {
    for (const auto& s : series) {
      TTagStream image(stream, TagStreamWrite);
      s->Save(image);
      Commit(image);
    }
    return;
  }
  size_t total = 0;
  for (const auto& s : series)
    total += static_cast<size_t>(s->PackedSize());
  std::vector<std::uint8_t> buffer(total);
  std::uint8_t* cursor = buffer.data();
  for (const auto& s : series)
    s->Pack(cursor);
  stream->WriteExact(buffer.data(), buffer.size());
}

int64_t TTimeSeries::ImageSize(int64_t seriesBytes) {
  // The list's own image: the series count and the format.
  return static_cast<int64_t>(kTagImageCountSize) + 2 * (static_cast<int64_t>(TTagRecordHeader::Size) + 4) +
         seriesBytes;
}

void TTimeSeries::Load(TStream* stream) {
  Clear(0);
  if (!stream)
    return;
  int n = 0, format = TagImageFormat;
  // The list can hold hundreds of megabytes: what its images hold is read as
  // the series take it, so a damaged image costs nothing for bytes no series
  // takes.
  {
    TTagStream header(stream, TagStreamRead, TLargeRecords::InStream, CountWithRoom(kHeaderRecords));
    if (header.TooManyRecords())
      throw EDamagedImage("список рядов: записей больше " + std::to_string(CountWithRoom(kHeaderRecords)));
    header.SetGroup(7002);
    n = header.ReadInt(0);
    format = header.ReadInt(TagImageFormat);
  }
  // Each series is a few bytes at least: a count of millions in a small file
  // would cost seconds and a gigabyte of empty series.
  if (n > maxCount)
    throw EDamagedImage("список рядов: рядов больше " + std::to_string(maxCount));
  for (int i = 0; i < n; ++i) {
    // A damaged count must not conjure series out of an exhausted stream.
    if (stream->Remaining() < 4)
      break;
    auto serie = std::make_unique<TTimeSerie>(defaultCapacity);
    if (format == TagImageFormat) {
      TTagStream image(stream, TagStreamRead, TLargeRecords::InStream, CountWithRoom(TTimeSerie::ImageRecords));
      if (image.TooManyRecords())
        throw EDamagedImage("список рядов, ряд " + std::to_string(i + 1) + ": записей больше " +
                            std::to_string(CountWithRoom(TTimeSerie::ImageRecords)));
      serie->Load(image);
    } else if (format == PackedFormat) {
      try {
        serie->Unpack(*stream);
      } catch (const EStreamError&) {
        // The image claims more than the list holds, or less than a series is.
        throw EDamagedImage("список рядов: ряд " + std::to_string(i + 1) + " поврежден");
      }
    } else {
      break;
    }
    series.push_back(std::move(serie));
  }
}
