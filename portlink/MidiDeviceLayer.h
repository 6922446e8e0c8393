#pragma once
// What the MIDI ports ask of the system's MIDI services, as one interface with one backend per
// kind of device (ALSA sequencer ports, virtual devices, a recording fake in the tests). The
// ports hand buffers to a device and get them back through a notification, so a backend can
// fill and send them on a thread of its own.
//
// Threads: the layer and the devices are called from the thread that calls the port library
// (one at a time) and, for re-queuing input buffers, from the library's input thread; the
// notifications come from a backend thread. A header belongs to the device from the moment it
// is queued until its notification has been sent or the device is reset or closed.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "portlink/MidiResult.h"

namespace vantrel::portlink {

enum class PortKind { Input, Output };

// How long an output device's Close waits for queued messages to go out.
inline constexpr std::chrono::milliseconds kOutputDrainTimeout{1000};

inline constexpr std::uint32_t kHeaderDone = 0x1;      // filled (input) or sent (output)
inline constexpr std::uint32_t kHeaderPrepared = 0x2;  // may be queued
inline constexpr std::uint32_t kHeaderInQueue = 0x4;   // held by the device

// One buffer handed between a port and its device.
struct MidiHeader {
  std::unique_ptr<std::uint8_t[]> data;
  std::uint32_t bufferLength = 0;
  // Written by the device before it sets kHeaderDone, read by the port after it saw the flag.
  std::uint32_t bytesRecorded = 0;
  // The output port's busy mark: set by the sender, cleared by the completion notification.
  std::atomic<std::uint32_t> user{0};
  // Release on setting kHeaderDone, acquire on reading it, so bytesRecorded is seen complete.
  std::atomic<std::uint32_t> flags{0};

  void Clear() {
    data.reset();
    bufferLength = 0;
    bytesRecorded = 0;
    user.store(0, std::memory_order_relaxed);
    flags.store(0, std::memory_order_relaxed);
  }
};

// The header-state rules every backend shares: prepare before queueing, no unprepare while the
// device holds the header.
[[nodiscard]] MidiResult PrepareHeader(MidiHeader& header);
[[nodiscard]] MidiResult UnprepareHeader(MidiHeader& header);
// The device lets go of |header|: filled or sent, it goes back to the port.
void MarkHeaderDone(MidiHeader& header);

// Called on a backend thread when an input buffer comes back (filled, or returned by Reset).
class InputNotifications {
 public:
  virtual ~InputNotifications() = default;
  virtual void OnLongData(MidiHeader& header) = 0;
  // The device went away (the kernel said so): nothing more will come. After the buffers that
  // came back before it.
  virtual void OnDeviceGone() {}
};

// Called on a backend thread once the device is done with a long message: sent (for a cable,
// once its last byte has had its time on the wire), or abandoned by Reset, Close or a lost
// connection. Its buffer may then be reused.
class OutputNotifications {
 public:
  virtual ~OutputNotifications() = default;
  virtual void OnDone(MidiHeader& header) = 0;
};

class MidiInputDevice {
 public:
  virtual ~MidiInputDevice() = default;
  [[nodiscard]] virtual MidiResult Prepare(MidiHeader& header) { return PrepareHeader(header); }
  [[nodiscard]] virtual MidiResult Unprepare(MidiHeader& header) { return UnprepareHeader(header); }
  [[nodiscard]] virtual MidiResult AddBuffer(MidiHeader& header) = 0;
  [[nodiscard]] virtual MidiResult Start() = 0;
  [[nodiscard]] virtual MidiResult Stop() = 0;
  // Hands every queued buffer back at once, marked done.
  [[nodiscard]] virtual MidiResult Reset() = 0;
  // Once Close has returned, whatever its result, the device holds no header and sends no
  // notification.
  [[nodiscard]] virtual MidiResult Close() = 0;
};

class MidiOutputDevice {
 public:
  virtual ~MidiOutputDevice() = default;
  // |packed| holds the status byte in its lowest byte, then the data bytes.
  [[nodiscard]] virtual MidiResult ShortMessage(std::uint32_t packed) = 0;
  [[nodiscard]] virtual MidiResult Prepare(MidiHeader& header) { return PrepareHeader(header); }
  [[nodiscard]] virtual MidiResult Unprepare(MidiHeader& header) { return UnprepareHeader(header); }
  [[nodiscard]] virtual MidiResult LongMessage(MidiHeader& header) = 0;
  // Abandons every long message not yet sent; each gets its completion.
  [[nodiscard]] virtual MidiResult Reset() = 0;
  // Gives what is queued a short while to go out (the last message before a close is often
  // the one that ends a session), then abandons the rest. Once Close has returned the device
  // holds no header and sends no notification.
  [[nodiscard]] virtual MidiResult Close() = 0;
};

class MidiDeviceLayer {
 public:
  virtual ~MidiDeviceLayer() = default;
  // Counted afresh at every call: devices come and go.
  virtual std::uint32_t DeviceCount(PortKind kind) = 0;
  [[nodiscard]] virtual MidiResult ProductName(PortKind kind, std::uint32_t id,
                                               std::string& name) = 0;
  [[nodiscard]] virtual MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                                             std::unique_ptr<MidiInputDevice>& device) = 0;
  [[nodiscard]] virtual MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                              std::unique_ptr<MidiOutputDevice>& device) = 0;
  [[nodiscard]] virtual MidiResult ErrorText(PortKind kind, MidiResult code, std::string& text);
};

}  // namespace vantrel::portlink
