#pragma once
// The MIDI devices as the port library numbers them, for the tool's `devices` command and its
// --port option: the system's sequencer ports that can be read from (inputs) or written to
// (outputs), then the virtual devices of the device folder in byte order of their names. The
// port library offers no call that lists them, so the tool reads the same sources in the same
// order. Any thread; reads the system afresh on every call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

struct MidiDevices {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

MidiDevices ListMidiDevices();

// The number of the first device whose product name is `name`, or nullopt.
std::optional<int> FindDevice(const std::vector<std::string>& devices, std::string_view name);

}  // namespace vantrel::cli
