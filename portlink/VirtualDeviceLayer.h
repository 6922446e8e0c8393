#pragma once
// Virtual MIDI devices: Unix sockets named <product name>.midi in the virtual device folder,
// provided by another program on this computer. Each is listed once as an input and once as
// an output device, in byte order of the file names, read afresh at each count.
//
// Threads: called from the ports' threads; `mutex_` guards the table of open connections,
// which lets the input and output port of this process share one connection per device.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

class VirtualConnection;

class VirtualDeviceLayer : public MidiDeviceLayer {
 public:
  std::uint32_t DeviceCount(PortKind kind) override;
  [[nodiscard]] MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override;
  [[nodiscard]] MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                                     std::unique_ptr<MidiInputDevice>& device) override;
  [[nodiscard]] MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                      std::unique_ptr<MidiOutputDevice>& device) override;

  // The socket files of the devices, in device order.
  static std::vector<std::string> DeviceFiles(const std::string& directory);

 private:
  [[nodiscard]] MidiResult Connect(std::uint32_t id,
                                   std::shared_ptr<VirtualConnection>& connection);

  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<VirtualConnection>> connections_;
};

}  // namespace vantrel::portlink
