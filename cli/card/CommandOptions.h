#pragma once
// The options of vantrel-cli's commands, read one way for all of them. A command names the
// options its family reads and those it takes itself; the reading follows the rules the tool
// has always had:
//  - "--name=value" is the same as "--name value";
//  - in a command with operands, options may stand anywhere among them until "--", and an
//    option the family does not read is refused only once its value has been read (so a
//    missing value is what is said first);
//  - in a command without operands (selftest) every argument must be one of its options.
// Pure: no device, no stream; the caller prints the refusal as "vantrel-cli COMMAND: TEXT".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

enum class Option : std::uint16_t {
  kIn = 1 << 0,          // --in N
  kOut = 1 << 1,         // --out N
  kPort = 1 << 2,        // --port NAME
  kInterval = 1 << 3,    // --interval MS
  kBytes = 1 << 4,       // --bytes N
  kIdle = 1 << 5,        // --idle SECONDS
  kYes = 1 << 6,         // --yes
  kNoClobber = 1 << 7,   // --no-clobber
  kVerify = 1 << 8,      // --verify
  kRecursive = 1 << 9,   // -R
};

// A set of options, as bits.
class OptionSet {
 public:
  constexpr OptionSet() = default;
  constexpr OptionSet(Option option) : bits_(static_cast<std::uint16_t>(option)) {}  // NOLINT: one is a set
  constexpr OptionSet operator|(OptionSet other) const { return OptionSet(static_cast<std::uint16_t>(bits_ | other.bits_)); }
  [[nodiscard]] constexpr bool Has(Option option) const { return (bits_ & static_cast<std::uint16_t>(option)) != 0; }

 private:
  constexpr explicit OptionSet(std::uint16_t bits) : bits_(bits) {}
  std::uint16_t bits_ = 0;
};

constexpr OptionSet operator|(Option a, Option b) { return OptionSet(a) | b; }

// The devices, the pacing and the overwrite answer: the options of every card command.
inline constexpr OptionSet kPortOptions = Option::kIn | Option::kOut | Option::kPort;
inline constexpr OptionSet kCardOptions =
    kPortOptions | Option::kInterval | Option::kBytes | Option::kYes | Option::kNoClobber;

// What a command may take.
struct OptionRules {
  OptionSet taken;
  // Options of the command's family that it does not take: refused with the reason, where
  // any other option would be unknown.
  OptionSet refused;
  // False when every argument must be an option.
  bool operands = true;
};

struct CommandOptions {
  std::optional<std::uint32_t> in;
  std::optional<std::uint32_t> out;
  std::optional<std::string> port;
  std::optional<std::uint32_t> interval;
  std::optional<std::uint32_t> bytes;
  std::optional<std::uint32_t> idleMs;
  bool yes = false;
  bool noClobber = false;
  bool verify = false;
  bool recursive = false;
  std::vector<std::string> operands;
};

// The options read, or why the arguments were refused.
struct ParsedOptions {
  std::optional<CommandOptions> options;
  std::string refusal;  // when there are no options: "--in needs a value"
};

// Reads `arguments` (those after the command's name) by `rules`.
[[nodiscard]] ParsedOptions ParseCommandOptions(std::span<const std::string_view> arguments, const OptionRules& rules);

// Whether `argument` is an option of `family` that takes a value as the next argument.
[[nodiscard]] bool TakesValue(std::string_view argument, OptionSet family);

// The longest --idle, so the wait it asks for cannot overflow the clock's milliseconds.
inline constexpr std::uint32_t kLongestIdleMs = 24u * 60 * 60 * 1000;

}  // namespace vantrel::cli
