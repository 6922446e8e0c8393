#pragma once
// The buffers an input port has queued on a device, filled in order with SysEx pieces and
// handed back through the port's notification. Shared by the input backends.
//
// Threads: Add and Reset come from the port (its caller or its input thread), Deliver from
// the backend's reader thread; one mutex guards the queue and the added-buffer hook.
// Notifications and the hook run with that mutex held, so once Reset or Detach has returned no
// header of this queue is touched again, and once the hook is cleared it is not called again.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <span>

#include "portlink/MidiDeviceLayer.h"
#include "portlink/MidiStreamParser.h"

namespace vantrel::portlink {

class InputBufferQueue {
 public:
  explicit InputBufferQueue(InputNotifications& receiver) : receiver_(&receiver) {}

  [[nodiscard]] MidiResult Add(MidiHeader& header);

  // Called, on the thread that adds, each time a buffer is queued: a reader that waits for
  // room learns there is some. An empty hook clears it.
  void SetBufferAddedHook(std::function<void()> hook);

  // Copies one SysEx piece into the next queued buffers and hands each back once it is full or
  // the piece is over. Returns how many bytes were taken: those for which no buffer is queued
  // are left to the caller, who loses them (a cable) or keeps them for later (a socket).
  std::size_t Deliver(std::span<const std::uint8_t> piece);

  // Hands every queued buffer back, marked done, in queue order.
  void ReturnAll();

  // Returns every buffer, then sends nothing more.
  void Detach();

  // Tells the port that the device is gone, unless the queue is detached.
  void ReportGone();

 private:
  void ReturnAllLocked();
  void Return(MidiHeader& header);

  std::mutex mutex_;
  std::deque<MidiHeader*> queued_;
  InputNotifications* receiver_;  // null once detached
  std::function<void()> bufferAdded_;
};

// The part of an input device that every backend shares: the queue its reader fills. A backend
// adds how input is started and stopped, and the reading itself.
class QueuedInputDevice : public MidiInputDevice {
 public:
  explicit QueuedInputDevice(InputNotifications& receiver) : buffers_(receiver) {}

  [[nodiscard]] MidiResult AddBuffer(MidiHeader& header) override { return buffers_.Add(header); }
  [[nodiscard]] MidiResult Start() override { return SetStarted(true); }
  [[nodiscard]] MidiResult Stop() override { return SetStarted(false); }
  [[nodiscard]] MidiResult Reset() override {
    buffers_.ReturnAll();
    return kMidiNoError;
  }

 protected:
  [[nodiscard]] virtual MidiResult SetStarted(bool started) = 0;
  InputBufferQueue& Buffers() { return buffers_; }

 private:
  InputBufferQueue buffers_;
};

// Hands each SysEx piece the stream parser finds to the queued buffers; everything else stays
// off the input port. What finds no buffer is lost, as on a cable.
class InputBufferSink : public MidiStreamParser::Sink {
 public:
  explicit InputBufferSink(InputBufferQueue& buffers) : buffers_(buffers) {}
  void OnSysExChunk(std::span<const std::uint8_t> chunk, bool /*ends*/) override {
    buffers_.Deliver(chunk);
  }

 private:
  InputBufferQueue& buffers_;
};

// Keeps the SysEx pieces the stream parser finds until queued buffers take them, for a reader
// that can make its sender wait (a socket) instead of losing bytes. The reader feeds the parser
// one byte at a time and only while nothing is held; one byte completes at most two pieces (a
// full piece, then the end byte on its own), so two slots always suffice.
//
// Single-threaded: used by one reader under its own lock.
class HeldInputSink : public MidiStreamParser::Sink {
 public:
  void OnSysExChunk(std::span<const std::uint8_t> chunk, bool ends) override;

  // Hands the held pieces, oldest first, to the queued buffers; true once nothing is held.
  bool DeliverTo(InputBufferQueue& buffers);
  bool Empty() const { return count_ == 0; }
  void Clear() { count_ = 0; }

 private:
  struct Piece {
    std::array<std::uint8_t, MidiStreamParser::kSysExChunkBytes> bytes{};
    std::size_t begin = 0;
    std::size_t end = 0;
  };

  std::array<Piece, 2> pieces_;
  std::size_t count_ = 0;
};

}  // namespace vantrel::portlink
