#pragma once
// The system's MIDI devices on Windows, through the multimedia system's MIDI calls (winmm). The
// layer's result codes are that system's own, so they pass through unchanged.
//
// Threads: the layer and the devices are called from the ports' threads; the system calls each
// open device's callback on a thread of its own, which only marks a header done and hands it
// to the port (the system allows no other MIDI call there).

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

class WinmmDeviceLayer : public MidiDeviceLayer {
 public:
  std::uint32_t DeviceCount(PortKind kind) override;
  [[nodiscard]] MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override;
  [[nodiscard]] MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                                     std::unique_ptr<MidiInputDevice>& device) override;
  [[nodiscard]] MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                      std::unique_ptr<MidiOutputDevice>& device) override;
};

}  // namespace vantrel::portlink
