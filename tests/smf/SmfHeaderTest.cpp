// The header of a Standard MIDI File, read once for the converter and for the listings' quick
// format 1 test, and written for the converted file.

#include "smf/SmfHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

using test::Big16;
using test::Big32;
using test::Bytes;
using test::Text;
using test::operator+;

struct HeaderCase {
  const char* label;
  Bytes bytes;
  std::optional<SmfHeader> header;  // field by field
  bool marked;                      // by the listings' quick format 1 test
};

class SmfHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(SmfHeaderTest, FieldsAndTheQuickFormat1Test) {
  const HeaderCase& c = GetParam();
  // An empty input, a short input or a first chunk not named MThd gives nullopt, as the cases
  // below show.
  const std::optional<SmfHeader> header = ReadSmfHeader(c.bytes);
  ASSERT_EQ(header.has_value(), c.header.has_value());
  if (header) {
    EXPECT_EQ(header->length, c.header->length);
    EXPECT_EQ(header->format, c.header->format);
    EXPECT_EQ(header->trackCount, c.header->trackCount);
    EXPECT_EQ(header->division, c.header->division);
  }
  EXPECT_EQ(IsSmfFormat1Header(c.bytes), c.marked);
}

// Builds the aggregate in field order: length, format, track count, division.
SmfHeader Fields(std::uint32_t length, std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  return SmfHeader{length, format, tracks, division};
}

// The reader keeps a length of 7 and does not need that much data after it; the converter refuses
// such a header. The format 0xFFFF is not marked because its low byte is not 1. Thirteen bytes,
// one short of a header, give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Headers, SmfHeaderTest,
    ::testing::Values(
        HeaderCase{"format1", test::Header(1, 3, 480), Fields(6, 1, 3, 480), true},
        HeaderCase{"format1WithTracksAfter", test::Smf(1, {test::kEndOfTrack}, {}, 96), Fields(6, 1, 1, 96), true},
        HeaderCase{"format0", test::Header(0, 1), Fields(6, 0, 1, 480), false},
        HeaderCase{"format2", test::Header(2, 2), Fields(6, 2, 2, 480), false},
        // The quick test looks at the format's low byte only; the converter reads all of it.
        HeaderCase{"formatWithAHighByte", test::Header(0x0101, 1), Fields(6, 0x0101, 1, 480), true},
        HeaderCase{"longerHeaderData", Text("MThd") + Big32(7) + Big16(1) + Big16(1) + Big16(480),
                   Fields(7, 1, 1, 480), true},
        HeaderCase{"largestFields", Text("MThd") + Big32(0xFFFFFFFF) + Big16(0xFFFF) + Big16(0xFFFF) + Big16(0xFFFF),
                   Fields(0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFFFF), false},
        HeaderCase{"oneByteShort", Text("MThd") + Big32(6) + Big16(1) + Big16(1) + Bytes{0x01}, std::nullopt, false},
        HeaderCase{"empty", Bytes{}, std::nullopt, false},
        HeaderCase{"otherChunkFirst", test::Chunk("MTrk", Big16(1) + Big16(1) + Big16(480)), std::nullopt, false}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(SmfHeaderWrite, WritesEveryFieldBigEndianAndReadsBack) {
  // Sized to kSmfHeaderSize and zero-filled, so each byte the writer leaves alone stays zero.
  std::array<std::uint8_t, kSmfHeaderSize> out{};
  // Compared byte for byte with the support helper's header, which gives the big-endian layout.
  WriteSmfHeader(out, Fields(6, 0, 1, 0x1E0));
  EXPECT_EQ(Bytes(out.begin(), out.end()), test::Header(0, 1, 0x1E0));

  // Gives each field distinct bytes, 0x01 to 0x0A, so a swapped byte or a field written in the
  // wrong place shows up in the read-back.
  const SmfHeader wide = Fields(0x01020304, 0x0506, 0x0708, 0x090A);
  WriteSmfHeader(out, wide);
  const std::optional<SmfHeader> back = ReadSmfHeader(out);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->length, wide.length);
  EXPECT_EQ(back->format, wide.format);
  EXPECT_EQ(back->trackCount, wide.trackCount);
  EXPECT_EQ(back->division, wide.division);
}

}  // namespace
}  // namespace vantrel
