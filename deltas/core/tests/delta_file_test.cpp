// The buffered delta stream: bytes, numbers, the step back, the end.
#include <gtest/gtest.h>

#include "deltas/core/delta_file.h"
#include "testsupport/scratch_dir.h"

using namespace deltas;

TEST(DeltaStream, ReadsAcrossBufferRefillsAndStepsBackOneByte) {
  testsupport::ScratchDir dir;
  std::string data;
  // The bytes repeat after 251, not 256, so a read that lands 256 bytes off gives a wrong value.
  for (int i = 0; i < 10000; ++i) data.push_back(static_cast<char>(i % 251));
  dir.write("a.dlt", data);
  DeltaStream s;
  ASSERT_EQ(OpenDeltaStream(dir.file("a.dlt"), &s), dos::kOk);
  // Stopping one byte short of the buffer size makes the next number take its low byte from one
  // fill and its high byte from the next.
  std::string head(DeltaStream::kBufferSize - 1, '\0');
  ASSERT_EQ(ReadDeltaBytes(&s, head.data(), head.size()), head.size());
  std::int16_t v = 0;
  ASSERT_TRUE(ReadDeltaI16(&s, &v));  // straddles the refill
  const int n = DeltaStream::kBufferSize - 1;
  EXPECT_EQ(v, static_cast<std::int16_t>((n % 251) | (((n + 1) % 251) << 8)));
  int b = ReadDeltaByte(&s);
  UnreadDeltaByte(&s);
  EXPECT_EQ(ReadDeltaByte(&s), b);
  std::string rest(20000, '\0');
  // By now kBufferSize - 1 bytes, a two-byte number and one byte (read twice) are used up,
  // kBufferSize + 2 in all; asking for 20000 returns just the remainder.
  EXPECT_EQ(ReadDeltaBytes(&s, rest.data(), rest.size()), data.size() - DeltaStream::kBufferSize - 2);
  EXPECT_EQ(ReadDeltaByte(&s), -1);
  EXPECT_TRUE(DeltaStreamDone(&s));
  EXPECT_FALSE(ReadDeltaI16(&s, &v));
  CloseDeltaStream(&s);
  EXPECT_FALSE(DeltaStreamOpen(&s));
}

TEST(DeltaStream, MissingFileAndItemCodes) {
  testsupport::ScratchDir dir;
  DeltaStream s;
  EXPECT_NE(OpenDeltaStream(dir.file("none.dlt"), &s), dos::kOk);
  // A failed open must leave the stream at its end, so that a loop testing DeltaStreamDone stops.
  EXPECT_TRUE(DeltaStreamDone(&s));
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(IsDeltaItem(b), b == 'd' || b == 'e' || b == 'f' || b == 'g' || b == 'j' || b == 'k') << b;
}
