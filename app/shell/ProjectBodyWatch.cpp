#include "shell/ProjectBodyWatch.h"

#include <algorithm>

#include "data/ByteOrder.h"
#include "data/Stream.h"
#include "data/TagStream.h"
#include "shell/Projectfile.h"

void TProjectBodyWatch::Expect(int64_t total) { announced = total; }

bool TProjectBodyWatch::Take(const uint8_t* bytes, size_t n, const TSink& sink) {
  seen += static_cast<int64_t>(n);
  size_t i = 0;
  // The bytes from here to i are passed on as they are.
  size_t from = 0;
  while (i < n && !refused) {
    // The bytes of a record past the kept images need no look: step over them.
    if (skip > 0 && kept.size() >= kKeptImages) {
      const int64_t step = std::min<int64_t>(skip, static_cast<int64_t>(n - i));
      if (skipped) {
        if (!sink.write(bytes + from, i - from) || !sink.hole(step))
          return false;
        from = i + static_cast<size_t>(step);
      }
      skip -= step;
      position += step;
      i += static_cast<size_t>(step);
      refused = !EndOfRecord();
      continue;
    }
    refused = !TakeByte(bytes[i++]);
  }
  return !refused && sink.write(bytes + from, n - from);
}

bool TProjectBodyWatch::TakeByte(uint8_t byte) {
  ++position;
  if (imagesLeft == 0)
    return false; // after the last image a body ends
  if (kept.size() < kKeptImages)
    imageBytes.push_back(byte);
  if (skip > 0) {
    --skip;
    return EndOfRecord();
  }
  field[fieldFill++] = byte;
  if (fieldFill < fieldSize)
    return true;
  fieldFill = 0;
  if (fieldSize == kCountField) { // the record count of an image
    const int32_t count = GetInt32LE(field);
    if (count < 0 || count > announced - position)
      return false;
    if (!tally.StartImage(++imageIndex, objectCount, count)) {
      reason = tally.Reason();
      return false;
    }
    recordsLeft = count;
    fieldSize = kHeaderField;
    return recordsLeft > 0 || EndOfImage();
  }
  const TTagRecordHeader header = ReadRecordHeader(field);
  if (header.length < 0 || header.length > announced - position)
    return false;
  const TRecordTake take = tally.TakeRecord(header);
  if (take == TRecordTake::Refuse) {
    reason = tally.Reason();
    return false;
  }
  skip = header.length;
  skipped = take == TRecordTake::Skip;
  return EndOfRecord();
}

bool TProjectBodyWatch::EndOfRecord() {
  if (skip > 0)
    return true;
  return --recordsLeft > 0 || EndOfImage();
}

bool TProjectBodyWatch::EndOfImage() {
  fieldSize = kCountField;
  --imagesLeft;
  if (kept.size() >= kKeptImages)
    return true;
  kept.push_back(std::move(imageBytes));
  imageBytes.clear();
  if (kept.size() < kKeptImages)
    return true;
  // The main record names the windows, the GIS header its objects: with the
  // model they are all the images that follow.
  int64_t windows = -1;
  int64_t objects = -1;
  try {
    TMemoryStream mainImage(kept[0]);
    TMemoryStream gisHeader(kept[1]);
    windows = ReadImageInt(mainImage, TagGroup::MainWindow, MainRecordWindowCount);
    objects = ReadImageInt(gisHeader, TagGroup::GisHeader, kGisHeaderObjectCountId);
  } catch (const EStreamError&) {
    return false;
  }
  if (windows < 0 || objects < 0)
    return false;
  if (!tally.TakeWindowCount(windows) || !tally.TakeObjectCount(objects)) {
    reason = tally.Reason();
    return false;
  }
  objectCount = objects;
  imagesLeft = objects + 1 + windows;
  return true;
}
