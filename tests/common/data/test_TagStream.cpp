/*
 * Tests a tagged container format. Values are written as records keyed by an id and a group,
 * gathered in memory, and emitted as one image when the writer commits or is destroyed. Writers
 * build images through ImageOf or by hand with AddRecord, and a reader on the same stream parses
 * the image and serves typed reads by id. The tests fix the byte layout and check how short,
 * damaged or oversized images are refused. They also cover how automatic ids follow explicit ones
 * within a group, how child containers, raw blocks and packed records nest, and how an expansion
 * budget and in-stream large records bound memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/ByteOrder.h"
#include "data/PackedFile.h"
#include "data/StreamPrimitives.h"
#include "data/TagStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Image of a container filled by fill().
template <class Fill> Bytes ImageOf(Fill fill) {
  TMemoryStream stream;
  {
    // The writer lives in an inner scope so that its destructor emits the image before the bytes
    // are taken; reading the stream while the writer is alive would give no image.
    TTagStream tags(&stream, TagStreamWrite);
    fill(tags);
  }
  return stream.Bytes();
}

// Hand-built image record.
void AddRecord(TByteWriter& w, int32_t id, int32_t group, const Bytes& data, int32_t lengthField) {
  // Fields go out as id, group, real data size, then a separately given length field, so a test
  // can make the length disagree with the data (for example -8 with no data) to feed the reader a
  // malformed header.
  w.Int32(id);
  w.Int32(group);
  w.Int32(static_cast<int32_t>(data.size()));
  w.Int32(lengthField);
  w.Bytes(data.data(), data.size());
}

// Picture whose saved form is just its bytes; loading takes everything the stream has left, so it
// depends on being handed a stream bounded to one record.
class TBytesPicture : public TStreamPicture {
public:
  Bytes bytes;
  void SaveToStream(TStream& stream) const override { stream.WriteExact(bytes.data(), bytes.size()); }
  void LoadFromStream(TStream& stream) override {
    bytes.resize(static_cast<size_t>(stream.Remaining()));
    stream.ReadExact(bytes.data(), bytes.size());
  }
};

} // namespace

TEST(TagStreamImage, EmptyContainerIsFourZeroBytes) {
  // With no records the image is only its count word.
  EXPECT_EQ(ImageOf([](TTagStream&) {}), Bytes(4, 0));
}

TEST(TagStreamImage, OneIntRecordLayout) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.SetGroup(2000);
    t.WriteInt(7, -1);
  });
  // The count word is followed by one record in the order AddRecord writes: id, group 2000, data
  // size and length field both 4, then the int's four bytes. An id of -1 takes the next automatic
  // id.
  const Bytes expected{0x01, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0x07, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(image, expected);
}

// Fewer than four bytes cannot hold the count, so the reader keeps no records and leaves the
// position at 0 for whoever reads next; a reader with no stream returns its defaults.
TEST(TagStreamImage, ShortStreamReadsAsEmptyAndConsumesNothing) {
  TMemoryStream stream(Bytes{1, 0, 0});
  TTagStream tags(&stream, TagStreamRead);
  EXPECT_TRUE(tags.Records().empty());
  EXPECT_EQ(stream.GetPosition(), 0);
  TTagStream none(nullptr, TagStreamRead);
  EXPECT_EQ(none.ReadInt(5), 5);
}

// Each reader consumes exactly its own image, so several images can share a stream as long as they
// are read in write order, and bytes after the last image stay readable.
TEST(TagStreamImage, BackToBackImagesReadBackInOrder) {
  TMemoryStream stream;
  {
    TTagStream a(&stream, TagStreamWrite);
    a.WriteString("первый");
  }
  {
    TTagStream b(&stream, TagStreamWrite);
    b.WriteInt(1);
    b.WriteInt(2);
  }
  stream.WriteExact("tail", 4);
  stream.SetPosition(0);
  // Constructing a reader parses its whole image at once, so b can be built before a is queried
  // and still finds its own image.
  TTagStream a(&stream, TagStreamRead);
  TTagStream b(&stream, TagStreamRead);
  EXPECT_EQ(a.ReadString(""), "первый");
  EXPECT_EQ(a.Records().size(), 1u);
  EXPECT_EQ(b.ReadInt(0), 1);
  EXPECT_EQ(b.ReadInt(0), 2);
  char tail[4];
  stream.ReadExact(tail, 4);
  EXPECT_EQ(std::string(tail, 4), "tail");
}

TEST(TagStreamImage, TruncatedImageKeepsCompleteRecordsAndStops) {
  const Bytes full = ImageOf([](TTagStream& t) {
    t.WriteInt(11);
    t.WriteBlock("0123456789abcdef", 16);
    t.WriteInt(33);
  });
  // Cut inside the data of the second record: its bytes must not be parsed as
  // further records.
  Bytes cut(full.begin(), full.begin() + 4 + 20 + 16 + 8);
  // The cut keeps the 4-byte count, the first record (16-byte header plus 4 data bytes, 20 in all)
  // and the second record's 16-byte header plus 8 of its 16 data bytes.
  TMemoryStream stream(cut);
  TTagStream tags(&stream, TagStreamRead);
  ASSERT_EQ(tags.Records().size(), 1u);
  EXPECT_EQ(tags.ReadInt(0), 11);
  EXPECT_EQ(stream.GetPosition(), 4 + 20) << "left at the incomplete record";
}

// The count is not used to reserve room, and parsing stops at the first header with a negative
// length. Only id 0 survives, and id 2 is never reached even though it is well formed.
TEST(TagStreamImage, NegativeOrHugeLengthsAndCountsAreRefused) {
  TByteWriter w;
  w.Int32(0x7FFFFFFF); // absurd record count
  AddRecord(w, 0, 0, Bytes{1, 0, 0, 0}, 4);
  AddRecord(w, 1, 0, Bytes{}, -8); // negative data length
  AddRecord(w, 2, 0, Bytes{5, 0, 0, 0}, 4);
  TMemoryStream stream(w.Take());
  TTagStream tags(&stream, TagStreamRead);
  EXPECT_EQ(tags.Records().size(), 1u);
  EXPECT_EQ(tags.ReadInt(-1, 0), 1);
  EXPECT_EQ(tags.ReadInt(-1, 2), -1);
}

TEST(TagStreamImage, CommitReportsAFailingStream) {
  class TFullStream : public TMemoryStream {
  public:
    size_t Write(const void* buffer, size_t n) override {
      // Past 10 bytes this stream accepts nothing and returns a short count, which Commit must
      // notice to report failure.
      const size_t room = GetSize() >= 10 ? 0 : std::min<size_t>(n, 10 - static_cast<size_t>(GetSize()));
      return TMemoryStream::Write(buffer, room);
    }
  };
  TFullStream full;
  TTagStream tags(&full, TagStreamWrite);
  tags.WriteString("long enough to overflow the stream");
  EXPECT_FALSE(tags.Commit());

  TMemoryStream ok;
  {
    TTagStream t(&ok, TagStreamWrite);
    t.WriteInt(3);
    EXPECT_TRUE(t.Commit());
  } // no second image from the destructor
  // One image only: 4 count bytes, a 16-byte header and the 4-byte int, 24 bytes in all.
  EXPECT_EQ(ok.GetSize(), 4 + 16 + 4);
}

// ---------------------------------------------------------------------------

TEST(TagStreamValues, AutomaticAndExplicitIdsLineUp) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.SetGroup(5);
    t.WriteInt(100);    // 0
    t.WriteInt(102, 2); // 2
    t.WriteInt(103);    // 3
    t.WriteInt(104);    // 4
    t.SetGroup(6);
    t.WriteInt(600); // 0 of group 6
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  std::vector<int32_t> ids;
  for (const auto& r : t.Records())
    ids.push_back(r.id);
  // Automatic ids continue from the last id used in the group, so 103 follows the explicit 2 as 3,
  // and switching group restarts them at 0.
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 3, 4, 0}));
  t.SetGroup(5);
  // Reads with id -1 keep their own counter per group and step through 0, 1, 2, 3. A missing id
  // gives the default but still uses up its number.
  EXPECT_EQ(t.ReadInt(-1), 100);
  EXPECT_EQ(t.ReadInt(-1), -1) << "id 1 was never written";
  EXPECT_EQ(t.ReadInt(-1), 102);
  EXPECT_EQ(t.ReadInt(-1), 103);
  t.SetGroup(6);
  EXPECT_EQ(t.ReadInt(-1), 600);
}

TEST(TagStreamValues, TypedRoundTripAndDefaults) {
  TFontRecord font;
  font.color = 0x00FF00;
  font.size = 12;
  font.charset = 204;
  font.style = TFontRecord::Bold | TFontRecord::Underline;
  font.name = "Arial Cyr";
  const Bytes image = ImageOf([&](TTagStream& t) {
    t.SetGroup(1000);
    t.WriteInt(-42);
    t.WriteDouble(2.5);
    t.WriteBool(true);
    t.WriteString("Лабораторная");
    t.WriteFont(font);
    t.WriteArray(std::vector<double>{1.0, -2.0, 1e300});
    t.WriteArray(std::vector<int32_t>{7, 8});
    t.WriteStrings({"a", "", "б"});
    t.WriteRecordList({Bytes{1, 2}, Bytes{3, 4, 5}}, 3);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  t.SetGroup(1000);
  EXPECT_EQ(t.ReadInt(0), -42);
  EXPECT_EQ(t.ReadDouble(0), 2.5);
  EXPECT_TRUE(t.ReadBool(false));
  EXPECT_EQ(t.ReadString(""), "Лабораторная");
  TFontRecord read;
  EXPECT_TRUE(t.ReadFont(read));
  EXPECT_EQ(read, font);
  std::vector<double> doubles;
  EXPECT_TRUE(t.ReadArray(doubles));
  EXPECT_EQ(doubles, (std::vector<double>{1.0, -2.0, 1e300}));
  std::vector<int32_t> ints;
  EXPECT_TRUE(t.ReadArray(ints));
  EXPECT_EQ(ints, (std::vector<int32_t>{7, 8}));
  // ReadStrings replaces what the vector held rather than appending to it.
  std::vector<std::string> strings{"old"};
  EXPECT_TRUE(t.ReadStrings(strings));
  EXPECT_EQ(strings, (std::vector<std::string>{"a", "", "б"}));
  std::vector<Bytes> items;
  // The list returns its item count, and each item is padded with zeros to the given item size of
  // 3, so the two-byte item comes back as 1, 2, 0.
  EXPECT_EQ(t.ReadRecordList(items, 3), 2);
  EXPECT_EQ(items, (std::vector<Bytes>{Bytes{1, 2, 0}, Bytes{3, 4, 5}}));
  // Past the written values every reader keeps its default.
  EXPECT_EQ(t.ReadInt(9), 9);
  double d = 4.0;
  // The generic Read reports false when no record is left for it and leaves its argument
  // unchanged.
  EXPECT_FALSE(t.Read(d));
  EXPECT_EQ(d, 4.0);
}

TEST(TagStreamValues, ShortRecordsLeaveDefaults) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.WriteInt(77, 0);
    t.WriteBuffer("abcdefghijklmnop", 16, 1); // 16 bytes: too short for a font
    t.WriteBlock(nullptr, 0, 2);              // empty: too short for a string
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  // A record too short for the requested type is refused rather than padded, while the same record
  // still reads correctly as an int.
  EXPECT_EQ(t.ReadDouble(1.5, 0), 1.5) << "a 4-byte record is too short for a double";
  EXPECT_EQ(t.ReadInt(0, 0), 77);
  TFontRecord font;
  EXPECT_FALSE(t.ReadFont(font, 1));
  EXPECT_EQ(font, TFontRecord{});
  EXPECT_EQ(t.ReadString("keep", 2), "keep");
  char buffer[20] = "untouched";
  // ReadBuffer needs at least as many bytes as requested: asking 20 of a 16-byte record fails and
  // leaves the buffer untouched.
  EXPECT_FALSE(t.ReadBuffer(buffer, 20, 1));
  EXPECT_STREQ(buffer, "untouched");
}

TEST(TagStreamValues, StringRecordEdgeCases) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.WriteString("", 0);
    t.WriteBuffer("x", 1, 1);      // one byte: read as the empty text
    t.WriteBuffer("ab\0cd", 5, 2); // stops at the first NUL
    t.WriteBuffer("abc", 3, 3);    // no NUL: the last byte is the terminator's place
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  // WriteString stores the terminating NUL, so even the empty string takes one byte.
  EXPECT_EQ(t.Records()[0].data, Bytes{0});
  EXPECT_EQ(t.ReadString("d", 0), "");
  EXPECT_EQ(t.ReadString("d", 1), "");
  EXPECT_EQ(t.ReadString("d", 2), "ab");
  EXPECT_EQ(t.ReadString("d", 3), "ab");
}

TEST(TagStreamValues, FirstOfTwoEqualKeysWins) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.WriteInt(1, 4);
    t.WriteInt(2, 4);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  // When two records share an id and group, lookup returns the first in image order.
  EXPECT_EQ(t.ReadInt(0, 4), 1);
}

TEST(TagStreamValues, ShortListsAndArraysAreNotTrusted) {
  TByteWriter list;
  list.Int32(0x40000000); // four items announced...
  list.Int32(1);          // ...4 bytes present
  TByteWriter strings;
  strings.Int32(0x7FFFFFFF);
  strings.Int32(2);
  strings.Bytes("a", 2);
  const Bytes image = ImageOf([&](TTagStream& t) {
    t.WriteBlock(list.Result().data(), static_cast<int32_t>(list.Result().size()), 0);
    t.WriteBlock(list.Result().data(), static_cast<int32_t>(list.Result().size()), 1);
    t.WriteBlock(strings.Result().data(), static_cast<int32_t>(strings.Result().size()), 2);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  std::vector<Bytes> items{Bytes{9}};
  // The announced item count is checked against the bytes actually present before anything is
  // allocated. On refusal the call returns 0 and items keeps its old content.
  EXPECT_EQ(t.ReadRecordList(items, 0x10000, 0), 0);
  EXPECT_EQ(items.size(), 1u);
  int32_t count = 5;
  Bytes data{1};
  // Read as an array of 4-byte elements, the same short record is refused, and both count and data
  // keep their values.
  EXPECT_FALSE(t.ReadArray(count, data, 4, 1));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(data, Bytes{1});
  std::vector<std::string> read;
  // A string list with an oversized count still succeeds with the strings that fit in the record,
  // here only "a".
  EXPECT_TRUE(t.ReadStrings(read, 2));
  EXPECT_EQ(read, std::vector<std::string>{"a"});
}

TEST(TagStreamValues, PicturesFollowTheirRecords) {
  TBytesPicture picture;
  picture.bytes = {'B', 'M', 1, 2};
  const Bytes image = ImageOf([&](TTagStream& t) {
    // A picture is stored as a record of its saved bytes, and a null picture writes an empty
    // record.
    t.WriteBitmap(&picture, 0);
    t.WriteBitmap(nullptr, 1);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  std::unique_ptr<TBytesPicture> loaded;
  EXPECT_TRUE(t.ReadBitmap(loaded, 0));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->bytes, picture.bytes);
  EXPECT_TRUE(t.ReadBitmap(loaded, 1));
  EXPECT_FALSE(loaded) << "an empty record deletes the picture";
  loaded = std::make_unique<TBytesPicture>();
  // A metafile read goes through the same lookup, so with no id 7 it returns false.
  EXPECT_FALSE(t.ReadMetafile(loaded, 7));
  EXPECT_TRUE(loaded) << "a missing record changes nothing";
}

// ---------------------------------------------------------------------------

TEST(TagStreamNesting, ChildContainersNestAndDefault) {
  const Bytes image = ImageOf([](TTagStream& t) {
    t.SetGroup(1300);
    t.WriteInt(1);
    // BeginChild hands out a nested writer whose image becomes one record of the parent at
    // EndChild, taking the parent's next automatic id. CloseChild drops the nested writer without
    // adding a record, which is why only three records appear.
    TTagStream* child = t.BeginChild();
    child->SetGroup(10);
    child->WriteDouble(0.25);
    TTagStream* grandchild = child->BeginChild();
    grandchild->WriteString("deep");
    child->EndChild();
    t.EndChild();  // id 1
    t.WriteInt(3); // id 2
    t.BeginChild()->WriteInt(99);
    t.CloseChild(); // discarded
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  EXPECT_EQ(t.Records().size(), 3u);
  t.SetGroup(1300);
  EXPECT_EQ(t.ReadInt(0), 1);
  // OpenChild parses a record's data into a nested reader that has no stream of its own; its
  // records come from the parent's record.
  TTagStream* child = t.OpenChild();
  EXPECT_EQ(child->GetStream(), nullptr);
  child->SetGroup(10);
  EXPECT_EQ(child->ReadDouble(0), 0.25);
  EXPECT_EQ(child->OpenChild()->ReadString(""), "deep");
  EXPECT_EQ(t.ReadInt(0), 3);
  // A missing child is an empty reader rather than null, so callers can read defaults from it
  // without a check.
  TTagStream* missing = t.OpenChild(50);
  ASSERT_NE(missing, nullptr);
  EXPECT_TRUE(missing->Records().empty());
  EXPECT_EQ(missing->ReadInt(8), 8);
}

TEST(TagStreamNesting, RawBlocksAndPackedRecords) {
  Bytes big(20000);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>((i * 7) % 13);
  const Bytes image = ImageOf([&](TTagStream& t) {
    TMemoryStream* raw = t.BeginBlock();
    StreamWriteInt(*raw, 5);
    StreamWriteDouble(*raw, 6.5);
    t.EndBlock(0);
    t.BeginBlock();
    t.EndBlock(1); // empty block
    t.WritePackedBlock(big.data(), static_cast<int32_t>(big.size()), 2);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  // A packed record is marked by storing the complement of its id, so id 2 appears as ~2.
  EXPECT_EQ(t.Records()[2].id, ~2);
  EXPECT_LT(t.Records()[2].data.size(), big.size() / 10);

  TStream* raw = t.OpenBlock(0);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(StreamReadInt(*raw), 5);
  EXPECT_EQ(StreamReadDouble(*raw), 6.5);
  TStream* empty = t.OpenBlock(1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetSize(), 0);
  EXPECT_EQ(t.OpenBlock(9), nullptr);
  // Opening the same packed block twice must give a stream at position 0 holding the full data
  // each time.
  for (int twice = 0; twice < 2; ++twice) {
    TStream* packed = t.OpenBlock(2);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetPosition(), 0);
    Bytes bytes(static_cast<size_t>(packed->GetSize()));
    packed->ReadExact(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, big);
  }
  Bytes block{42};
  EXPECT_TRUE(t.ReadBlock(block, 2));
  EXPECT_EQ(block, big);
  Bytes untouched{1, 2, 3};
  EXPECT_FALSE(t.ReadBlock(untouched, 3));
  EXPECT_EQ(untouched, (Bytes{1, 2, 3})) << "a missing block leaves the variable as it was";
}

TEST(TagStreamNesting, CorruptPackedRecordReadsAsMissing) {
  TByteWriter w;
  w.Int32(1);
  Bytes packed{0x10, 0, 0, 0, 0xFF, 0xFF}; // 16 bytes promised, garbage bits
  AddRecord(w, ~0, 0, packed, static_cast<int32_t>(packed.size()));
  TMemoryStream stream(w.Take());
  TTagStream t(&stream, TagStreamRead);
  Bytes block{7};
  // A record that fails to expand reads as missing: ReadBlock returns false with the block
  // untouched, and OpenBlock returns null.
  EXPECT_FALSE(t.ReadBlock(block, 0));
  EXPECT_EQ(block, Bytes{7});
  EXPECT_EQ(t.OpenBlock(0), nullptr);
}

// A few bytes of code can claim a gigabyte: each record is held to its ceiling
// and the open's budget before anything is expanded, and what passes either is
// refused (read as missing) and marks the budget exceeded.
TEST(TagStreamNesting, PackedRecordsAreHeldToTheirCeilingAndTheBudget) {
  const Bytes part(3000, 9);
  const Bytes image = ImageOf([&](TTagStream& t) {
    for (int32_t id = 0; id < 3; ++id)
      t.WritePackedBlock(part.data(), static_cast<int32_t>(part.size()), id);
  });
  TMemoryStream stream(image);
  TTagStream t(&stream, TagStreamRead);
  Bytes block;
  // The third argument is the largest expanded size this read accepts; 2999 is one byte short of
  // the 3000 the record expands to.
  EXPECT_FALSE(t.ReadBlock(block, 0, 2999)) << "beyond the record's own ceiling";
  EXPECT_TRUE(t.ReadBlock(block, 0, 3000));
  {
    // Each record expands to 3000 bytes. Two opens use 6000 of the 7000-byte budget, and a third
    // would bring the total to 9000.
    TExpansionBudget budget(7000);
    EXPECT_TRUE(t.ReadBlock(block, 0));
    EXPECT_NE(t.OpenBlock(1), nullptr);
    EXPECT_FALSE(budget.Exceeded());
    EXPECT_EQ(t.OpenBlock(2), nullptr);
    EXPECT_TRUE(budget.Exceeded());
    Bytes untouched{1};
    // Once the budget is exceeded, another 3000-byte expansion of record 0 is refused too, and the
    // variable is left as it was.
    EXPECT_FALSE(t.ReadBlock(untouched, 0));
    EXPECT_EQ(untouched, Bytes{1});
  }
  EXPECT_TRUE(t.ReadBlock(block, 2)) << "the budget ends with its open";
  EXPECT_EQ(block, part);

  // A record that claims a gigabyte with a handful of bytes.
  TByteWriter w;
  w.Int32(1);
  Bytes claim{0, 0, 0, 0x40, 0xFF, 0xFF};
  AddRecord(w, ~0, 0, claim, static_cast<int32_t>(claim.size()));
  TMemoryStream bomb(w.Take());
  TTagStream b(&bomb, TagStreamRead);
  // Even a 4 GiB budget does not let the claim through; the refusal still marks the budget
  // exceeded.
  TExpansionBudget budget(int64_t{4} << 30);
  EXPECT_EQ(b.OpenBlock(0), nullptr);
  EXPECT_TRUE(budget.Exceeded());
}

// A reader that keeps its large records in the stream reads a record's data
// only when a reader asks for them, and a raw block or child container of one
// through a window on the stream: the data of records nobody asks for cost
// nothing, and the stream is left after the image as a reader that read all
// of it would leave it.
TEST(TagStreamLargeRecords, StayInTheStreamUntilAsked) {
  // Five bytes over kInStreamRecordSize, so every record holding big stays in the stream while the
  // 4-byte ints are read into memory.
  Bytes big(static_cast<size_t>(kInStreamRecordSize) + 5);
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<uint8_t>(i * 7);
  Bytes image = ImageOf([&](TTagStream& t) {
    t.SetGroup(5);
    t.WriteInt(3);
    t.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
    t.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
    TTagStream* child = t.BeginChild();
    child->WriteBuffer(big.data(), static_cast<int32_t>(big.size()), 4);
    child->WriteInt(8);
    t.EndChild();
    t.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
  });
  // first marks where this image ends, so the test can check that the reader stops there even
  // though it skipped the large data.
  const size_t first = image.size();
  const Bytes next = ImageOf([](TTagStream& t) { t.WriteInt(42, 0); });
  image.insert(image.end(), next.begin(), next.end());
  TMemoryStream stream(image);
  // In this mode large records keep their place in the stream instead of their bytes, as the
  // checks on InStream below confirm.
  TTagStream t(&stream, TagStreamRead, TLargeRecords::InStream);
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(first));
  ASSERT_EQ(t.Records().size(), 5u);
  for (size_t k = 1; k < 5; ++k) {
    EXPECT_TRUE(t.Records()[k].data.empty()) << "record " << k;
    EXPECT_TRUE(t.Records()[k].InStream());
  }
  EXPECT_FALSE(t.Records()[0].InStream());

  t.SetGroup(5);
  EXPECT_EQ(t.ReadInt(0), 3);
  Bytes copy(big.size());
  EXPECT_TRUE(t.ReadBuffer(copy.data(), static_cast<int32_t>(copy.size())));
  EXPECT_EQ(copy, big);
  Bytes block;
  EXPECT_TRUE(t.ReadBlock(block));
  EXPECT_EQ(block, big);
  EXPECT_TRUE(t.Records()[2].InStream()) << "a block read whole is copied out, not kept";
  TTagStream* child = t.OpenChild();
  EXPECT_TRUE(child->Records()[0].InStream());
  EXPECT_EQ(child->ReadInt(0, 5), 8);
  Bytes inChild;
  EXPECT_TRUE(child->ReadBlock(inChild, 4));
  EXPECT_EQ(inChild, big);
  t.CloseChild();
  // Id 4 is the big buffer written after the child. With a ceiling of exactly its size, OpenBlock
  // gives a window of that size, and seeking inside the window reads the matching bytes of big.
  TStream* raw = t.OpenBlock(4, static_cast<int64_t>(big.size()));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->GetSize(), static_cast<int64_t>(big.size()));
  raw->SetPosition(3);
  EXPECT_EQ(StreamReadInt(*raw), GetInt32LE(big.data() + 3));
  EXPECT_EQ(t.OpenBlock(4, static_cast<int64_t>(big.size()) - 1), nullptr) << "beyond the reader's ceiling";
  // Closing the window leaves the record still held in the stream.
  t.CloseBlock();
  EXPECT_TRUE(t.Records()[4].InStream());
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(first)) << "reads leave the stream where it was";

  // The next image is read from position first, so no lazy read moved the stream.
  TTagStream after(&stream, TagStreamRead);
  EXPECT_EQ(after.ReadInt(0, 0), 42);
}
