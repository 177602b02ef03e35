#include "shell/Projectfile.h"

#include "shell/ProjectBodyBounds.h"
#include "shell/ProjectBodyWatch.h"

#include "data/ByteOrder.h"
#include "data/LzhCoder.h"
#include "data/PackedFile.h"
#include "data/TagStream.h"
#include "model/TempFileName.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t MainRecordGroup = TagGroup::MainWindow;
constexpr size_t kPortion = 8192;
// The signature and the version before a plain or compressed body.
constexpr int64_t kPlainHeaderSize = 8;

// Reads exactly n bytes; false when the source ends first.
bool ReadFully(const LzhReadFn& read, uint8_t* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    const int64_t part = read(buffer + got, n - got);
    if (part <= 0)
      return false;
    got += static_cast<size_t>(part);
  }
  return true;
}

// The head of a packed envelope ("%GMFPK" and its content's length), when the
// file starts with one: read then pulls the content from the decoder, adding
// what it gives to *decoded, and contentSize is that length; otherwise the file
// is read from its start and contentSize stays. False for a packed head that
// cannot be a project's.
bool TakePackedEnvelope(TStream& file, LzhReadFn& read, TLzhDecoder& decoder, int64_t& contentSize,
                        int64_t* decoded = nullptr) {
  uint8_t head[6];
  if (file.Read(head, sizeof head) != sizeof head || std::memcmp(head, kPackedProjectSignature, sizeof head) != 0) {
    file.SetPosition(0);
    return true;
  }
  uint8_t field[4];
  if (file.Read(field, sizeof field) != sizeof field)
    return false;
  contentSize = GetInt32LE(field);
  if (contentSize < 0 || contentSize > kPlainHeaderSize + MaxProjectBodySize() ||
      decoder.Begin(read, contentSize) != LzhOk)
    return false;
  read = [&decoder, decoded](uint8_t* buffer, size_t n) {
    const size_t made = decoder.Pull(buffer, n);
    if (decoded)
      *decoded += static_cast<int64_t>(made);
    return static_cast<int64_t>(made);
  };
  return true;
}

// Why a file could not be unpacked into the temporary file at tempName: the
// folder it lies in and the system's reason.
std::string TemporaryFolderFailure(const std::string& tempName, int error) {
  const size_t slash = tempName.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : tempName.substr(0, std::max<size_t>(slash, 1));
  const std::string quoted = "\"" + folder + "\"";
  if (error == ENOSPC || error == EDQUOT)
    return "во временной папке " + quoted + " нет места (" + std::strerror(error) + ")";
  return "не удалось записать во временную папку " + quoted + ": " + std::strerror(error);
}

// Writes a body into an unnamed temporary file through the watch, which stops
// the writer at the first byte that cannot belong to a project: a body of any
// size costs the same small memory, and a hostile one only what it shows
// before it is refused. produce gets the watch-guarded write and says whether
// it gave the whole body.
TProjectOpenResult FillTemp(const std::function<bool(TProjectBodyWatch&, const LzhWriteFn&)>& produce,
                            TProjectBodyWatch& watch, std::unique_ptr<TStream>& decoded, std::string& reason,
                            int64_t& written, int& error) {
  const std::string tempName = MakeTempFileName();
  if (tempName.empty()) {
    reason = "не удалось создать временный файл";
    return TProjectOpenResult::CannotOpen;
  }
  std::unique_ptr<TFileStream> plain;
  bool whole = false;
  try {
    plain = OpenUnnamedTemp(tempName);
    // The data of records no reader takes are holes: they cost no disk.
    const TProjectBodyWatch::TSink sink{[&](const uint8_t* buffer, size_t n) {
                                          const size_t taken = n == 0 ? 0 : plain->Write(buffer, n);
                                          written += static_cast<int64_t>(taken);
                                          return taken == n;
                                        },
                                        [&](int64_t n) {
                                          plain->SetPosition(plain->GetPosition() + n);
                                          return true;
                                        }};
    whole = produce(watch, [&](const uint8_t* buffer, size_t n) { return watch.Take(buffer, n, sink) ? n : 0; });
    // A hole at the end is part of the body too.
    if (whole && plain->GetSize() < plain->GetPosition())
      plain->SetSize(plain->GetPosition());
  } catch (const EStreamError& e) {
    reason = e.what();
    return TProjectOpenResult::CannotOpen;
  }
  // A write that failed (a full temporary folder) is the machine's fault, not
  // the file's: the folder is named, where the user can make room.
  if (plain->Failed()) {
    error = plain->Error();
    reason = TemporaryFolderFailure(tempName, error);
    return TProjectOpenResult::CannotOpen;
  }
  if (!whole) {
    reason = watch.Reason();
    return TProjectOpenResult::BadFormat;
  }
  plain->SetPosition(0);
  decoded = std::move(plain);
  return TProjectOpenResult::Ok;
}

// A compressed body: the int32 length, checked before anything is decoded,
// then the coded bits, decoded as the watch lets them through.
bool DecodeBody(const LzhReadFn& read, TProjectBodyWatch& watch, const LzhWriteFn& write, int64_t& produced) {
  uint8_t field[4];
  if (!ReadFully(read, field, 4))
    return false;
  const int64_t size = GetInt32LE(field);
  if (size < 0 || size > MaxProjectBodySize())
    return false;
  watch.Expect(size);
  TLzhDecoder decoder;
  const int rc = decoder.Decode(
      read,
      [&](const uint8_t* buffer, size_t n) {
        produced += static_cast<int64_t>(n);
        return write(buffer, n);
      },
      size);
  return rc == LzhOk;
}

// The rest of a decoded envelope, pulled into the body as it comes.
bool CopyBody(TLzhDecoder& source, int64_t size, TProjectBodyWatch& watch, const LzhWriteFn& write, int64_t& produced) {
  watch.Expect(size);
  std::vector<uint8_t> portion(kPortion);
  for (int64_t left = size; left > 0;) {
    const size_t made = source.Pull(portion.data(), static_cast<size_t>(std::min<int64_t>(left, kPortion)));
    produced += static_cast<int64_t>(made);
    if (made == 0 || write(portion.data(), made) != made)
      return false;
    left -= static_cast<int64_t>(made);
  }
  return source.Result() == LzhOk;
}

// The user's words for why the system refused to open a file.
std::string OpenFailureText(int error) {
  switch (error) {
  case ENOENT: return "файл не найден";
  case EACCES:
  case EPERM: return "нет прав на чтение файла";
  case EISDIR: return "это папка, а не файл";
  default: return std::strerror(error);
  }
}

bool WriteHeader(TStream& out, const char* signature) {
  uint8_t version[4];
  PutInt32LE(version, kProjectFileVersion);
  return out.Write(signature, 4) == 4 && out.Write(version, 4) == 4;
}

// Steps over the image at index of the body, held to the body's bounds by
// the tally; false when it is not whole or holds more than it can (why then
// says what).
bool SkipBodyImage(TStream& body, TBodyTally& tally, int64_t index, int64_t objects, std::string& why) {
  if (body.Remaining() < static_cast<int64_t>(kTagImageCountSize))
    return false;
  uint8_t field[kTagImageCountSize];
  body.ReadExact(field, sizeof field);
  const int32_t count = GetInt32LE(field);
  if (count < 0)
    return false;
  if (!tally.StartImage(index, objects, count)) {
    why = tally.Reason();
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (body.Remaining() < static_cast<int64_t>(TTagRecordHeader::Size))
      return false;
    uint8_t bytes[TTagRecordHeader::Size];
    body.ReadExact(bytes, sizeof bytes);
    const TTagRecordHeader header = ReadRecordHeader(bytes);
    if (header.length < 0 || header.length > body.Remaining())
      return false;
    if (tally.TakeRecord(header) == TRecordTake::Refuse) {
      why = tally.Reason();
      return false;
    }
    body.SetPosition(body.GetPosition() + header.length);
  }
  return true;
}

bool ScanLayout(TStream& body, TProjectBodyLayout& layout, std::string& why) {
  TBodyTally tally;
  const int64_t mainStart = body.GetPosition();
  if (!SkipBodyImage(body, tally, 0, -1, why))
    return false;
  body.SetPosition(mainStart);
  layout.windowCount = ReadImageInt(body, MainRecordGroup, MainRecordWindowCount);

  layout.gisStart = body.GetPosition();
  if (!SkipBodyImage(body, tally, 1, -1, why))
    return false;
  body.SetPosition(layout.gisStart);
  layout.objectCount = ReadImageInt(body, TagGroup::GisHeader, kGisHeaderObjectCountId);
  if (layout.windowCount < 0 || layout.objectCount < 0)
    return false;
  if (!tally.TakeWindowCount(layout.windowCount) || !tally.TakeObjectCount(layout.objectCount)) {
    why = tally.Reason();
    return false;
  }
  // Each image takes at least 4 bytes: a hostile count ends at the end of the stream.
  int64_t index = 2;
  for (int32_t i = 0; i < layout.objectCount; ++i)
    if (!SkipBodyImage(body, tally, index++, layout.objectCount, why))
      return false;

  layout.modelStart = body.GetPosition();
  if (!SkipBodyImage(body, tally, index++, layout.objectCount, why))
    return false;
  layout.windowsStart = body.GetPosition();
  for (int32_t i = 0; i < layout.windowCount; ++i)
    if (!SkipBodyImage(body, tally, index++, layout.objectCount, why))
      return false;
  return body.Remaining() == 0;
}

} // namespace

// Reads one int32 of a whole image that starts at the stream's position.
int32_t ReadImageInt(TStream& stream, int32_t group, int32_t id) {
  TTagStream image(&stream, TagStreamRead);
  image.SetGroup(group);
  return image.ReadInt(0, id);
}

TOpenedProject::~TOpenedProject() { Reset(); }

void TOpenedProject::Reset() {
  body.reset();
  failure.clear();
}

TProjectOpenResult OpenProjectFile(const std::string& path, TOpenedProject& opened) {
  opened.Reset();
  opened.decoded = 0;
  opened.temporary = 0;
  opened.temporaryError = 0;
  // Whatever failed, no half-opened body is left behind.
  auto fail = [&opened](TProjectOpenResult result, const std::string& reason = {}) {
    opened.Reset();
    opened.failure = reason;
    return result;
  };
  std::unique_ptr<TStream> file;
  try {
    file = std::make_unique<TFileStream>(path, TFileMode::Read);
  } catch (const EStreamError&) {
    return fail(TProjectOpenResult::CannotOpen, WhyNotReadable(path));
  }
  LzhReadFn read = [&file](uint8_t* buffer, size_t n) { return static_cast<int64_t>(file->Read(buffer, n)); };

  // A packed project: its content is pulled from the decoder as the reading
  // goes, so that a compressed body inside is watched as it comes too, and
  // nothing of the envelope is stored on the way.
  TLzhDecoder outer;
  int64_t contentSize = -1;
  if (!TakePackedEnvelope(*file, read, outer, contentSize, &opened.decoded))
    return fail(TProjectOpenResult::BadFormat);
  uint8_t head[8] = {};

  if (!ReadFully(read, head, 4) ||
      (std::memcmp(head, kPlainProjectSignature, 4) != 0 && std::memcmp(head, kCompressedProjectSignature, 4) != 0))
    return fail(TProjectOpenResult::BadFormat);
  if (!ReadFully(read, head + 4, 4))
    return fail(TProjectOpenResult::BadFormat);
  if (GetInt32LE(head + 4) != kProjectFileVersion)
    return fail(TProjectOpenResult::BadVersion);
  const bool compressed = std::memcmp(head, kCompressedProjectSignature, 4) == 0;
  if (!compressed && contentSize < 0) {
    // A plain file is its own body, no larger than any unpacked one.
    if (file->Remaining() > MaxProjectBodySize())
      return fail(TProjectOpenResult::BadFormat);
    opened.body = std::move(file);
    return TProjectOpenResult::Ok;
  }

  TProjectBodyWatch watch;
  std::string reason;
  const TProjectOpenResult result = FillTemp(
      [&](TProjectBodyWatch& w, const LzhWriteFn& write) {
        if (compressed)
          return DecodeBody(read, w, write, opened.decoded);
        return CopyBody(outer, contentSize - kPlainHeaderSize, w, write, opened.decoded);
      },
      watch, file, reason, opened.temporary, opened.temporaryError);
  if (result != TProjectOpenResult::Ok)
    return fail(result, reason);
  opened.body = std::move(file);
  return TProjectOpenResult::Ok;
}

std::string WhyNotReadable(const std::string& path) {
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0)
    return OpenFailureText(errno);
  struct stat target {};
  if (stat(path.c_str(), &target) != 0)
    return S_ISLNK(link.st_mode) ? "ссылка указывает на файл, которого нет" : OpenFailureText(errno);
  if (S_ISDIR(target.st_mode))
    return OpenFailureText(EISDIR);
  if (!S_ISREG(target.st_mode))
    return "это не обычный файл, а канал или устройство";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return OpenFailureText(errno);
  close(fd);
  return {};
}

namespace {

// The main-window record the program writes is a few hundred bytes.
constexpr int64_t kMainRecordReadLimit = 64 * 1024;

// The whole first image of a body, as its bytes, within the limit.
bool ReadFirstImage(const LzhReadFn& read, std::vector<uint8_t>& image) {
  image.resize(kTagImageCountSize);
  if (!ReadFully(read, image.data(), kTagImageCountSize))
    return false;
  const int32_t count = GetInt32LE(image.data());
  if (count < 0 || static_cast<int64_t>(count) * TTagRecordHeader::Size > kMainRecordReadLimit)
    return false;
  for (int32_t i = 0; i < count; ++i) {
    const size_t start = image.size();
    image.resize(start + TTagRecordHeader::Size);
    if (!ReadFully(read, image.data() + start, TTagRecordHeader::Size))
      return false;
    const int32_t length = ReadRecordHeader(image.data() + start).length;
    if (length < 0 || static_cast<int64_t>(image.size()) + length > kMainRecordReadLimit)
      return false;
    image.resize(image.size() + static_cast<size_t>(length));
    if (length > 0 && !ReadFully(read, image.data() + image.size() - length, static_cast<size_t>(length)))
      return false;
  }
  return true;
}

} // namespace

std::optional<int32_t> ReadStoredStepCounter(const std::string& path) {
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, TFileMode::ReadOwn);
  } catch (const EStreamError&) {
    return std::nullopt;
  }
  LzhReadFn read = [&file](uint8_t* buffer, size_t n) { return static_cast<int64_t>(file->Read(buffer, n)); };
  // The envelopes as the opening takes them, decoded only as far as the record.
  TLzhDecoder outer;
  TLzhDecoder inner;
  int64_t contentSize = -1;
  if (!TakePackedEnvelope(*file, read, outer, contentSize))
    return std::nullopt;
  uint8_t head[8] = {};
  if (!ReadFully(read, head, 8) || GetInt32LE(head + 4) != kProjectFileVersion)
    return std::nullopt;
  if (std::memcmp(head, kCompressedProjectSignature, 4) == 0) {
    uint8_t field[4];
    if (!ReadFully(read, field, 4))
      return std::nullopt;
    const int64_t size = GetInt32LE(field);
    if (size < 0 || size > MaxProjectBodySize() || inner.Begin(read, size) != LzhOk)
      return std::nullopt;
    read = [&inner](uint8_t* buffer, size_t n) { return static_cast<int64_t>(inner.Pull(buffer, n)); };
  } else if (std::memcmp(head, kPlainProjectSignature, 4) != 0) {
    return std::nullopt;
  }
  std::vector<uint8_t> image;
  if (!ReadFirstImage(read, image))
    return std::nullopt;
  TMemoryStream stream(std::move(image));
  TTagStream record(&stream, TagStreamRead);
  record.SetGroup(MainRecordGroup);
  int32_t counter = 0;
  if (!record.Read(counter, MainRecordStepCounter))
    return std::nullopt;
  return counter;
}

bool ScanProjectBody(TStream& body, TProjectBodyLayout& layout, std::string* why) {
  const int64_t start = body.GetPosition();
  layout = TProjectBodyLayout{};
  bool whole = false;
  std::string reason;
  try {
    whole = ScanLayout(body, layout, reason);
  } catch (const EStreamError&) {
    whole = false;
  }
  if (why)
    *why = reason;
  body.SetPosition(start);
  return whole;
}

bool WriteProjectFile(const std::string& path, int32_t storageMode, const TProjectBodyWriter& writeBody,
                      TReplacedFile* replaced, const TSaveFileStream::TBeforeMove& beforeMove,
                      TSiblingTempFile::TPlace place) {
  try {
    if (storageMode == 0) {
      TSaveFileStream out(path);
      return WriteHeader(out, kPlainProjectSignature) && writeBody(out) && out.Commit(replaced, beforeMove, place);
    }
    if (storageMode == 1) {
      TMemoryStream body;
      if (!writeBody(body))
        return false;
      body.SetPosition(0);
      TSaveFileStream out(path);
      return WriteHeader(out, kCompressedProjectSignature) && LzhEncodeStream(body, out) == LzhOk &&
             out.Commit(replaced, beforeMove, place);
    }
    // The plain image goes to an unnamed temporary file first; packing writes
    // the project under a name of its own and moves it into place when complete.
    const std::string tempName = MakeTempFileName();
    if (tempName.empty())
      return false;
    std::unique_ptr<TFileStream> plain = OpenUnnamedTemp(tempName);
    if (!WriteHeader(*plain, kPlainProjectSignature) || !writeBody(*plain))
      return false;
    plain->SetPosition(0);
    TSaveFileStream out(path);
    const std::string signature = kPackedProjectSignature;
    return out.Write(signature.data(), signature.size()) == signature.size() && LzhEncodeStream(*plain, out) == LzhOk &&
           out.Commit(replaced, beforeMove, place);
  } catch (const std::exception&) {
    return false;
  }
}
