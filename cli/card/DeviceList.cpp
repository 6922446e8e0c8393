/*
 * Looks up a device's number by its name in a list as the library numbers it.
 */
#include "cli/card/DeviceList.h"

#include <algorithm>

namespace vantrel::cli {

std::optional<int> FindDevice(const std::vector<std::string>& devices, std::string_view name) {
  // An exact match, and the first one wins, so of two devices with the same name the lower number
  // is taken.
  const auto it = std::find(devices.begin(), devices.end(), name);
  if (it == devices.end()) return std::nullopt;
  return static_cast<int>(it - devices.begin());
}

}  // namespace vantrel::cli
