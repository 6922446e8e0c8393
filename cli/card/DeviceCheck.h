#pragma once
// The device numbers a command is about to open, checked against the devices there are. The
// port library cannot tell a missing device from a busy one when an open fails (both end in
// "device in use"), and it keeps its previous device when given a number past the end of its
// list, so a stored number that no longer exists is caught here, before any port is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/card/CommandOptions.h"
#include "cli/card/DeviceList.h"
#include "shell/Settings.h"

namespace vantrel::cli {

// One port's chosen device and where the number came from, for the message.
struct ChosenDevice {
  std::uint32_t number = 0;
  // "--in 3", or the settings key the number was read from ("InID").
  std::string origin;
};

// The text to print when either device does not exist, naming each missing one and pointing
// to `vantrel-cli devices`; nullopt when both exist.
[[nodiscard]] std::optional<std::string> MissingDeviceText(const ChosenDevice& input, const ChosenDevice& output,
                                                           const std::vector<std::string>& inputs,
                                                           const std::vector<std::string>& outputs);

struct DevicePair {
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  friend bool operator==(const DevicePair&, const DevicePair&) = default;
};

// The devices both ports are to open: those of --port, else --in and --out, else the stored
// ones; or the text to print when there are no such devices.
[[nodiscard]] std::variant<DevicePair, std::string> ChooseDevices(const CommandOptions& options,
                                                                 const AppSettings& settings,
                                                                 const MidiDevices& devices);

// The same for one port (`input`, else the output), for a command that opens only that one:
// the other port's device need not exist.
[[nodiscard]] std::variant<std::uint32_t, std::string> ChooseDevice(const CommandOptions& options,
                                                                    const AppSettings& settings,
                                                                    const MidiDevices& devices, bool input);

}  // namespace vantrel::cli
