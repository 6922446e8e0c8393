/*
 * Builds the default device layer: the ALSA devices come first and the virtual devices after them,
 * joined into one combined layer.
 */
#include "portlink/AlsaDeviceLayer.h"
#include "portlink/CombinedDeviceLayer.h"
#include "portlink/PortlinkLibrary.h"
#include "portlink/VirtualDeviceLayer.h"

namespace vantrel::portlink {

std::unique_ptr<MidiDeviceLayer> MakeSystemDeviceLayer() {
  std::vector<std::unique_ptr<MidiDeviceLayer>> layers;
  layers.push_back(std::make_unique<AlsaDeviceLayer>());
  layers.push_back(std::make_unique<VirtualDeviceLayer>());
  return std::make_unique<CombinedDeviceLayer>(std::move(layers));
}

}  // namespace vantrel::portlink
