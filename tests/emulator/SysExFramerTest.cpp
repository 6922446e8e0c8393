/*
 * Checks SysExFramer, which cuts complete F0...F7 messages out of a byte stream fed in arbitrary
 * pieces and hands each one to a callback. One test covers noise around and inside messages, and
 * the other covers the length bound that drops a message.
 */
#include "emulator/SysExFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vantrel::emulator {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the stream to one framer in chunks of pieceSize and collects every message the callback
// hands over. The length bound defaults to 16 bytes.
std::vector<Bytes> FrameInPieces(const Bytes& stream, std::size_t pieceSize, std::size_t maxLength = 16) {
  SysExFramer framer(maxLength);
  std::vector<Bytes> messages;
  for (std::size_t offset = 0; offset < stream.size(); offset += pieceSize) {
    const std::size_t count = std::min(pieceSize, stream.size() - offset);
    framer.Feed(std::span(stream).subspan(offset, count),
                [&](std::span<const std::uint8_t> m) { messages.emplace_back(m.begin(), m.end()); });
  }
  return messages;
}

TEST(SysExFramer, CutsMessagesOutOfANoisyStreamInAnyPieces) {
  struct Case {
    const char* what;
    Bytes stream;
    std::vector<Bytes> messages;
  };
  const Bytes probe = {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x01, 0xF7};
  const Bytes ready = {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7};
  // Real-time bytes such as F8, FE and FF are skipped without breaking a message. A channel status
  // such as 90, or a new F0, abandons the message in progress.
  const std::vector<Case> cases = {
      {"two messages back to back", {0xF0, 0x43, 0x50, 0x00, 0x00, 0x00, 0x01, 0xF7, 0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}, {probe, ready}},
      {"real-time bytes between and inside", {0xFE, 0xF0, 0x43, 0xF8, 0x50, 0x00, 0x00, 0xFF, 0x00, 0x01, 0xF7, 0xF8}, {probe}},
      {"stray data bytes and a stray F7 outside", {0x12, 0x34, 0xF7, 0x00, 0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}, {ready}},
      {"a channel message breaks a message off", {0xF0, 0x43, 0x50, 0x90, 0x40, 0x7F, 0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}, {ready}},
      {"a new F0 restarts", {0xF0, 0x43, 0x50, 0x00, 0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7}, {ready}},
      {"an empty message", {0xF0, 0xF7}, {{0xF0, 0xF7}}},
  };
  for (const Case& c : cases) {
    // A size of 64 is longer than every stream, so the whole stream arrives in one Feed; 1, 2 and
    // 3 split messages across calls.
    for (std::size_t piece : {1u, 2u, 3u, 64u}) {
      EXPECT_EQ(FrameInPieces(c.stream, piece), c.messages) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(SysExFramer, DropsAMessageLongerThanTheBoundUpToItsEnd) {
  const Bytes ready = {0xF0, 0x43, 0x50, 0x00, 0x03, 0x00, 0xF7};
  // A 302-byte message from F0 at 0 to F7 at 301 far exceeds the bound of 16. It is dropped, and
  // the ready message after it must still come through.
  Bytes stream(302 + ready.size(), 0x55);
  stream[0] = 0xF0;
  stream[301] = 0xF7;
  std::copy(ready.begin(), ready.end(), stream.begin() + 302);
  EXPECT_EQ(FrameInPieces(stream, 7), std::vector<Bytes>{ready});

  // A message exactly as long as the bound still passes.
  Bytes longest(16, 0x11);
  longest.front() = 0xF0;
  longest.back() = 0xF7;
  EXPECT_EQ(FrameInPieces(longest, 5), std::vector<Bytes>{longest});
  // One extra byte makes the message 17 bytes, one over the bound, so nothing comes out.
  longest.insert(longest.begin() + 1, 0x11);
  EXPECT_TRUE(FrameInPieces(longest, 5).empty());
}

}  // namespace
}  // namespace vantrel::emulator
