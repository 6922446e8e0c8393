/*
 * Picks the port's next device and turns its last result into text.
 */
#include "portlink/MidiPort.h"

namespace vantrel::portlink {

std::uint32_t CMidiPort::SetDeviceID(std::uint32_t id) {
  const std::uint32_t previous = deviceId_;
  // An out-of-range id is ignored.
  if (id < devices_.DeviceCount(Kind())) {
    deviceId_ = id;
  }
  return previous;
}

MidiResult CMidiPort::GetErrorText(std::string& text) const {
  return devices_.ErrorText(Kind(), lastResult_, text);
}

}  // namespace vantrel::portlink
