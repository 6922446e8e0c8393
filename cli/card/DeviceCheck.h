#pragma once
// The device numbers a command is about to open, checked against the devices there are. The
// port library cannot tell a missing device from a busy one when an open fails (both end in
// "device in use"), and it keeps its previous device when given a number past the end of its
// list, so a stored number that no longer exists is caught here, before any port is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

// One port's chosen device and where the number came from, for the message.
struct ChosenDevice {
  std::uint32_t number = 0;
  // "--in 3", or the settings key the number was read from ("InID").
  std::string origin;
};

// The text to print when either device does not exist, naming each missing one and pointing
// to `vantrel-cli devices`; nullopt when both exist.
std::optional<std::string> MissingDeviceText(const ChosenDevice& input, const ChosenDevice& output,
                                             const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs);

}  // namespace vantrel::cli
