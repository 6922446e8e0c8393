#include "cli/card/DeviceCheck.h"

namespace vantrel::cli {

namespace {

// "there is no MIDI input device 3 (--in 3); the input devices are 0 to 1".
std::string Missing(std::string_view kind, const ChosenDevice& chosen, std::size_t count) {
  std::string text = "vantrel-cli: there is no MIDI " + std::string(kind) + " device " +
                     std::to_string(chosen.number) + " (" + chosen.origin + "); ";
  if (count == 0) return text + "this computer has no MIDI " + std::string(kind) + " device\n";
  if (count == 1) return text + "the only " + std::string(kind) + " device is 0\n";
  return text + "the " + std::string(kind) + " devices are 0 to " + std::to_string(count - 1) + "\n";
}

}  // namespace

std::optional<std::string> MissingDeviceText(const ChosenDevice& input, const ChosenDevice& output,
                                             const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs) {
  std::string text;
  if (input.number >= inputs.size()) text += Missing("input", input, inputs.size());
  if (output.number >= outputs.size()) text += Missing("output", output, outputs.size());
  if (text.empty()) return std::nullopt;
  if (inputs.empty() && outputs.empty()) {
    text += "Connect the instrument's MIDI interface (or start a virtual MIDI device), then run "
            "`vantrel-cli devices` to see its numbers.\n";
  } else {
    text += "Run `vantrel-cli devices` to see the devices, then choose them with --in N and --out N, or "
            "--port NAME.\n";
  }
  return text;
}

}  // namespace vantrel::cli
