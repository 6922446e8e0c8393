/*
 * Forwards each call to the layer that holds the device, after turning the joined id into that
 * layer's own id.
 */
#include "portlink/CombinedDeviceLayer.h"

namespace vantrel::portlink {

std::uint32_t CombinedDeviceLayer::DeviceCount(PortKind kind) {
  std::uint32_t count = 0;
  for (const auto& layer : layers_) {
    count += layer->DeviceCount(kind);
  }
  return count;
}

// Subtracts each layer's count until the id falls inside one: with layers of 3 and 2 devices, id 4
// skips the first (4 - 3 = 1) and lands on the second as its device 1, while id 5 runs past both
// and gives null. Every call asks each layer again.
MidiDeviceLayer* CombinedDeviceLayer::Find(PortKind kind, std::uint32_t& id) {
  for (const auto& layer : layers_) {
    const std::uint32_t count = layer->DeviceCount(kind);
    if (id < count) {
      return layer.get();
    }
    id -= count;
  }
  return nullptr;
}

MidiResult CombinedDeviceLayer::ProductName(PortKind kind, std::uint32_t id, std::string& name) {
  MidiDeviceLayer* layer = Find(kind, id);
  return layer != nullptr ? layer->ProductName(kind, id, name) : kMidiBadDeviceId;
}

MidiResult CombinedDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                          std::unique_ptr<MidiInputDevice>& device) {
  MidiDeviceLayer* layer = Find(PortKind::Input, id);
  return layer != nullptr ? layer->OpenInput(id, receiver, device) : kMidiBadDeviceId;
}

MidiResult CombinedDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                           std::unique_ptr<MidiOutputDevice>& device) {
  MidiDeviceLayer* layer = Find(PortKind::Output, id);
  return layer != nullptr ? layer->OpenOutput(id, receiver, device) : kMidiBadDeviceId;
}

}  // namespace vantrel::portlink
