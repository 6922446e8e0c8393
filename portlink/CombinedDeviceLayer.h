#pragma once
// Several device layers listed as one: the devices of the first layer come first, then those
// of the next, and so on. A device id is a position in that joined list, found afresh at each
// call because a layer's devices may come and go.

#include <memory>
#include <vector>

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

class CombinedDeviceLayer : public MidiDeviceLayer {
 public:
  explicit CombinedDeviceLayer(std::vector<std::unique_ptr<MidiDeviceLayer>> layers)
      : layers_(std::move(layers)) {}

  std::uint32_t DeviceCount(PortKind kind) override;
  [[nodiscard]] MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override;
  [[nodiscard]] MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                                     std::unique_ptr<MidiInputDevice>& device) override;
  [[nodiscard]] MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                      std::unique_ptr<MidiOutputDevice>& device) override;

 private:
  // The layer that holds device |id| and the id within it; null when |id| is out of range.
  MidiDeviceLayer* Find(PortKind kind, std::uint32_t& id);

  std::vector<std::unique_ptr<MidiDeviceLayer>> layers_;
};

}  // namespace vantrel::portlink
