#pragma once
// vantrel-cli selftest: checks a MIDI interface before it is trusted with a card. With a MIDI
// cable from the interface's MIDI OUT to its own MIDI IN, it sends SysEx messages of 1 to 600
// data bytes one at a time, then a stream of 251-byte blocks as a transfer sends them, and
// reports for each whether it came back intact, the round-trip time, and the stream's sustained
// rate against a MIDI cable's 3125 bytes a second, ending with a plain verdict.
//
// Threads: runs on the calling thread; the port library's input thread hands the bytes that
// come back to it through a static pointer, as the transaction engine does.

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/card/DeviceList.h"
#include "protocol/PortBinding.h"
#include "shell/Settings.h"

namespace vantrel::cli {

inline constexpr std::string_view kSelfTestArguments = "[--in N] [--out N] [--port NAME]";
inline constexpr std::string_view kSelfTestSummary =
    "Check a MIDI interface: with a cable from its MIDI OUT to its MIDI IN, send SysEx and see that "
    "it comes back intact at the full cable rate.";

struct SelfTestIo {
  PortLibrary& port;
  std::ostream& out;
  std::ostream& err;
  // The per-user store as read at start (the stored devices).
  AppSettings settings;
  // The port library's devices, for --port, the device check and the title; nullopt (or no
  // function) when they cannot be read.
  std::function<std::optional<MidiDevices>()> listDevices;
  // Blocks in the stream (251 bytes each); 40 take about 3.2 s on a cable.
  std::size_t streamBlocks = 40;
};

// Runs the self-test; 0 when everything came back intact, 1 otherwise (the reason was printed),
// 2 for wrong arguments.
[[nodiscard]] int RunSelfTest(std::span<const std::string_view> arguments, SelfTestIo& io);

}  // namespace vantrel::cli
