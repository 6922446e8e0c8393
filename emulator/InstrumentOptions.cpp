/*
 * Turns the argument list of vantrel-instrument into an InstrumentOptions record. At the first bad
 * argument it returns nullopt and sets a one-line error instead. A long option takes its value
 * after '=' or from the next argument, and flags refuse an '=' value. Numbers must be the whole
 * text (ParseWhole), and a capacity may end in a unit suffix (ParseCapacity). A card folder is
 * required unless help was asked for, and InstrumentUsage returns the matching help text.
 */
#include "emulator/InstrumentOptions.h"

#include <charconv>

#include "portlink/VirtualDeviceDirectory.h"
#include "protocol/Messages.h"

namespace vantrel::emulator {
namespace {

// Bounds for --baud. The field's default of 0 lies below this range, so only leaving the option
// out keeps it.
constexpr unsigned kMinBaud = 300;
constexpr unsigned kMaxBaud = 10'000'000;

// Accepts only text that from_chars consumes completely. "12" gives 12, while "", "12x", " 12",
// "+12" or a value out of the type's range give nullopt.
template <typename Number>
std::optional<Number> ParseWhole(std::string_view text) {
  Number value{};
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Bytes, with an optional K, M or G (powers of 1024).
std::optional<std::uint64_t> ParseCapacity(std::string_view text) {
  // Example: "8M" sets unit to 1<<20, drops the suffix, parses 8 and returns 8388608, while "8"
  // keeps unit 1. A lone "K" leaves an empty count, which ParseWhole refuses.
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K': case 'k': unit = 1ull << 10; break;
      case 'M': case 'm': unit = 1ull << 20; break;
      case 'G': case 'g': unit = 1ull << 30; break;
      default: break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  const std::optional<std::uint64_t> count = ParseWhole<std::uint64_t>(text);
  // Refuses a count whose product with the unit would pass 64 bits. For example, 17179869184G
  // (2^34 G) fails here instead of wrapping.
  if (!count || *count > UINT64_MAX / unit) return std::nullopt;
  return *count * unit;
}

// The checks keep the name a single path component within the product-name limit: not empty, not
// "." or "..", and free of '/' and NUL.
bool IsUsableName(std::string_view name) {
  return !name.empty() && name.size() <= virtualmidi::kMaxProductNameBytes && name != "." &&
         name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<InstrumentOptions> ParseInstrumentOptions(std::span<const std::string_view> args,
                                                        std::string& error) {
  InstrumentOptions options;
  bool haveCard = false;
  // Parsing stops at the first bad argument. A repeated option overwrites its earlier value,
  // except --fault, whose rules accumulate.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    std::optional<std::string_view> inlineValue;
    // Only a "--" option is split, at its first '='. "--device=3" gives option "--device" and
    // value "3", and "--card=a=b" keeps "a=b" as the value. A short "-h=x" stays whole and is
    // reported as unknown.
    if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string_view::npos) {
      inlineValue = option.substr(equals + 1);
      option = option.substr(0, equals);
    }
    // Sets the flag, or fails with an error for a form like "--help=yes".
    const auto flag = [&](bool& field) {
      if (inlineValue) {
        error = std::string(option) + " takes no value";
        return false;
      }
      field = true;
      return true;
    };
    // The option's value: after '=' or the next argument.
    const auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      // Consumes the next argument by advancing i, so the loop skips it. In "--log --help",
      // "--help" becomes the log file.
      if (i + 1 < args.size()) return args[++i];
      error = std::string(option) + " needs a value";
      return std::nullopt;
    };
    // The error reads like "--device 16: expected a device number from 0 to 15".
    const auto bad = [&](std::string_view text, const char* expected) {
      error = std::string(option) + " " + std::string(text) + ": " + expected;
      return std::nullopt;
    };

    if (option == "--help" || option == "-h") {
      if (!flag(options.help)) return std::nullopt;
    } else if (option == "--write-protect") {
      if (!flag(options.writeProtect)) return std::nullopt;
    } else if (option == "--list-paths") {
      if (!flag(options.listPaths)) return std::nullopt;
    } else if (option == "--card" || option == "--name" || option == "--device" ||
               option == "--capacity" || option == "--baud" || option == "--log" ||
               option == "--raw-midi" || option == "--fault") {
      const std::optional<std::string_view> text = value();
      if (!text) return std::nullopt;
      if (option == "--card") {
        if (text->empty()) return bad(*text, "expected a folder");
        options.card = *text;
        haveCard = true;
      } else if (option == "--name") {
        if (!IsUsableName(*text)) return bad(*text, "expected 1 to 31 bytes without '/'");
        options.name = *text;
      } else if (option == "--device") {
        const auto device = ParseWhole<int>(*text);
        // "-1" parses as an int and is rejected by this range check.
        if (!device || *device < 0 || *device >= protocol::kDeviceCount) {
          return bad(*text, "expected a device number from 0 to 15");
        }
        options.device = *device;
      } else if (option == "--capacity") {
        const auto capacity = ParseCapacity(*text);
        if (!capacity) return bad(*text, "expected a number of bytes (a K, M or G suffix may follow)");
        options.capacity = *capacity;
      } else if (option == "--baud") {
        const auto baud = ParseWhole<unsigned>(*text);
        if (!baud || *baud < kMinBaud || *baud > kMaxBaud) {
          return bad(*text, "expected a baud rate such as 31250");
        }
        options.baud = *baud;
      } else if (option == "--log") {
        if (text->empty()) return bad(*text, "expected a file");
        options.log = *text;
      } else if (option == "--raw-midi") {
        if (text->empty()) return bad(*text, "expected a raw MIDI device file");
        options.rawMidi = *text;
      } else {
        // ParseFaultRule writes its own explanation into error.
        std::optional<FaultRule> rule = ParseFaultRule(*text, error);
        if (!rule) return std::nullopt;
        options.faults.push_back(std::move(*rule));
      }
    } else {
      // The whole argument is quoted, including any "=value" part.
      error = "unknown option \"" + std::string(args[i]) + "\"";
      return std::nullopt;
    }
  }
  // --help alone is enough; every other invocation must name a card.
  if (!haveCard && !options.help) {
    error = "--card DIR is required";
    return std::nullopt;
  }
  return options;
}

std::string InstrumentUsage() {
  return R"(Usage: vantrel-instrument --card DIR [options]

Serves the folder DIR as the memory card of a stand-in instrument, on a virtual MIDI device,
until interrupted (Ctrl+C).

  --card DIR        the folder that holds the card's folders and files
  --name NAME       the device's name (default "Vantrel Instrument", at most 31 bytes)
  --device N        the instrument's device number, 0 to 15 (default 0)
  --capacity BYTES  the card's size, bounding its free space (default 8M; K, M, G allowed)
  --write-protect   refuse every change to the card
  --baud 31250      pace the bytes as a MIDI cable does (default: full speed)
  --log FILE        append one line per message each way to FILE
  --raw-midi FILE   serve on a raw MIDI device file (such as a virtual raw MIDI card's
                    /dev/snd/midiC0D0) instead of a virtual MIDI device
  --fault RULE      make a fault; may be given many times (see the README)
  --list-paths      list entries by their full card paths instead of bare names
  --help            show this text
  --version         show the version
)";
}

}  // namespace vantrel::emulator
