#include "portlink/MidiStreamParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::portlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes down everything the parser recognises, in order, as readable events.
class RecordingSink : public MidiStreamParser::Sink {
 public:
  void OnSysExChunk(std::span<const std::uint8_t> chunk, bool ends) override {
    chunks.emplace_back(chunk.begin(), chunk.end());
    endings.push_back(ends);
  }
  void OnShortMessage(std::span<const std::uint8_t> message) override {
    messages.emplace_back(message.begin(), message.end());
  }
  void OnRealTime(std::uint8_t status) override { realTime.push_back(status); }

  std::vector<Bytes> chunks;
  std::vector<bool> endings;
  std::vector<Bytes> messages;
  Bytes realTime;
};

Bytes SysEx(std::size_t length) {
  Bytes bytes(length);
  bytes.front() = 0xF0;
  for (std::size_t i = 1; i + 1 < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>(i & 0x7F);
  }
  bytes.back() = 0xF7;
  return bytes;
}

Bytes Joined(const std::vector<Bytes>& pieces) {
  Bytes all;
  for (const Bytes& piece : pieces) {
    all.insert(all.end(), piece.begin(), piece.end());
  }
  return all;
}

// Feeds |bytes| in reads of |readSize| bytes, as a socket might hand them over.
RecordingSink FeedInReads(const Bytes& bytes, std::size_t readSize) {
  MidiStreamParser parser;
  RecordingSink sink;
  for (std::size_t at = 0; at < bytes.size(); at += readSize) {
    const std::size_t n = std::min(readSize, bytes.size() - at);
    parser.Feed(std::span(bytes.data() + at, n), sink);
  }
  return sink;
}

struct SysExCase {
  std::size_t length;
  std::vector<std::size_t> chunkSizes;
};

void PrintTo(const SysExCase& c, std::ostream* out) { *out << c.length << " bytes"; }

class SysExChunking
    : public ::testing::TestWithParam<std::tuple<SysExCase, std::size_t /*read size*/>> {};

// However the stream is split into reads, a message comes out in full buffers of 256 bytes
// and one last piece that ends with F7; nothing is lost, added or reordered.
TEST_P(SysExChunking, DeliversFullBuffersThenTheRest) {
  const auto& [sysExCase, readSize] = GetParam();
  const Bytes message = SysEx(sysExCase.length);
  const RecordingSink sink = FeedInReads(message, readSize);

  ASSERT_EQ(sink.chunks.size(), sysExCase.chunkSizes.size());
  for (std::size_t i = 0; i < sink.chunks.size(); ++i) {
    EXPECT_EQ(sink.chunks[i].size(), sysExCase.chunkSizes[i]) << "chunk " << i;
    EXPECT_EQ(sink.endings[i], i + 1 == sink.chunks.size()) << "chunk " << i;
  }
  EXPECT_EQ(Joined(sink.chunks), message);
  EXPECT_TRUE(sink.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SysExChunking,
    ::testing::Combine(::testing::Values(SysExCase{2, {2}}, SysExCase{10, {10}},
                                         SysExCase{255, {255}}, SysExCase{256, {256}},
                                         SysExCase{257, {256, 1}}, SysExCase{512, {256, 256}},
                                         SysExCase{600, {256, 256, 88}},
                                         SysExCase{100000, [] {
                                           std::vector<std::size_t> sizes(390, 256);
                                           sizes.push_back(160);
                                           return sizes;
                                         }()}),
                       ::testing::Values(1, 3, 256, 1 << 20)),
    [](const auto& info) {
      return std::to_string(std::get<0>(info.param).length) + "Bytes_ReadsOf" +
             std::to_string(std::get<1>(info.param));
    });

TEST(MidiStreamParser, RealTimeBytesInsideSysExAreTakenOutOfIt) {
  Bytes stream = SysEx(300);
  const Bytes clean = stream;
  stream.insert(stream.begin() + 1, 0xF8);
  stream.insert(stream.begin() + 200, 0xFE);
  stream.insert(stream.end() - 1, 0xFA);
  const RecordingSink sink = FeedInReads(stream, 7);

  EXPECT_EQ(Joined(sink.chunks), clean);
  EXPECT_EQ(sink.realTime, (Bytes{0xF8, 0xFE, 0xFA}));
}

TEST(MidiStreamParser, ShortMessagesWithRunningStatusAndRealTimeBetweenDataBytes) {
  const Bytes stream = {
      0x90, 0x40, 0x7F,        // note on
      0x41, 0xF8, 0x7F,        // running status, a clock inside the message
      0xC0, 0x05, 0x06,        // program change twice, the second by running status
      0xF0, 0x01, 0xF7,        // SysEx cancels running status ...
      0x42, 0x7F,              // ... so these data bytes belong to nothing
      0xF2, 0x10, 0x20,        // song position
      0x10,                    // system common cancels running status too
      0xF6,                    // tune request
      0xF4, 0xF5,              // undefined, dropped
      0xB0, 0x07,              // incomplete: cut by the next status
      0xE0, 0x00, 0x40,        // pitch bend
  };
  const RecordingSink sink = FeedInReads(stream, 1);

  const std::vector<Bytes> expected = {
      {0x90, 0x40, 0x7F}, {0x90, 0x41, 0x7F}, {0xC0, 0x05}, {0xC0, 0x06},
      {0xF2, 0x10, 0x20}, {0xF6},             {0xE0, 0x00, 0x40},
  };
  EXPECT_EQ(sink.messages, expected);
  EXPECT_EQ(sink.realTime, (Bytes{0xF8}));
  EXPECT_EQ(sink.chunks, (std::vector<Bytes>{{0xF0, 0x01, 0xF7}}));
}

// A message cut short by another status byte ends without an F7, so that a receiver can tell
// it from a complete one; the status byte that cut it is read as usual.
TEST(MidiStreamParser, SysExCutShortByAStatusByteEndsWithoutF7) {
  Bytes stream = SysEx(300);
  stream.back() = 0x90;
  stream.insert(stream.end(), {0x40, 0x7F});
  const RecordingSink sink = FeedInReads(stream, 64);

  ASSERT_EQ(sink.chunks.size(), 2u);
  EXPECT_EQ(sink.chunks[1].size(), 43u);
  EXPECT_NE(sink.chunks[1].back(), 0xF7);
  EXPECT_TRUE(sink.endings[1]);
  EXPECT_EQ(sink.messages, (std::vector<Bytes>{{0x90, 0x40, 0x7F}}));
}

TEST(MidiStreamParser, StrayEndAndDataBytesBeforeAnyStatusAreDropped) {
  const RecordingSink sink = FeedInReads({0x01, 0x02, 0xF7, 0x7F, 0xF0, 0x7E, 0xF7}, 2);

  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(sink.chunks, (std::vector<Bytes>{{0xF0, 0x7E, 0xF7}}));
}

TEST(MidiStreamParser, ResetForgetsAPartialMessageAndTheRunningStatus) {
  MidiStreamParser parser;
  RecordingSink sink;
  const Bytes before = {0x90, 0x40, 0x7F, 0xF0, 0x01, 0x02};
  parser.Feed(before, sink);
  parser.Reset();
  const Bytes after = {0x03, 0xF7, 0x41, 0x7F, 0xF0, 0x05, 0xF7};
  parser.Feed(after, sink);

  EXPECT_EQ(sink.messages, (std::vector<Bytes>{{0x90, 0x40, 0x7F}}));
  EXPECT_EQ(sink.chunks, (std::vector<Bytes>{{0xF0, 0x05, 0xF7}}));
}

// A full buffer followed by the end byte: the F7 goes out alone as the last piece rather than
// overflowing the buffer.
TEST(MidiStreamParser, EndByteAfterAFullBufferComesAsItsOwnPiece) {
  Bytes stream = SysEx(257);
  const RecordingSink sink = FeedInReads(stream, 1000);

  ASSERT_EQ(sink.chunks.size(), 2u);
  EXPECT_EQ(sink.chunks[1], (Bytes{0xF7}));
}

// After bytes were lost, the message in progress ends with what it has and no end byte, and
// the tail of another message that follows the loss is not joined to it.
TEST(MidiStreamParserTest, InterruptEndsTheSysExInProgressAndDropsTheTailAfterIt) {
  MidiStreamParser parser;
  RecordingSink sink;
  const Bytes head = {0xF0, 0x43, 0x10};
  parser.Feed(head, sink);
  parser.Interrupt(sink);
  parser.Feed(Bytes{0x21, 0x22, 0xF7, 0x40}, sink);
  parser.Feed(SysEx(5), sink);
  EXPECT_EQ(sink.chunks, (std::vector<Bytes>{head, SysEx(5)}));
  EXPECT_EQ(sink.endings, (std::vector<bool>{true, true}));
  EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace vantrel::portlink
