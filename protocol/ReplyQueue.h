#pragma once
// The ring of whole SysEx messages received from the instrument.
//
// Threads: Accept runs on the port library's input thread (the single producer); Take, Empty
// and Discard run on the thread of the transaction in progress (the single consumer); Wake and
// WaitWhile may run on any thread. Each index has one writer: the producer alone advances
// writeIndex_ and the consumer alone advances readIndex_, so no lock is needed. An entry is
// filled before writeIndex_ is released past it and copied out before readIndex_ is released
// past it; the acquire loads on the other side make those bytes visible.
//
// A message that finds the ring full waits for the consumer to take one: a virtual device
// holds its sender back meanwhile, so nothing is lost (on a cable, bytes that come during the
// wait may find no buffer in the port instead). The wait is bounded, so the input thread, and
// a port stop or close that waits for it, is never held for long: it ends without the message
// when the consumer discards the queue or lets the bound pass without taking anything, and
// after such a bound a full ring drops at once, as for a consumer that has stopped reading,
// until the consumer takes again.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel {

class ReplyQueue {
 public:
  static constexpr std::size_t kEntryCount = 100;
  static constexpr std::size_t kEntryBytes = 256;
  // How long a message waits for room in a full ring before it is dropped.
  static constexpr std::chrono::milliseconds kRoomWait{500};

  explicit ReplyQueue(std::chrono::milliseconds roomWait = kRoomWait) : roomWait_(roomWait) {}

  struct Message {
    std::array<std::uint8_t, kEntryBytes> bytes{};
    std::size_t length = 0;
    std::span<const std::uint8_t> View() const { return {bytes.data(), length}; }
  };

  // Input thread: reassembles SysEx messages from the chunks the library delivers. A message
  // runs from F0 to F7 and may be split across chunks; real-time bytes (F8 to FF) are skipped
  // wherever they appear; bytes outside a message are ignored. A message longer than an entry
  // is dropped whole rather than cut; one that finds the ring full waits for room as above.
  void Accept(std::span<const std::uint8_t> chunk);

  // Transaction thread: takes the oldest message; false when none is queued.
  [[nodiscard]] bool Take(Message& message);
  bool Empty() const;
  // Transaction thread: drops every queued message, and the one waiting for room if any.
  void Discard();

  // Wakes every thread in WaitWhile (a message arrived, or a waiter must look at something
  // else, such as a cancel). Never blocks.
  void Wake();
  // The wake count; a waiter reads it before it looks at what it waits for.
  std::uint32_t Sequence() const { return sequence_.load(std::memory_order_acquire); }
  // Sleeps while the wake count still equals `sequence`, at most `ms` milliseconds.
  void WaitWhile(std::uint32_t sequence, std::uint32_t ms) const;

  // Messages dropped because they were too long or found no room (input thread's count).
  std::uint32_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::array<std::uint8_t, kEntryBytes> bytes{};
    std::size_t length = 0;
  };

  void Finish();
  bool WaitForRoom(std::uint32_t next);
  void ReleaseProducer();

  std::array<Entry, kEntryCount> entries_{};
  std::atomic<std::uint32_t> readIndex_{0};
  std::atomic<std::uint32_t> writeIndex_{0};
  // Bumped on every wake; a futex word, so exactly 32 bits.
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint32_t> dropped_{0};

  // The producer's wait for room. `released_` (a futex word) counts the consumer's takes and
  // discards, `discards_` its discards alone. `producerWaiting_`, and the release count read
  // before the producer looks at readIndex_, are sequentially consistent, so either the
  // consumer sees the waiting producer and wakes it or the producer sees the release.
  const std::chrono::milliseconds roomWait_;
  std::atomic<std::uint32_t> released_{0};
  std::atomic<std::uint32_t> discards_{0};
  std::atomic<bool> producerWaiting_{false};

  // Reassembly and wait state, input thread only.
  bool collecting_ = false;
  bool oversized_ = false;
  std::size_t fill_ = 0;
  bool stalled_ = false;  // the last wait ran out with nothing taken
  std::uint32_t releasedAtStall_ = 0;
};

}  // namespace vantrel
