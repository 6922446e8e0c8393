#pragma once
// The command line of vantrel-instrument.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Faults.h"
#include "emulator/HostCardFolder.h"

namespace vantrel::emulator {

inline constexpr const char* kDefaultInstrumentName = "Vantrel Instrument";

struct InstrumentOptions {
  std::string card;
  std::string name = kDefaultInstrumentName;
  int device = 0;
  std::uint64_t capacity = kDefaultCardCapacity;
  bool writeProtect = false;
  unsigned baud = 0;
  std::string log;
  // A raw MIDI device file (a virtual raw MIDI card's /dev/snd/midiC0D0, whose other end is a
  // sequencer port) to serve on instead of a virtual device; empty for a virtual device.
  std::string rawMidi;
  std::vector<FaultRule> faults;
  bool listPaths = false;
  bool help = false;
};

// The arguments after the program name. nullopt and a one-line explanation for a bad option.
[[nodiscard]] std::optional<InstrumentOptions> ParseInstrumentOptions(std::span<const std::string_view> args,
                                                        std::string& error);

std::string InstrumentUsage();

}  // namespace vantrel::emulator
