#include "model/store/LatticeSideFile.h"

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

#include "data/LzhCoder.h"
#include "data/PackedFile.h"
#include "data/Stream.h"
#include "data/TagStream.h"

namespace {

std::string TryTempIn(const std::string& folder) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '/')
    pattern += '/';
  pattern += "gfmXXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0)
    return {};
  close(fd);
  return pattern;
}

std::string UnpackFailure(int result) {
  switch (result) {
  case LzhBadSize: return "неверный размер упакованных данных";
  case LzhTruncated: return "файл обрезан";
  case LzhCorrupt: return "упакованные данные повреждены";
  case LzhNoMemory: return "недостаточно памяти";
  default: return LzhResultText(result);
  }
}

// The file that could not be written and the system's reason (the stream's
// own, else the one given, else a plain input/output error).
std::string WriteFailure(const TFileStream& file, const std::string& name, int error = 0) {
  if (file.Failed() && file.Error() != 0)
    error = file.Error();
  return name + ": " + std::strerror(error != 0 ? error : EIO);
}

} // namespace

std::string LatticeSideFileName(const std::string& projectBase) { return projectBase + ".hex"; }

std::string MakeGfmTempFile() {
  const char* env = std::getenv("TMPDIR");
  std::string name = TryTempIn(env && *env ? env : "/tmp");
  if (name.empty())
    name = TryTempIn(".");
  return name;
}

int64_t LatticeStateImageLimit(const THeap& heap) {
  // 14 double arrays and one int32 array per cell, a tree of at most one node of
  // 144 stored bytes per cell, four per-electrode arrays, and the record headers.
  const int64_t cells = int64_t{heap.N1} * heap.N2 * heap.N3;
  const int64_t electrodes = heap.ElectrodeCount > 0 ? heap.ElectrodeCount : 0;
  return cells * (14 * 8 + 4 + 144) + electrodes * 32 + 65536;
}

TPendingSideFile::~TPendingSideFile() = default;

bool TPendingSideFile::Write(const std::string& sidePath, const THeap& heap, std::string* why,
                             const TTempFileMaker& tempFile) {
  packed.reset();
  target = sidePath;
  // A folder in the side file's place would refuse the commit only after the
  // project file went in place.
  struct stat place {};
  if (lstat(sidePath.c_str(), &place) == 0 && S_ISDIR(place.st_mode)) {
    if (why)
      *why = "на месте файла решетки папка";
    return false;
  }
  const std::string temp = tempFile ? tempFile() : MakeGfmTempFile();
  if (temp.empty()) {
    if (why)
      *why = "не удалось создать временный файл";
    return false;
  }
  try {
    std::unique_ptr<TFileStream> image = OpenUnnamedTemp(temp);
    {
      TTagStream records(image.get(), TagStreamWrite);
      WriteHeapState(records, heap);
      // A full temporary folder may show only when the buffer is flushed:
      // the image on disk must hold every byte written.
      const bool committed = records.Commit();
      const int64_t written = image->GetPosition();
      errno = 0;
      if (!committed || image->GetSize() != written || image->Failed())
        throw EStreamError("временный файл " + WriteFailure(*image, temp, errno));
    }
    image->SetPosition(0);
    auto file = std::make_unique<TSiblingTempFile>(sidePath, TSiblingTempFile::TKind::PairHalf);
    TFileStream out(file->Path(), sidePath, TFileMode::Create);
    const std::string signature = kLatticeSideSignature;
    out.WriteExact(signature.data(), signature.size());
    const int result = LzhEncodeStream(*image, out);
    if (result != LzhOk)
      throw EStreamError(out.Failed() ? WriteFailure(out, file->Path()) : LzhResultText(result));
    // On the disk before the project file goes in place: a power cut after
    // that must find the lattice that belongs to it, here or in its place.
    if (!out.Sync() || !out.Close())
      throw EStreamError(WriteFailure(out, file->Path()));
    packed = std::move(file);
    return true;
  } catch (const std::exception& e) {
    if (why)
      *why = e.what();
    return false;
  }
}

bool TPendingSideFile::Commit(std::string* why, TSiblingTempFile::TPlace place) {
  if (!IsPending())
    return false;
  if (!packed->MoveTo(target, nullptr, place)) {
    const int error = errno;
    if (why)
      *why = std::strerror(error);
    errno = error;
    return false;
  }
  packed.reset();
  return true;
}

bool TPendingSideFile::IsPending() const { return packed && !packed->Path().empty(); }

std::string TPendingSideFile::Abandon() {
  std::string left;
  if (IsPending()) {
    left = packed->Path();
    packed->Abandon();
  }
  packed.reset();
  return left;
}

bool SaveLatticeSideFile(const std::string& sidePath, const THeap& heap, std::string* why,
                         const TTempFileMaker& tempFile) {
  TPendingSideFile side;
  return side.Write(sidePath, heap, why, tempFile) && side.Commit(why);
}

bool LoadLatticeSideFile(const std::string& sidePath, THeap& heap, const TLatticeStateCheck& check, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why)
      *why = reason;
    return false;
  };
  try {
    TFileStream file(sidePath, TFileMode::Read);
    const std::size_t signatureLength = std::strlen(kLatticeSideSignature);
    std::string signature(signatureLength, '\0');
    if (file.Read(signature.data(), signatureLength) != signatureLength || signature != kLatticeSideSignature)
      return fail("неверная сигнатура файла");
    TMemoryStream image;
    const int result = LzhDecodeStream(file, image, LatticeStateImageLimit(heap));
    if (result != LzhOk)
      return fail(UnpackFailure(result));
    image.SetPosition(0);
    TTagStream records(&image, TagStreamRead);
    return ReadHeapState(records, heap, why, &check);
  } catch (const EFileOpenError&) {
    return fail("файл не найден или недоступен");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

bool RecoverLatticeSideFile(const std::string& sidePath, THeap& heap, const TLatticeStateCheck& check) {
  for (const std::string& half : FindPairHalves(sidePath)) {
    if (!LoadLatticeSideFile(half, heap, check))
      continue;
    // In a folder that refuses the move the half stays, and stays spared.
    MoveIntoPlace(half, sidePath);
    return true;
  }
  return false;
}
