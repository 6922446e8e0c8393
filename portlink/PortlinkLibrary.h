#pragma once
// The library's state from load to unload: the device layer, the two ports with their default
// devices, and the language of the setup dialog. The exported entry points forward to one
// instance of it; tests build their own over a fake device layer.

#include <memory>
#include <string_view>

#include "portlink/MidiInPort.h"
#include "portlink/MidiOutPort.h"
#include "portlink/Portlink.h"

namespace vantrel::portlink {

class PortlinkLibrary {
 public:
  // |startInputThread| false leaves delivery to CMidiInPort::DeliverReturnedBuffers; true gives
  // the input port a thread of its own while it is open.
  explicit PortlinkLibrary(std::unique_ptr<MidiDeviceLayer> devices, bool startInputThread = true);
  ~PortlinkLibrary();
  PortlinkLibrary(const PortlinkLibrary&) = delete;
  PortlinkLibrary& operator=(const PortlinkLibrary&) = delete;

  // Kind 1 is the input port, every other kind the output port.
  CMidiPort& Port(std::int32_t kind);
  CMidiInPort& Input() { return input_; }
  CMidiOutPort& Output() { return output_; }
  bool Japanese() const { return japanese_; }

  [[nodiscard]] std::uint32_t GetErrorText(std::int32_t kind, PortlinkString* text);
  [[nodiscard]] std::int32_t GetSysCurInstrument(PortlinkString* name);
  // Shows the setup dialog and, when it is confirmed, sets both ports' devices. Returns 1.
  std::int32_t SelectDevice(const char* title, const char* inputLabel, const char* outputLabel);

 private:
  std::unique_ptr<MidiDeviceLayer> devices_;
  CMidiInPort input_;
  CMidiOutPort output_;
  bool japanese_;
};

// Writes |text| into the caller's string, cut at a character boundary to fit; false when the
// string has no room at all.
[[nodiscard]] bool AssignText(PortlinkString* target, std::string_view text);

// The system's devices first, then the virtual ones.
[[nodiscard]] std::unique_ptr<MidiDeviceLayer> MakeSystemDeviceLayer();

}  // namespace vantrel::portlink
