#pragma once
// The buffers an input port has queued on a device, filled in order with SysEx pieces and
// handed back through the port's notification. Shared by the input backends.
//
// Threads: Add and Reset come from the port (its caller or its input thread), Deliver from
// the backend's reader thread; one mutex guards the queue. Notifications are sent with that
// mutex held, so once Reset or Detach has returned no header of this queue is touched again.

#include <deque>
#include <mutex>
#include <span>

#include "portlink/MidiDeviceLayer.h"
#include "portlink/MidiStreamParser.h"

namespace vantrel::portlink {

class InputBufferQueue {
 public:
  explicit InputBufferQueue(InputNotifications& receiver) : receiver_(&receiver) {}

  MidiResult Add(MidiHeader& header);

  // Copies one SysEx piece into the next queued buffers and hands each back once it is full or
  // the piece is over. Bytes for which no buffer is queued are lost, as on a cable.
  void Deliver(std::span<const std::uint8_t> piece);

  // Hands every queued buffer back, marked done, in queue order.
  void ReturnAll();

  // Returns every buffer, then sends nothing more.
  void Detach();

 private:
  void ReturnAllLocked();
  void Return(MidiHeader& header);

  std::mutex mutex_;
  std::deque<MidiHeader*> queued_;
  InputNotifications* receiver_;  // null once detached
};

// The part of an input device that every backend shares: the queue its reader fills. A backend
// adds how input is started and stopped, and the reading itself.
class QueuedInputDevice : public MidiInputDevice {
 public:
  explicit QueuedInputDevice(InputNotifications& receiver) : buffers_(receiver) {}

  MidiResult AddBuffer(MidiHeader& header) override { return buffers_.Add(header); }
  MidiResult Start() override { return SetStarted(true); }
  MidiResult Stop() override { return SetStarted(false); }
  MidiResult Reset() override {
    buffers_.ReturnAll();
    return kMidiNoError;
  }

 protected:
  virtual MidiResult SetStarted(bool started) = 0;
  InputBufferQueue& Buffers() { return buffers_; }

 private:
  InputBufferQueue buffers_;
};

// Hands each SysEx piece the stream parser finds to the queued buffers; everything else stays
// off the input port.
class InputBufferSink : public MidiStreamParser::Sink {
 public:
  explicit InputBufferSink(InputBufferQueue& buffers) : buffers_(buffers) {}
  void OnSysExChunk(std::span<const std::uint8_t> chunk, bool /*ends*/) override {
    buffers_.Deliver(chunk);
  }

 private:
  InputBufferQueue& buffers_;
};

}  // namespace vantrel::portlink
