// Reassembly of received chunks into the reply queue, and its single-producer hand-over.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/ReplyQueue.h"

namespace vantrel {
namespace {

using protocol::Bytes;

std::vector<Bytes> Drain(ReplyQueue& queue) {
  std::vector<Bytes> messages;
  ReplyQueue::Message message;
  while (queue.Take(message)) messages.emplace_back(message.View().begin(), message.View().end());
  return messages;
}

struct ChunkCase {
  const char* name;
  std::vector<Bytes> chunks;
  std::vector<Bytes> queued;
};

void PrintTo(const ChunkCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ReassemblyTest : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ReassemblyTest, QueuesWholeMessages) {
  ReplyQueue queue;
  for (const Bytes& chunk : GetParam().chunks) queue.Accept(chunk);
  EXPECT_EQ(Drain(queue), GetParam().queued);
}

const Bytes kAck{0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7};
const Bytes kNak{0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x01, 0xF7};

INSTANTIATE_TEST_SUITE_P(
    Chunks, ReassemblyTest,
    ::testing::Values(
        ChunkCase{"Whole", {kAck}, {kAck}},
        ChunkCase{"SplitInTwo", {{0xF0, 0x43, 0x50, 0x00}, {0x01, 0x7F, 0x01, 0x00, 0xF7}}, {kAck}},
        ChunkCase{"ByteByByte",
                  {{0xF0}, {0x43}, {0x50}, {0x00}, {0x01}, {0x7F}, {0x01}, {0x00}, {0xF7}},
                  {kAck}},
        ChunkCase{"LoneClockAndSenseBetween", {{0xF8}, kAck, {0xFE}, kNak}, {kAck, kNak}},
        ChunkCase{"RealTimeInsideAMessage",
                  {{0xF0, 0x43, 0x50, 0xF8, 0x00, 0x01}, {0xFE}, {0x7F, 0x01, 0x00, 0xF7}},
                  {kAck}},
        ChunkCase{"TwoMessagesInOneChunk",
                  {{0xF0, 0x43, 0x50, 0x00, 0x01, 0x7F, 0x01, 0x00, 0xF7, 0xF0, 0x43, 0x50, 0x00,
                    0x01, 0x7F, 0x01, 0x01, 0xF7}},
                  {kAck, kNak}},
        ChunkCase{"BytesOutsideAMessage", {{0x01, 0x02, 0xF7}, kAck}, {kAck}},
        ChunkCase{"UnfinishedMessageAbandonedByANewStart", {{0xF0, 0x43, 0x50}, kNak}, {kNak}}),
    [](const auto& info) { return std::string(info.param.name); });

Bytes MessageOfLength(std::size_t length, std::uint8_t fill = 0x11) {
  Bytes message(length, fill);
  message.front() = 0xF0;
  message.back() = 0xF7;
  return message;
}

TEST(ReplyQueue, MessageLongerThanAnEntryIsDroppedWhole) {
  ReplyQueue queue;
  queue.Accept(MessageOfLength(256));
  Bytes tooLong = MessageOfLength(257);
  queue.Accept(std::span(tooLong).first(200));
  queue.Accept(std::span(tooLong).subspan(200));
  queue.Accept(kAck);
  std::vector<Bytes> queued = Drain(queue);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], MessageOfLength(256));
  EXPECT_EQ(queued[1], kAck);
  EXPECT_EQ(queue.Dropped(), 1u);
}

// No consumer takes anything: the first message that finds the ring full waits out the bound,
// and it and those after it are dropped.
TEST(ReplyQueue, FullQueueDropsTheNewMessageAndKeepsTheQueued) {
  ReplyQueue queue(std::chrono::milliseconds(5));
  for (int i = 0; i < 120; ++i) queue.Accept(MessageOfLength(10, static_cast<std::uint8_t>(i)));
  std::vector<Bytes> queued = Drain(queue);
  ASSERT_EQ(queued.size(), ReplyQueue::kEntryCount - 1);
  for (std::size_t i = 0; i < queued.size(); ++i) EXPECT_EQ(queued[i][1], i);
  EXPECT_EQ(queue.Dropped(), 120u - 99u);
  // Room again once read.
  queue.Accept(kAck);
  EXPECT_EQ(Drain(queue), std::vector<Bytes>{kAck});
}

TEST(ReplyQueue, DiscardDropsWhatIsQueuedButNotWhatFollows) {
  ReplyQueue queue;
  queue.Accept(kAck);
  queue.Accept(Bytes{0xF0, 0x43});
  queue.Discard();
  EXPECT_TRUE(queue.Empty());
  queue.Accept(Bytes{0x50, 0x00, 0x01, 0x7F, 0x01, 0x01, 0xF7});
  EXPECT_EQ(Drain(queue), std::vector<Bytes>{kNak});
}

using namespace std::chrono_literals;

// Waits until `count` messages have been queued in all (each queued message wakes once).
bool WaitForQueued(ReplyQueue& queue, std::uint32_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const std::uint32_t sequence = queue.Sequence();
    if (sequence >= count) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    queue.WaitWhile(sequence, 100);
  }
}

// Fills the ring from a thread of its own, then offers `extra` messages more; the n-th is filled
// with n modulo 128.
std::future<void> ProduceBeyondFull(ReplyQueue& queue, int extra) {
  return std::async(std::launch::async, [&queue, extra] {
    for (int i = 0; i < static_cast<int>(ReplyQueue::kEntryCount) - 1 + extra; ++i) {
      queue.Accept(MessageOfLength(10, static_cast<std::uint8_t>(i & 0x7F)));
    }
  });
}

// A burst larger than the ring, with the consumer busy until the ring is full: the producer
// waits for room and not one message is lost.
TEST(ReplyQueueIntegration, FullRingWaitsForTheConsumerAndLosesNothing) {
  ReplyQueue queue(60s);
  constexpr int kExtra = 201;
  std::future<void> producer = ProduceBeyondFull(queue, kExtra);
  ASSERT_TRUE(WaitForQueued(queue, ReplyQueue::kEntryCount - 1));

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::vector<Bytes> received;
  ReplyQueue::Message message;
  while (received.size() < ReplyQueue::kEntryCount - 1 + kExtra &&
         std::chrono::steady_clock::now() < deadline) {
    const std::uint32_t sequence = queue.Sequence();
    if (queue.Take(message)) {
      received.emplace_back(message.View().begin(), message.View().end());
    } else {
      queue.WaitWhile(sequence, 100);
    }
  }
  ASSERT_EQ(producer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(queue.Dropped(), 0u);
  ASSERT_EQ(received.size(), ReplyQueue::kEntryCount - 1 + kExtra);
  for (std::size_t i = 0; i < received.size(); ++i) {
    ASSERT_EQ(received[i], MessageOfLength(10, static_cast<std::uint8_t>(i & 0x7F))) << i;
  }
}

// A reset while the producer waits lets it go at once, however long its bound.
TEST(ReplyQueueIntegration, DiscardReleasesTheProducerWaitingForRoom) {
  ReplyQueue queue(60s);
  std::future<void> producer = ProduceBeyondFull(queue, 1);
  ASSERT_TRUE(WaitForQueued(queue, ReplyQueue::kEntryCount - 1));
  queue.Discard();
  ASSERT_EQ(producer.wait_for(10s), std::future_status::ready);
  // The waiting message came before the reset and goes with it, unless the reset came first.
  const std::vector<Bytes> left = Drain(queue);
  EXPECT_EQ(left.size() + queue.Dropped(), 1u);
}

// A consumer that stops taking (it is closing input, which waits for the input thread) holds
// the producer for one bound only; what follows is dropped at once until it takes again.
TEST(ReplyQueueIntegration, AConsumerThatStopsTakingHoldsTheProducerOnlyOnce) {
  ReplyQueue queue(300ms);
  constexpr int kExtra = 40;  // waiting out every bound would take 12 s
  std::future<void> producer = ProduceBeyondFull(queue, kExtra);
  EXPECT_EQ(producer.wait_for(6s), std::future_status::ready);
  EXPECT_EQ(queue.Dropped(), static_cast<std::uint32_t>(kExtra));

  ReplyQueue::Message message;
  ASSERT_TRUE(queue.Take(message));
  queue.Accept(kAck);
  EXPECT_EQ(queue.Dropped(), static_cast<std::uint32_t>(kExtra)) << "room again once one is taken";
}

// The input thread fills the queue while the transaction thread sleeps on it and drains it:
// every message arrives once, whole and in order, and no wake-up is lost.
TEST(ReplyQueueIntegration, ProducerThreadAndSleepingConsumerAgree) {
  ReplyQueue queue;
  constexpr int kMessages = 20000;
  std::thread producer([&] {
    for (int i = 0; i < kMessages; ++i) {
      Bytes message = MessageOfLength(3 + i % 200, static_cast<std::uint8_t>(i & 0x7F));
      // Split in two as the library may deliver it.
      std::size_t cut = message.size() / 2;
      queue.Accept(std::span(message).first(cut));
      queue.Accept(std::span(message).subspan(cut));
      if (i % 64 == 63) std::this_thread::yield();
    }
  });
  int received = 0;
  int expectedIndex = 0;
  ReplyQueue::Message message;
  while (received + static_cast<int>(queue.Dropped()) < kMessages) {
    const std::uint32_t sequence = queue.Sequence();
    if (!queue.Take(message)) {
      queue.WaitWhile(sequence, 1000);
      continue;
    }
    // Skip the numbers of messages the producer dropped on a full ring.
    while ((expectedIndex & 0x7F) != message.bytes[1] ||
           message.length != static_cast<std::size_t>(3 + expectedIndex % 200)) {
      ++expectedIndex;
      ASSERT_LT(expectedIndex, kMessages);
    }
    for (std::size_t i = 1; i + 1 < message.length; ++i) ASSERT_EQ(message.bytes[i], expectedIndex & 0x7F);
    ASSERT_EQ(message.bytes[message.length - 1], 0xF7);
    ++expectedIndex;
    ++received;
  }
  producer.join();
  EXPECT_GT(received, 0);
}

}  // namespace
}  // namespace vantrel
