#include "protocol/ReplyQueue.h"

#include "platform/WaitWord.h"

namespace vantrel {

namespace {

constexpr std::uint8_t kStart = 0xF0;
constexpr std::uint8_t kEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

}  // namespace

void ReplyQueue::Accept(std::span<const std::uint8_t> chunk) {
  for (std::uint8_t byte : chunk) {
    if (byte >= kFirstRealTime) continue;
    if (byte == kStart) {
      // A new start abandons a message that never ended.
      collecting_ = true;
      oversized_ = false;
      fill_ = 0;
    } else if (!collecting_) {
      continue;
    }
    if (fill_ < kEntryBytes) {
      // The entry at writeIndex_ is the producer's alone until it is released.
      entries_[writeIndex_.load(std::memory_order_relaxed)].bytes[fill_++] = byte;
    } else {
      oversized_ = true;
    }
    if (byte == kEnd) Finish();
  }
}

void ReplyQueue::Finish() {
  collecting_ = false;
  const std::uint32_t write = writeIndex_.load(std::memory_order_relaxed);
  const std::uint32_t next = (write + 1) % kEntryCount;
  if (oversized_ || !WaitForRoom(next)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
  } else {
    entries_[write].length = fill_;
    // Release: the entry's bytes are visible to the consumer that sees the new index.
    writeIndex_.store(next, std::memory_order_release);
    Wake();
  }
  fill_ = 0;
}

// True once the entry before `next` may be filled: the consumer has moved readIndex_ off
// `next`. False when the consumer discards the queue, or lets the wait pass without taking.
bool ReplyQueue::WaitForRoom(std::uint32_t next) {
  // Acquire: the consumer has finished copying the entry it released before this one is reused.
  if (next != readIndex_.load(std::memory_order_acquire)) return true;
  if (stalled_ && released_.load(std::memory_order_relaxed) == releasedAtStall_) return false;
  stalled_ = false;
  const std::uint32_t discards = discards_.load(std::memory_order_relaxed);
  const auto deadline = std::chrono::steady_clock::now() + roomWait_;
  producerWaiting_.store(true, std::memory_order_seq_cst);
  bool room = false;
  for (;;) {
    const std::uint32_t released = released_.load(std::memory_order_seq_cst);
    const bool freed = next != readIndex_.load(std::memory_order_acquire);
    // A discard frees the ring too, but the waiting message came before it and goes with the
    // rest. Relaxed: the acquire above, seeing the discard's index, also sees its count.
    if (discards_.load(std::memory_order_relaxed) != discards) break;
    if (freed) {
      room = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::nanoseconds::zero()) {
      stalled_ = true;
      releasedAtStall_ = released;
      break;
    }
    // Sleeps only while the release count still equals what was read before the look.
    platform::WaitWhileEqual(released_, released, left);
  }
  producerWaiting_.store(false, std::memory_order_relaxed);
  return room;
}

// Consumer: tells a producer waiting for room to look again.
void ReplyQueue::ReleaseProducer() {
  released_.fetch_add(1, std::memory_order_seq_cst);
  if (producerWaiting_.load(std::memory_order_seq_cst)) {
    platform::WakeOne(released_);
  }
}

bool ReplyQueue::Take(Message& message) {
  const std::uint32_t read = readIndex_.load(std::memory_order_relaxed);
  if (read == writeIndex_.load(std::memory_order_acquire)) return false;
  const Entry& entry = entries_[read];
  message.bytes = entry.bytes;
  message.length = entry.length;
  // Release: the copy is complete before the producer may reuse the entry.
  readIndex_.store((read + 1) % kEntryCount, std::memory_order_release);
  ReleaseProducer();
  return true;
}

bool ReplyQueue::Empty() const {
  return readIndex_.load(std::memory_order_relaxed) == writeIndex_.load(std::memory_order_acquire);
}

void ReplyQueue::Discard() {
  // Relaxed: published by the release of readIndex_ below, which a waiting producer acquires.
  discards_.fetch_add(1, std::memory_order_relaxed);
  readIndex_.store(writeIndex_.load(std::memory_order_acquire), std::memory_order_release);
  ReleaseProducer();
}

void ReplyQueue::Wake() {
  // Release: whatever the waker wrote before waking (a queued entry, a cleared continue flag)
  // is visible to a waiter that reads the new count.
  sequence_.fetch_add(1, std::memory_order_release);
  platform::WakeAll(sequence_);
}

void ReplyQueue::WaitWhile(std::uint32_t sequence, std::uint32_t ms) const {
  // The word is compared with `sequence` before sleeping, so a wake between the caller's look
  // and this call is never lost.
  platform::WaitWhileEqual(sequence_, sequence, std::chrono::milliseconds(ms));
}

}  // namespace vantrel
