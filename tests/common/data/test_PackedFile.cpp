/*
 * Tests the packed-file routines end to end. LzhPackFile and LzhUnpackFile work on paths inside a
 * per-test temporary folder, while LzhEncodeStream, LzhDecodeStream and LzhUnpackBlock work on
 * streams and byte vectors. For the six-character signatures used here, a packed file starts with
 * the signature bytes, then the unpacked size as four little-endian bytes, then the packed image.
 * The tests check round trips, progress reports and the result codes for foreign, short or damaged
 * input. They also check that a refused unpack leaves the destination as it was, and that no file
 * with ".gfm" in its name is left in the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/PackedFile.h"
#include "data/Stream.h"
#include "data/StreamPrimitives.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class PackedFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so concurrent test processes and
    // separate tests get distinct folders; TearDown removes the folder with everything in it.
    dir_ = fs::temp_directory_path() / ("kestovar_packed_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Files left beside the target by an unfinished save.
  size_t StrayFiles() const {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().find(".gfm") != std::string::npos;
    return n;
  }

  fs::path dir_;
};

// The body is the same on every run. Where i % 97 < 60, the byte is one of seven letters cycling
// with i; the other 37 bytes of each 97 come from a fixed-seed generator. For example, i = 0 gives
// 'a', i = 8 gives 'b' and i = 60 gives a generated byte. The letters make the data shrink, but
// not to almost nothing.
Bytes SampleBody(size_t n) {
  std::mt19937 rng(21);
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i % 97 < 60 ? 'a' + i % 7 : rng() % 256);
  return b;
}

TEST_F(PackedFileTest, SignaturesFrameThePackedImage) {
  const Bytes body = SampleBody(30000);
  WriteFile(Path("plain"), body);
  for (const std::string signature : {"%GMFPK", "%MDFPK"}) {
    int rc = -1;
    ASSERT_TRUE(LzhPackFile(Path("plain"), Path("packed"), signature, {}, &rc)) << LzhResultText(rc);
    const Bytes packed = ReadFile(Path("packed"));
    ASSERT_GT(packed.size(), signature.size() + 4);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 6), signature);
    // Bytes 6 to 9 hold the unpacked length, low byte first. 30000 is 0x7530, so packed[6] must be
    // 0x30, packed[7] must be 0x75 and the two upper bytes must be zero.
    EXPECT_EQ(packed[6] | packed[7] << 8 | packed[8] << 16 | packed[9] << 24, 30000);
    EXPECT_LT(packed.size(), body.size());

    ASSERT_TRUE(LzhUnpackFile(Path("packed"), Path("unpacked"), signature, &rc)) << LzhResultText(rc);
    EXPECT_EQ(ReadFile(Path("unpacked")), body);
  }
  EXPECT_EQ(StrayFiles(), 0u);
}

TEST_F(PackedFileTest, ProgressFollowsTheSource) {
  WriteFile(Path("plain"), SampleBody(200000));
  int64_t last = 0;
  int calls = 0;
  // The callback receives the number of source bytes consumed so far. Over the run it must never
  // go down, it must fire more than once for 200000 bytes, and its last report must equal the
  // whole source size.
  ASSERT_TRUE(LzhPackFile(Path("plain"), Path("packed"), "%GMFPK", [&](int64_t consumed) {
    EXPECT_GE(consumed, last);
    last = consumed;
    ++calls;
  }));
  EXPECT_GT(calls, 1);
  EXPECT_EQ(last, 200000);
}

TEST_F(PackedFileTest, ForeignShortAndDamagedFilesAreRefused) {
  WriteFile(Path("plain"), SampleBody(5000));
  ASSERT_TRUE(LzhPackFile(Path("plain"), Path("packed"), "%MDFPK"));
  const Bytes packed = ReadFile(Path("packed"));
  WriteFile(Path("existing"), Bytes{'k', 'e', 'e', 'p'});

  struct TCase {
    const char* name;
    Bytes content;
    int result;
  };
  // Every case is unpacked with "%GMFPK" expected, into a file that already holds four bytes. The
  // first case is a valid "%MDFPK" image, so the signature is its only fault.
  const TCase cases[] = {
      {"other_signature", Bytes(packed.begin(), packed.end()), LzhBadSignature}, // read as %GMFPK below
      {"shorter_than_signature", Bytes{'%', 'M', 'D'}, LzhBadSignature},
      {"empty", Bytes{}, LzhBadSignature},
      {"no_size", Bytes{'%', 'G', 'M', 'F', 'P', 'K', 1}, LzhBadSize},
      {"cut_short",
       [&] {
         // This case keeps the first half of the image and rewrites bytes 1 and 2 so the signature
         // reads "%GMFPK". The signature check then passes, and the missing tail is what gets
         // reported, as LzhTruncated.
         Bytes b(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
         b[1] = 'G', b[2] = 'M';
         return b;
       }(),
       LzhTruncated},
  };
  // "existing" is checked after every case, so a refused unpack must neither create, truncate nor
  // partly overwrite it.
  for (const auto& c : cases) {
    WriteFile(Path(c.name), c.content);
    int rc = -1;
    EXPECT_FALSE(LzhUnpackFile(Path(c.name), Path("existing"), "%GMFPK", &rc)) << c.name;
    EXPECT_EQ(rc, c.result) << c.name << ": " << LzhResultText(rc);
    EXPECT_EQ(ReadFile(Path("existing")), (Bytes{'k', 'e', 'e', 'p'})) << c.name << ": destination left as it was";
  }
  EXPECT_EQ(StrayFiles(), 0u);
}

TEST_F(PackedFileTest, OpenFailuresAreReported) {
  int rc = -1;
  // A missing source must fail with LzhOpenFailed before any output file is made.
  EXPECT_FALSE(LzhPackFile(Path("missing"), Path("packed"), "%GMFPK", {}, &rc));
  EXPECT_EQ(rc, LzhOpenFailed);
  EXPECT_FALSE(fs::exists(Path("packed")));
  WriteFile(Path("plain"), Bytes{1, 2, 3});
  EXPECT_FALSE(LzhPackFile(Path("plain"), Path("no_such_folder/packed"), "%GMFPK", {}, &rc));
  EXPECT_EQ(rc, LzhOpenFailed);
  EXPECT_FALSE(LzhUnpackFile(Path("missing"), Path("out"), "%GMFPK", &rc));
  EXPECT_EQ(rc, LzhOpenFailed);
  // A folder given as the source must also fail; the result code is not checked here.
  EXPECT_FALSE(LzhPackFile(dir_.string(), Path("packed"), "%GMFPK", {}, &rc)) << "a folder is no source";
}

TEST_F(PackedFileTest, FullDiskIsAFailureNotSuccess) {
  // /dev/full opens normally but every write to it fails for lack of space, so encoding into it
  // must surface either as LzhWriteFailed or as a failing Close.
  if (!fs::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  WriteFile(Path("plain"), SampleBody(100000));
  TFileStream source(Path("plain"), TFileMode::Read);
  TFileStream full("/dev/full", TFileMode::Create);
  int rc = LzhEncodeStream(source, full);
  // The buffered file may only notice on close.
  const bool closed = full.Close();
  EXPECT_TRUE(rc == LzhWriteFailed || !closed);
}

TEST(PackedStream, DecodeLeavesTheSourceAfterTheImage) {
  const Bytes body = SampleBody(10000);
  TMemoryStream source(body);
  TMemoryStream packed;
  ASSERT_EQ(LzhEncodeStream(source, packed), LzhOk);
  const int64_t imageSize = packed.GetSize();
  // Four bytes after the image show whether decoding stops exactly at the image end rather than
  // reading on.
  StreamWriteInt(packed, 12345); // something after the image
  packed.SetPosition(0);
  // out already holds three bytes; after decoding it must hold exactly the body, so those three
  // bytes must not survive.
  TMemoryStream out(Bytes{9, 9, 9});
  ASSERT_EQ(LzhDecodeStream(packed, out), LzhOk);
  EXPECT_EQ(out.Bytes(), body);
  EXPECT_EQ(packed.GetPosition(), imageSize);
  EXPECT_EQ(StreamReadInt(packed), 12345);
}

TEST(PackedStream, EncodesFromThePositionOn) {
  TMemoryStream source(Bytes{'x', 'y', 'a', 'b', 'c'});
  // Encoding starts at the current position, so the two bytes before it are left out of the image.
  source.SetPosition(2);
  TMemoryStream packed;
  ASSERT_EQ(LzhEncodeStream(source, packed), LzhOk);
  packed.SetPosition(0);
  TMemoryStream out;
  ASSERT_EQ(LzhDecodeStream(packed, out), LzhOk);
  EXPECT_EQ(out.Bytes(), (Bytes{'a', 'b', 'c'}));
}

TEST(PackedStream, UnpackBlockInPlace) {
  const Bytes body = SampleBody(4000);
  TMemoryStream source(body);
  TMemoryStream packed;
  ASSERT_EQ(LzhEncodeStream(source, packed), LzhOk);
  // LzhUnpackBlock takes an encoded image (no signature) and, on success, replaces the vector's
  // contents with the decoded bytes. On failure the vector must stay byte for byte as it was.
  Bytes block = packed.Bytes();
  ASSERT_EQ(LzhUnpackBlock(block), LzhOk);
  EXPECT_EQ(block, body);

  Bytes damaged = packed.Bytes();
  damaged.resize(damaged.size() / 3);
  const Bytes before = damaged;
  EXPECT_EQ(LzhUnpackBlock(damaged), LzhTruncated);
  EXPECT_EQ(damaged, before);
  Bytes tiny{1, 0};
  EXPECT_EQ(LzhUnpackBlock(tiny), LzhBadSize);
  // These four bytes read as a little-endian size of 0x7FFFFFFF, which must be refused with
  // LzhBadSize rather than attempted.
  Bytes bomb{0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(LzhUnpackBlock(bomb), LzhBadSize) << "2 GiB is beyond the in-memory limit";
}

} // namespace
