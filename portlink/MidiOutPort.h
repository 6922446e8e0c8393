#pragma once
// The output port: short messages go straight to the device; everything else is copied into
// one of sixteen slots and queued as a long message, so the caller's buffer is free at once. A
// slot is busy from its queueing until the device's completion; with all sixteen busy a send
// fails at once and the caller retries.
//
// Threads: Open, Close and the sends come from the program's calling thread; OnDone from the
// device's writer thread. The only field both touch is a slot's busy mark (MidiHeader::user).

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>

#include "portlink/MidiPort.h"

namespace vantrel::portlink {

class CMidiOutPort : public CMidiPort, private OutputNotifications {
 public:
  static constexpr std::size_t kSlotCount = 16;

  explicit CMidiOutPort(MidiDeviceLayer& devices) : CMidiPort(kPortKindOutput, devices) {}
  ~CMidiOutPort() override;

  [[nodiscard]] bool Open(std::int32_t deviceId);
  [[nodiscard]] bool Close();
  // 1 to 3 bytes starting below F0 go out as a short message, anything else as a long one.
  [[nodiscard]] bool Write(std::span<const std::uint8_t> bytes) { return Send(bytes, true); }
  // Always a long message.
  [[nodiscard]] bool Dump(std::span<const std::uint8_t> bytes) { return Send(bytes, false); }
  bool IsOpen() const { return device_ != nullptr; }

  // Waits until a slot is free or |timeout| has passed; true when one is free.
  [[nodiscard]] bool WaitForFreeSlot(std::chrono::milliseconds timeout);

 private:
  void OnDone(MidiHeader& header) override;
  bool Send(std::span<const std::uint8_t> bytes, bool shortAllowed);
  MidiHeader* TakeSlot(std::span<const std::uint8_t> bytes);
  bool AnySlotFree() const;

  std::unique_ptr<MidiOutputDevice> device_;
  std::array<MidiHeader, kSlotCount> slots_;

  // Lets WaitForFreeSlot sleep until a completion instead of looking again and again.
  std::mutex slotFreedMutex_;
  std::condition_variable slotFreed_;
};

}  // namespace vantrel::portlink
