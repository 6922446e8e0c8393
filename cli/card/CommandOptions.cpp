/*
 * Turns a card command's arguments into CommandOptions. Each argument is looked up in a fixed
 * table of known options, each with a kind (number, text, seconds or flag), and checked against
 * the rules' refused and taken sets. A value comes either after '=' or from the next argument.
 * When the rules allow operands, arguments without a leading "--" and everything after "--" are
 * collected as operands; otherwise any unknown argument is refused. Conflicting options are
 * checked only once the whole list is read, so their order does not matter.
 */
#include "cli/card/CommandOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::cli {

namespace {

enum class Kind { kNumber, kText, kSeconds, kFlag };

struct KnownOption {
  std::string_view name;
  Option option;
  Kind kind;
  // Said when a command of the family does not take it.
  std::string_view refusal = {};
};

constexpr KnownOption kKnownOptions[] = {
    {"--in", Option::kIn, Kind::kNumber},
    {"--out", Option::kOut, Kind::kNumber},
    {"--port", Option::kPort, Kind::kText},
    {"--interval", Option::kInterval, Kind::kNumber},
    {"--bytes", Option::kBytes, Kind::kNumber},
    {"--idle", Option::kIdle, Kind::kSeconds},
    {"--yes", Option::kYes, Kind::kFlag},
    {"--no-clobber", Option::kNoClobber, Kind::kFlag},
    {"--verify", Option::kVerify, Kind::kFlag, "--verify is for put and restore only: they store files on the card"},
    {"-R", Option::kRecursive, Kind::kFlag},
};

const KnownOption* Find(std::string_view name) {
  const auto it = std::find_if(std::begin(kKnownOptions), std::end(kKnownOptions),
                               [&](const KnownOption& known) { return known.name == name; });
  return it == std::end(kKnownOptions) ? nullptr : &*it;
}

// The whole text must be unsigned decimal digits that fit 32 bits: "", "12x", "-1" and
// "4294967296" all give nullopt.
std::optional<std::uint32_t> Number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Seconds, whole or with a fraction ("0.5"), as milliseconds above zero.
std::optional<std::uint32_t> Seconds(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The !(seconds > 0) form also refuses NaN. A tiny positive value such as "0.0001" rounds to 0
  // ms and is then raised to 1, so a valid result is never zero; "0.5" gives 500.
  if (!(seconds > 0) || seconds * 1000 > kLongestIdleMs) return std::nullopt;
  return static_cast<std::uint32_t>(std::max(1.0, std::round(seconds * 1000)));
}

// Only reached for number and seconds options. Anything not listed, kIdle included, falls through
// to idleMs.
std::optional<std::uint32_t>* NumberOf(CommandOptions& options, Option option) {
  switch (option) {
    case Option::kIn:
      return &options.in;
    case Option::kOut:
      return &options.out;
    case Option::kInterval:
      return &options.interval;
    case Option::kBytes:
      return &options.bytes;
    default:
      return &options.idleMs;
  }
}

// Only reached for flag options, and every one not listed falls through to recursive.
bool& FlagOf(CommandOptions& options, Option option) {
  switch (option) {
    case Option::kYes:
      return options.yes;
    case Option::kNoClobber:
      return options.noClobber;
    case Option::kVerify:
      return options.verify;
    default:
      return options.recursive;
  }
}

}  // namespace

ParsedOptions ParseCommandOptions(std::span<const std::string_view> arguments, const OptionRules& rules) {
  CommandOptions options;
  auto fail = [](std::string refusal) { return ParsedOptions{std::nullopt, std::move(refusal)}; };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (rules.operands) {
      if (argument == "--") {
        for (++i; i < arguments.size(); ++i) options.operands.emplace_back(arguments[i]);
        break;
      }
      // -R has a single dash, so it must be caught here; otherwise it would become an operand by
      // the next test.
      if (argument == "-R" && rules.taken.Has(Option::kRecursive)) {
        options.recursive = true;
        continue;
      }
      if (!argument.starts_with("--")) {
        options.operands.emplace_back(argument);
        continue;
      }
    }
    std::optional<std::string_view> value;
    // Only double-dash arguments are split: "--in=2" becomes the name "--in" with the value "2".
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
    }
    const KnownOption* known = Find(argument);
    // Refused is checked before taken, so a refused option gets its own message rather than being
    // reported as unknown.
    if (known != nullptr && rules.refused.Has(known->option)) return fail(std::string(known->refusal));
    // An option the command does not take is treated like an unknown name. When operands are
    // allowed, it still consumes a value below and then fails on that value.
    if (known != nullptr && !rules.taken.Has(known->option)) known = nullptr;
    if (known == nullptr && !rules.operands) return fail("unknown argument " + std::string(argument));
    if (known != nullptr && known->kind == Kind::kFlag) {
      if (value) return fail(std::string(argument) + " takes no value");
      FlagOf(options, known->option) = true;
      continue;
    }
    if (!value) {
      // The next argument is taken as the value whatever it is: "--in --yes" reads "--yes" and
      // then fails as not a number.
      if (i + 1 >= arguments.size()) return fail(std::string(argument) + " needs a value");
      value = arguments[++i];
    }
    if (known != nullptr && known->kind == Kind::kText) {
      options.port = std::string(*value);
      continue;
    }
    if (known != nullptr && known->kind == Kind::kSeconds) {
      *NumberOf(options, known->option) = Seconds(*value);
      if (!options.idleMs) return fail(std::string(argument) + " needs seconds above 0, not \"" + std::string(*value) + "\"");
      continue;
    }
    const auto number = Number(*value);
    if (!number) return fail(std::string(argument) + " needs a number, not \"" + std::string(*value) + "\"");
    // An option the command does not read is unknown, whatever its value.
    if (known == nullptr) return fail("unknown option " + std::string(argument));
    *NumberOf(options, known->option) = number;
  }
  if (options.yes && options.noClobber) return fail("--yes and --no-clobber exclude each other");
  if (options.port && (options.in || options.out)) return fail("--port replaces --in and --out");
  return {std::move(options), {}};
}

// Tells whether this option consumes the following argument, judged by the same table. Flags,
// unknown names and options outside `family` give false.
bool TakesValue(std::string_view argument, OptionSet family) {
  const KnownOption* known = Find(argument);
  return known != nullptr && family.Has(known->option) && known->kind != Kind::kFlag;
}

}  // namespace vantrel::cli
