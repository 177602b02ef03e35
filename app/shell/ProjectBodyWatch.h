#pragma once
// The framing check of a project body while it is being decoded.

#include "shell/ProjectBodyBounds.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Follows a body as the decoder produces it and refuses it at the first byte
// that cannot belong to one: an image count or record length beyond what is
// left of the announced size, a record, an image or the images of a part
// together larger than the body's bounds let them be (ProjectBodyBounds.h),
// more bytes after the last image that the main record and the GIS header
// announce. So a few hundred coded bytes that claim a gigabyte are refused
// after the first few kilobytes, not after the gigabyte. (The whole body is
// checked again once decoded, ScanProjectBody.) The data of a record that no
// reader takes (TRecordTake::Skip) are not passed on: they leave a hole.
class TProjectBodyWatch {
public:
  // Where the bytes the watch lets through go: write takes bytes to keep,
  // hole steps over that many bytes a reader never takes. Each says whether
  // it could.
  struct TSink {
    std::function<bool(const uint8_t*, size_t)> write;
    std::function<bool(int64_t)> hole;
  };

  // The size the decoder was told to produce.
  void Expect(int64_t total);
  // False from the first byte that cannot belong to a body on (nothing of the
  // bytes from that one is passed on), or when the sink fails.
  bool Take(const uint8_t* bytes, size_t n, const TSink& sink);
  int64_t Seen() const { return seen; }
  // Why the body was refused, when the reason is worth telling ("" otherwise).
  const std::string& Reason() const { return reason; }

private:
  static constexpr size_t kKeptImages = 2;
  static constexpr int kCountField = static_cast<int>(kTagImageCountSize);
  static constexpr int kHeaderField = static_cast<int>(TTagRecordHeader::Size);

  bool TakeByte(uint8_t byte);
  bool EndOfRecord();
  bool EndOfImage();

  bool refused = false;
  std::string reason;
  int64_t announced = 0;
  int64_t seen = 0;
  int64_t position = 0;
  // The images still to come (the main record and the GIS header, until they name the rest).
  int64_t imagesLeft = 2;
  int64_t imageIndex = -1;
  int64_t objectCount = -1;
  TBodyTally tally;
  std::vector<std::vector<uint8_t>> kept;
  std::vector<uint8_t> imageBytes;
  uint8_t field[TTagRecordHeader::Size] = {};
  int fieldSize = kCountField;
  int fieldFill = 0;
  int32_t recordsLeft = 0;
  int64_t skip = 0;
  // The record whose data are being stepped over is one no reader takes.
  bool skipped = false;
};
