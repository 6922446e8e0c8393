#pragma once
// The ring of whole SysEx messages received from the instrument.
//
// Threads: Accept runs on the port library's input thread (the single producer); Take, Empty
// and Discard run on the thread of the transaction in progress (the single consumer); Wake and
// WaitWhile may run on any thread. Each index has one writer: the producer alone advances
// writeIndex_ and the consumer alone advances readIndex_, so no lock is needed. An entry is
// filled before writeIndex_ is released past it and copied out before readIndex_ is released
// past it; the acquire loads on the other side make those bytes visible. The producer never
// blocks: when the ring is full the new message is dropped.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel {

class ReplyQueue {
 public:
  static constexpr std::size_t kEntryCount = 100;
  static constexpr std::size_t kEntryBytes = 256;

  struct Message {
    std::array<std::uint8_t, kEntryBytes> bytes{};
    std::size_t length = 0;
    std::span<const std::uint8_t> View() const { return {bytes.data(), length}; }
  };

  // Input thread: reassembles SysEx messages from the chunks the library delivers. A message
  // runs from F0 to F7 and may be split across chunks; real-time bytes (F8 to FF) are skipped
  // wherever they appear; bytes outside a message are ignored. A message longer than an entry
  // is dropped whole rather than cut, and so is a message that finds the ring full.
  void Accept(std::span<const std::uint8_t> chunk);

  // Transaction thread: takes the oldest message; false when none is queued.
  bool Take(Message& message);
  bool Empty() const;
  // Transaction thread: drops every queued message.
  void Discard();

  // Wakes every thread in WaitWhile (a message arrived, or a waiter must look at something
  // else, such as a cancel). Never blocks.
  void Wake();
  // The wake count; a waiter reads it before it looks at what it waits for.
  std::uint32_t Sequence() const { return sequence_.load(std::memory_order_acquire); }
  // Sleeps while the wake count still equals `sequence`, at most `ms` milliseconds.
  void WaitWhile(std::uint32_t sequence, std::uint32_t ms) const;

  // Messages dropped because they were too long or the ring was full (input thread's count).
  std::uint32_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::array<std::uint8_t, kEntryBytes> bytes{};
    std::size_t length = 0;
  };

  void Finish();

  std::array<Entry, kEntryCount> entries_{};
  std::atomic<std::uint32_t> readIndex_{0};
  std::atomic<std::uint32_t> writeIndex_{0};
  // Bumped on every wake; a futex word, so exactly 32 bits.
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint32_t> dropped_{0};

  // Reassembly state, input thread only.
  bool collecting_ = false;
  bool oversized_ = false;
  std::size_t fill_ = 0;
};

}  // namespace vantrel
