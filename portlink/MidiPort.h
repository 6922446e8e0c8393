#pragma once
// The state both MIDI ports share: which device they open next and the result of the last
// device call, with the library's 1/0 result convention.
//
// Threads: the program calls a port from one thread at a time; these fields are only touched
// from that calling thread.

#include <cstdint>
#include <string>

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

inline constexpr std::int32_t kPortKindInput = 1;
inline constexpr std::int32_t kPortKindOutput = 0;

class CMidiPort {
 public:
  CMidiPort(std::int32_t kind, MidiDeviceLayer& devices) : kind_(kind), devices_(devices) {}
  virtual ~CMidiPort() = default;
  CMidiPort(const CMidiPort&) = delete;
  CMidiPort& operator=(const CMidiPort&) = delete;

  // Takes |id| when it names an existing device of the port's kind; returns the id held
  // before either way. An open port keeps its device until it is opened again.
  virtual std::uint32_t SetDeviceID(std::uint32_t id);
  virtual std::uint32_t GetDeviceID() const { return deviceId_; }
  [[nodiscard]] virtual MidiResult GetErrorText(std::string& text) const;
  virtual MidiResult GetLastResult() const { return lastResult_; }
  // An operation that ended by an exception leaves its result here, where the program looks
  // for the reason of a 0.
  void KeepFailure(MidiResult result) { lastResult_ = result; }

 protected:
  PortKind Kind() const { return kind_ == kPortKindInput ? PortKind::Input : PortKind::Output; }
  MidiDeviceLayer& Devices() { return devices_; }

  // Starts an operation: nothing has failed yet.
  void BeginOperation() { lastResult_ = kMidiNoError; }
  // Keeps the result of one device call; true when it succeeded.
  bool Record(MidiResult result) {
    lastResult_ = result;
    return result == kMidiNoError;
  }
  bool Succeeded() const { return lastResult_ == kMidiNoError; }
  // A device id argument of -1 keeps the current device.
  void TakeDeviceArgument(std::int32_t id) {
    if (id != -1) {
      deviceId_ = static_cast<std::uint32_t>(id);
    }
  }

 private:
  std::int32_t kind_;
  std::uint32_t deviceId_ = 0;
  MidiResult lastResult_ = kMidiNoError;
  MidiDeviceLayer& devices_;
};

}  // namespace vantrel::portlink
