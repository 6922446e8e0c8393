/*
 * Checks the device numbers a command is about to open against the port library's lists, and
 * builds the text to print when one does not exist. ChooseDevices (both ports) and ChooseDevice
 * (one port) take a number from --port, else --in or --out, else the stored InID or OutID. They
 * pair it with where it came from (Origin) and hand it to MissingDeviceText, which checks each
 * port and adds one Missing line per absent device. The caller gets back either the number or
 * numbers, or the finished text.
 */
#include "cli/card/DeviceCheck.h"

#include "card/CardOperations.h"

namespace vantrel::cli {

namespace {

// "there is no MIDI input device 3 (--in 3); the input devices are 0 to 1".
std::string Missing(std::string_view kind, const ChosenDevice& chosen, std::size_t count) {
  // With count 2 and --in 3 this reads "there is no MIDI input device 3 (--in 3); the input
  // devices are 0 to 1"; the zero and one-device cases keep "0 to -1" and "0 to 0" from being
  // printed.
  std::string text = "vantrel-cli: there is no MIDI " + std::string(kind) + " device " +
                     std::to_string(chosen.number) + " (" + chosen.origin + "); ";
  if (count == 0) return text + "this computer has no MIDI " + std::string(kind) + " device\n";
  if (count == 1) return text + "the only " + std::string(kind) + " device is 0\n";
  return text + "the " + std::string(kind) + " devices are 0 to " + std::to_string(count - 1) + "\n";
}

// Where a port's number came from, for the message when it names no device.
std::string Origin(const CommandOptions& options, bool input) {
  // --port is checked first, so it is named even when --in or --out was also given, matching
  // ChooseDevice and ChooseDevices, where --port overrides the number.
  const std::optional<std::uint32_t> given = input ? options.in : options.out;
  if (options.port) return "--port";
  if (given) return (input ? "--in " : "--out ") + std::to_string(*given);
  return input ? "the stored InID" : "the stored OutID";
}

}  // namespace

std::optional<std::string> MissingDeviceText(const ChosenDevice& input, const ChosenDevice& output,
                                             const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs) {
  std::string text;
  // Both ports are checked, so when both numbers are past their lists the two lines are joined
  // into one text.
  if (input.number >= inputs.size()) text += Missing("input", input, inputs.size());
  if (output.number >= outputs.size()) text += Missing("output", output, outputs.size());
  if (text.empty()) return std::nullopt;
  // The closing hint depends on whether any device exists at all: with none, choosing other
  // numbers cannot help, so it asks for an interface instead.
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

namespace vantrel::cli {

std::variant<DevicePair, std::string> ChooseDevices(const CommandOptions& options, const AppSettings& settings,
                                                   const MidiDevices& devices) {
  DevicePair chosen{options.in.value_or(static_cast<std::uint32_t>(settings.inId)),
                    options.out.value_or(static_cast<std::uint32_t>(settings.outId))};
  // A --port name must be found among both the inputs and the outputs. Its numbers replace --in,
  // --out and the stored ones.
  if (options.port) {
    const auto input = FindDevice(devices.inputs, *options.port);
    const auto output = FindDevice(devices.outputs, *options.port);
    if (!input || !output) {
      return "vantrel-cli: no MIDI input and output device named \"" + ShownName(*options.port) + "\"\n";
    }
    // FindDevice returns a position in the list, so it is never negative and the cast keeps its
    // value.
    chosen = {static_cast<std::uint32_t>(*input), static_cast<std::uint32_t>(*output)};
  }
  // A device that does not exist would otherwise be reported as one in use.
  if (auto missing = MissingDeviceText({chosen.in, Origin(options, true)}, {chosen.out, Origin(options, false)},
                                       devices.inputs, devices.outputs)) {
    return std::move(*missing);
  }
  return chosen;
}

std::variant<std::uint32_t, std::string> ChooseDevice(const CommandOptions& options, const AppSettings& settings,
                                                     const MidiDevices& devices, bool input) {
  const std::vector<std::string>& listed = input ? devices.inputs : devices.outputs;
  std::uint32_t number = static_cast<std::uint32_t>(input ? settings.inId : settings.outId);
  if (const std::optional<std::uint32_t> given = input ? options.in : options.out) number = *given;
  if (options.port) {
    const auto found = FindDevice(listed, *options.port);
    if (!found) {
      return std::string("vantrel-cli: no MIDI ") + (input ? "input" : "output") + " device named \"" +
             ShownName(*options.port) + "\"\n";
    }
    number = static_cast<std::uint32_t>(*found);
  }
  // Only this port's device has to exist: the other one stands in as found.
  const ChosenDevice chosen{number, Origin(options, input)};
  // The unused port gets number 0 checked against the one-entry list `one`. Since 0 < 1 it always
  // counts as present, so only the chosen port can be reported missing.
  const ChosenDevice unused{0, ""};
  const std::vector<std::string> one{""};
  if (auto missing = input ? MissingDeviceText(chosen, unused, listed, one) : MissingDeviceText(unused, chosen, one, listed)) {
    return std::move(*missing);
  }
  return number;
}

}  // namespace vantrel::cli
