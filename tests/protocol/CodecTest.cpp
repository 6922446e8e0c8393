/*
 * Checks the block codec and checksums that the protocol tests rely on: known encodings both ways,
 * round trips at every block length, refusal of bad sizes without any write, and the checksum
 * rule. Encoding puts a header byte before each group of up to seven bytes and moves their top
 * bits into it, so every encoded byte stays below 0x80. GuardedDestination surrounds each
 * destination span with canary bytes, so a write on refusal or outside the span shows.
 * Parameterised suites carry a name per case, which gtest uses as the test name.
 */
#include "protocol/Codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vantrel::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- Known encodings, both ways ---

struct KnownEncoding {
  const char* what;
  Bytes plain;
  Bytes encoded;
};

class KnownEncodingTest : public testing::TestWithParam<KnownEncoding> {};

TEST_P(KnownEncodingTest, EncodesAndDecodesExactly) {
  const KnownEncoding& c = GetParam();
  // Sized for the largest block, so every known case has room and only the returned count decides
  // how much is compared.
  std::array<std::uint8_t, kMaxBlockEncodedBytes> encoded{};
  ASSERT_EQ(EncodeBlock(c.plain, encoded), c.encoded.size());
  EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + c.encoded.size()), c.encoded);

  std::array<std::uint8_t, kMaxBlockFileBytes> decoded{};
  ASSERT_EQ(DecodeBlock(c.encoded, decoded), c.plain.size());
  EXPECT_EQ(Bytes(decoded.begin(), decoded.begin() + c.plain.size()), c.plain);
}

// The header's bit 6 holds the first byte's top bit and bit 0 the seventh's: 0xFF at places 1, 3,
// 5 and 7 sets bits 6, 4, 2 and 0, giving 0x55.
INSTANTIATE_TEST_SUITE_P(
    Codec, KnownEncodingTest,
    testing::Values(
        KnownEncoding{"TopBitOnly", {0x80}, {0x40, 0x00}},
        KnownEncoding{"NoTopBit", {0x7F}, {0x00, 0x7F}},
        KnownEncoding{"AlternatingGroup",
                      {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF},
                      {0x55, 0x7F, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0x7F}},
        KnownEncoding{"LastOfSevenHighBit",
                      {0, 0, 0, 0, 0, 0, 0x81},
                      {0x01, 0, 0, 0, 0, 0, 0, 0x01}},
        // Eight bytes: a full group then a group of one, whose header uses bit 6 again.
        KnownEncoding{"EightBytesMakeTwoGroups",
                      {1, 2, 3, 4, 5, 6, 7, 0x88},
                      {0x00, 1, 2, 3, 4, 5, 6, 7, 0x40, 0x08}}),
    [](const testing::TestParamInfo<KnownEncoding>& info) { return std::string(info.param.what); });

// One header per started group of seven: 8 bytes are a group of seven and a group of one, so 8 + 2
// = 10.
TEST(CodecTest, EncodedLengthGrowsByOneHeaderPerSevenBytes) {
  EXPECT_EQ(EncodedLength(1), 2u);
  EXPECT_EQ(EncodedLength(7), 8u);
  EXPECT_EQ(EncodedLength(8), 10u);
  EXPECT_EQ(EncodedLength(kMaxBlockFileBytes), kMaxBlockEncodedBytes);
}

// --- Round trip over every block size ---

struct Pattern {
  const char* name;
  std::function<std::uint8_t(std::size_t)> byteAt;
};

TEST(CodecTest, RoundTripsEveryLengthAndPattern) {
  // A fixed seed keeps the noise the same on every run, so a failing length can be reproduced.
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> anyByte(0, 255);
  Bytes noise(kMaxBlockFileBytes);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(anyByte(random));

  const std::vector<Pattern> patterns = {
      {"random", [&](std::size_t i) { return noise[i]; }},
      {"all 00", [](std::size_t) { return std::uint8_t{0x00}; }},
      {"all FF", [](std::size_t) { return std::uint8_t{0xFF}; }},
      {"alternating", [](std::size_t i) { return std::uint8_t(i % 2 ? 0x55 : 0xAA); }},
  };
  for (const Pattern& pattern : patterns) {
    // Every length from 1 up to the largest block ends with each possible partial group of one to
    // seven bytes; length 0 is left out because it is refused.
    for (std::size_t length = 1; length <= kMaxBlockFileBytes; ++length) {
      SCOPED_TRACE(testing::Message() << pattern.name << ", " << length << " bytes");
      Bytes plain(length);
      for (std::size_t i = 0; i < length; ++i) plain[i] = pattern.byteAt(i);

      // The destination is exactly EncodedLength long, so EncodeBlock must fill it completely and
      // never need more.
      Bytes encoded(EncodedLength(length));
      ASSERT_EQ(EncodeBlock(plain, encoded), encoded.size());
      ASSERT_TRUE(std::all_of(encoded.begin(), encoded.end(), [](auto b) { return b < 0x80; }))
          << "encoded data must be valid inside a SysEx message";

      Bytes decoded(length);
      ASSERT_EQ(DecodeBlock(encoded, decoded), length);
      ASSERT_EQ(decoded, plain);
    }
  }
}

// --- Refused input never writes ---

// A destination span in the middle of a buffer filled with canary bytes, so that a write
// before, inside or after it shows.
class GuardedDestination {
 public:
  // Every byte of the buffer starts as this value; any other value anywhere means something was
  // written.
  static constexpr std::uint8_t kCanary = 0xA5;
  static constexpr std::size_t kGuard = 16;

  explicit GuardedDestination(std::size_t size)
      : buffer_(size + 2 * kGuard, kCanary), size_(size) {}
  // The span starts after the front guard, leaving kGuard canary bytes on each side of it.
  std::span<std::uint8_t> Span() { return {buffer_.data() + kGuard, size_}; }
  bool Untouched() const {
    return std::all_of(buffer_.begin(), buffer_.end(), [](auto b) { return b == kCanary; });
  }

 private:
  Bytes buffer_;
  std::size_t size_;
};

struct RefusedCall {
  const char* what;
  bool decode;  // else encode
  std::size_t sourceLength;
  std::size_t destinationLength;
};

class RefusedCallTest : public testing::TestWithParam<RefusedCall> {};

TEST_P(RefusedCallTest, ReturnsZeroAndWritesNothing) {
  const RefusedCall& c = GetParam();
  // 0x7F bytes are valid 7-bit data, so a refusal here can come only from the source and
  // destination sizes.
  const Bytes source(c.sourceLength, 0x7F);
  GuardedDestination destination(c.destinationLength);
  const std::size_t result =
      c.decode ? DecodeBlock(source, destination.Span()) : EncodeBlock(source, destination.Span());
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(destination.Untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Codec, RefusedCallTest,
    testing::Values(
        RefusedCall{"DecodeEmpty", true, 0, 512},
        RefusedCall{"DecodeLoneHeader", true, 1, 512},
        RefusedCall{"DecodeTrailingLoneHeader", true, 9, 512},
        RefusedCall{"DecodeLastFullBlockPlusHeader", true, 233, 512},
        RefusedCall{"Decode241", true, 241, 512},
        RefusedCall{"Decode256", true, 256, 512},
        RefusedCall{"DecodeFullBlockOneByteShort", true, 240, 209},
        RefusedCall{"DecodeTwoBytesIntoNothing", true, 2, 0},
        RefusedCall{"EncodeEmpty", false, 0, 512},
        RefusedCall{"Encode211", false, 211, 512},
        RefusedCall{"EncodeFullBlockOneByteShort", false, 210, 239},
        RefusedCall{"EncodeOneByteOneShort", false, 1, 1}),
    [](const testing::TestParamInfo<RefusedCall>& info) { return std::string(info.param.what); });

TEST(CodecTest, DecodeFillsAnExactDestinationAndNoMore) {
  Bytes plain(kMaxBlockFileBytes, 0xC3);
  Bytes encoded(kMaxBlockEncodedBytes);
  ASSERT_EQ(EncodeBlock(plain, encoded), kMaxBlockEncodedBytes);

  // The destination is exactly one full block, with no spare room for the decoder to use.
  GuardedDestination destination(kMaxBlockFileBytes);
  ASSERT_EQ(DecodeBlock(encoded, destination.Span()), kMaxBlockFileBytes);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), destination.Span().begin()));
}

TEST(CodecTest, DecodeOfAnyMalformedLengthStaysInsideItsDestination) {
  // Whatever the peer sends, the result fits the size the decoder announces for it.
  std::mt19937 random(7);
  // Lengths 0 to 260 cover valid sizes, lone headers and sources longer than a block, all with
  // random bytes.
  for (std::size_t length = 0; length <= 260; ++length) {
    SCOPED_TRACE(length);
    Bytes source(length);
    for (auto& byte : source) byte = static_cast<std::uint8_t>(random());
    GuardedDestination destination(kMaxBlockFileBytes);
    const std::size_t written = DecodeBlock(source, destination.Span());
    EXPECT_LE(written, kMaxBlockFileBytes);
    // A refused source must leave every byte, inside the span and in both guards, as it was.
    if (written == 0) {
      EXPECT_TRUE(destination.Untouched());
    }
  }
}

// --- Checksums ---

struct ChecksumCase {
  const char* what;
  Bytes encoded;
  std::uint8_t blockNumber;
  std::uint8_t expected;
};

class BlockChecksumTest : public testing::TestWithParam<ChecksumCase> {};

// The checksum makes 2 + 2 + the block number + the data bytes come to a multiple of 128: for
// block 0 and data 01, 5 needs 123 more.
TEST_P(BlockChecksumTest, BringsTheCoveredSumToAMultipleOf128) {
  const ChecksumCase& c = GetParam();
  const std::uint8_t checksum = BlockChecksum(c.encoded, c.blockNumber);
  EXPECT_EQ(checksum, c.expected);

  // The receiver's check over 02 02, the block number and the data must agree.
  Bytes covered = {0x02, 0x02, c.blockNumber};
  covered.insert(covered.end(), c.encoded.begin(), c.encoded.end());
  EXPECT_EQ(ReceivedChecksum(covered), checksum);
}

INSTANTIATE_TEST_SUITE_P(
    Codec, BlockChecksumTest,
    testing::Values(
        // 124 + 0 + 4 = 128: the sum is already a multiple of 128.
        ChecksumCase{"SumIsMultipleOf128", {0x00}, 124, 0x00},
        ChecksumCase{"SumAcrossWrap", {0x7F, 0x7F}, 0, 0x7E},  // 4 + 254 = 258, 258 & 127 = 2
        ChecksumCase{"SmallSum", {0x01}, 0, 0x7B},             // 5 -> 123
        ChecksumCase{"HighBlockNumber", {0x10, 0x20}, 127, 0x4D}),  // 179 & 127 = 51
    [](const testing::TestParamInfo<ChecksumCase>& info) { return std::string(info.param.what); });

TEST(CodecTest, ReceivedChecksumSumsEveryByte) {
  // No bytes sum to 0, and 0 needs nothing more to reach a multiple of 128.
  EXPECT_EQ(ReceivedChecksum({}), 0u);
  const Bytes bytes = {0x02, 0x02, 0x00, 0x40, 0x00};  // 0x44
  // 2 + 2 + 0x40 = 68, and 128 - 68 = 60.
  EXPECT_EQ(ReceivedChecksum(bytes), 0x3C);
  // A full block's worth of 0x7F bytes passes 8 bits many times over.
  const Bytes many(243, 0x7F);
  EXPECT_EQ(ReceivedChecksum(many), 0x73);  // 243 * 127 = 30861, & 127 = 13
}

}  // namespace
}  // namespace vantrel::protocol
