/*
 * Tests TModelParams reading and writing its block: an int count, then that many pairs of int id
 * and double value. Only ids already added with Add take values from a read.
 */
#include "data/Stream.h"
#include "data/StreamPrimitives.h"
#include "model/breakdown/ModelParams.h"

#include <gtest/gtest.h>

namespace {

// The count is written as given, so it may disagree with the pairs that follow. The stream is
// rewound for reading.
TMemoryStream PairsStream(int count, std::initializer_list<std::pair<int, double>> pairs) {
  TMemoryStream s;
  StreamWriteInt(s, count);
  for (const auto& [id, value] : pairs) {
    StreamWriteInt(s, id);
    StreamWriteDouble(s, value);
  }
  s.SetPosition(0);
  return s;
}

TEST(ModelParams, ValuesOfUnknownIdsAreDropped) {
  TModelParams params;
  auto s = PairsStream(1, {{7, 1.5}});
  params.Read(&s);
  EXPECT_EQ(params.Count(), 0);
}

TEST(ModelParams, RoundTripOfRegisteredValues) {
  TModelParams params;
  params.Add(3, 0.0);
  params.Add(9, 2.0);
  // Add of an id already present keeps the first value.
  params.Add(3, 5.0); // already there: stays 0
  EXPECT_EQ(params.Count(), 2);
  // Id 7 is not registered and is skipped. Ids 9 and 3 take the read values, whatever their order
  // in the stream.
  auto s = PairsStream(3, {{9, -4.0}, {7, 1.5}, {3, 0.25}});
  params.Read(&s);
  EXPECT_EQ(params.Item(params.Find(3)).value, 0.25);
  EXPECT_EQ(params.Item(params.Find(9)).value, -4.0);
  TMemoryStream out;
  params.Write(out);
  // The size is 4 bytes for the count plus 12 per pair (an int and a double). Pairs are written in
  // Add order, so id 3 comes first.
  EXPECT_EQ(out.GetSize(), 4 + 2 * 12);
  out.SetPosition(0);
  EXPECT_EQ(StreamReadInt(out), 2);
  EXPECT_EQ(StreamReadInt(out), 3);
  EXPECT_EQ(StreamReadDouble(out), 0.25);
}

TEST(ModelParams, DamagedOrMissingBlocksReadNothing) {
  TModelParams params;
  params.Add(1, 1.0);
  // A null stream, a count far beyond the data, a negative count and an empty stream all leave the
  // value at 1.0. The overlong block's one valid pair is not applied.
  params.Read(nullptr);
  auto overlong = PairsStream(1000000, {{1, 8.0}});
  params.Read(&overlong);
  auto negative = PairsStream(-3, {{1, 8.0}});
  params.Read(&negative);
  TMemoryStream empty;
  params.Read(&empty);
  EXPECT_EQ(params.Item(0).value, 1.0);
  // SetValue refuses an id that was never added.
  EXPECT_FALSE(params.SetValue(2, 1.0));
}

} // namespace
