// The input buffer queue and the sink that holds parsed pieces for it, as a reader that can
// make its sender wait uses them: what finds no buffer is kept, never lost or cut.

#include "portlink/InputBufferQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vantrel::portlink {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RecordingReceiver : public InputNotifications {
 public:
  void OnLongData(MidiHeader& header) override {
    returned.emplace_back(header.data.get(), header.data.get() + header.bytesRecorded);
  }
  std::vector<Bytes> returned;
};

class InputBufferQueueTest : public ::testing::Test {
 protected:
  void AddBuffer(std::uint32_t length) {
    MidiHeader& header = headers_.at(added_++);
    header.data.reset(new std::uint8_t[length]());
    header.bufferLength = length;
    ASSERT_EQ(PrepareHeader(header), kMidiNoError);
    ASSERT_EQ(queue_.Add(header), kMidiNoError);
  }

  RecordingReceiver receiver_;
  InputBufferQueue queue_{receiver_};
  std::array<MidiHeader, 4> headers_;
  std::size_t added_ = 0;
};

TEST_F(InputBufferQueueTest, DeliverTakesOnlyWhatQueuedBuffersHold) {
  AddBuffer(100);
  const Bytes piece(256, 0x11);
  EXPECT_EQ(queue_.Deliver(piece), 100u);
  EXPECT_EQ(queue_.Deliver(piece), 0u);
  ASSERT_EQ(receiver_.returned.size(), 1u);
  EXPECT_EQ(receiver_.returned[0], Bytes(100, 0x11));
}

// The end byte after a full piece completes two pieces at once; with one buffer free the second
// waits in the sink, and the reader feeds nothing more until a buffer takes it.
TEST_F(InputBufferQueueTest, HeldSinkKeepsWhatFindsNoBufferUntilOneIsAdded) {
  Bytes message(257, 0x22);
  message.front() = 0xF0;
  message.back() = 0xF7;
  MidiStreamParser parser;
  HeldInputSink held;
  AddBuffer(256);

  std::size_t fed = 0;
  while (held.DeliverTo(queue_) && fed < message.size()) {
    parser.Feed(std::span(message).subspan(fed++, 1), held);
  }
  EXPECT_EQ(fed, message.size());
  EXPECT_FALSE(held.Empty());
  ASSERT_EQ(receiver_.returned.size(), 1u);

  AddBuffer(256);
  EXPECT_TRUE(held.DeliverTo(queue_));
  EXPECT_TRUE(held.Empty());
  EXPECT_EQ(receiver_.returned, (std::vector<Bytes>{Bytes(message.begin(), message.end() - 1),
                                                    Bytes{0xF7}}));
}

}  // namespace
}  // namespace vantrel::portlink
