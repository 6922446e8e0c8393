#pragma once
// The MIDI devices as the port library numbers them, for the tool's `devices` command, its
// --port option and the check of the numbers it is about to open. The tool never lists the
// system's devices itself: the list comes from the loaded library (see cli/ports), so that a
// number shown is the number the library opens.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/PortBinding.h"

namespace vantrel::cli {

struct MidiDevices {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

// Reads the devices of the bound library; nullopt when its list could not be read.
using DeviceReader = std::function<std::optional<MidiDevices>(PortLibrary&)>;

// The number of the first device whose product name is `name`, or nullopt.
[[nodiscard]] std::optional<int> FindDevice(const std::vector<std::string>& devices, std::string_view name);

// Said when the library's list could not be read.
inline constexpr std::string_view kDevicesUnreadable =
    "vantrel-cli: the port library did not show its list of MIDI devices\n";

}  // namespace vantrel::cli
