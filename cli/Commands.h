#pragma once
// The commands of vantrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 when everything asked for was done, 1 when something failed (the reason has been
// printed), 2 when the arguments were wrong.

#include <array>
#include <span>
#include <string_view>

#include "cli/TerminalUserInterface.h"
#include "cli/card/CardCommands.h"
#include "cli/card/CardTool.h"
#include "cli/card/LinkSelfTest.h"
#include "cli/card/SysExTool.h"

namespace vantrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string_view name;
  std::string_view arguments;  // as shown in the usage
  std::string_view summary;
  int (*run)(std::string_view name, std::span<const std::string_view> arguments, TerminalUserInterface& ui);
  // The texts its usage shows after the summary, each after an empty line.
  std::array<std::string_view, 2> options = {};
};

[[nodiscard]] int ConvertCommand(std::string_view name, std::span<const std::string_view> arguments,
                                 TerminalUserInterface& ui);
// Card command `name` of kCardCommands, with Ctrl-C turned into the Cancel button.
[[nodiscard]] int CardCommandOnTerminal(std::string_view name, std::span<const std::string_view> arguments,
                                        TerminalUserInterface& ui);
[[nodiscard]] int SelfTestCommand(std::string_view name, std::span<const std::string_view> arguments,
                                  TerminalUserInterface& ui);
[[nodiscard]] int SysExCommand(std::string_view name, std::span<const std::string_view> arguments,
                               TerminalUserInterface& ui);

namespace detail {

constexpr std::array<std::string_view, 2> CardUsageOptions(const CardCommand& command) {
  if (command.options.taken.Has(Option::kVerify)) return {kVerifyOption, kCardGlobalOptions};
  return {kCardGlobalOptions, {}};
}

// The usage lists the commands in this order: convert, the card commands, selftest, sysex.
constexpr auto MakeCommands() {
  std::array<Command, std::size(kCardCommands) + 3> commands{};
  auto next = commands.begin();
  *next++ = {"convert", "FILE...", "Convert Standard MIDI Files from format 1 to format 0, in place.",
             ConvertCommand};
  for (const CardCommand& card : kCardCommands) {
    *next++ = {card.name, card.arguments, card.summary, CardCommandOnTerminal, CardUsageOptions(card)};
  }
  *next++ = {"selftest", kSelfTestArguments, kSelfTestSummary, SelfTestCommand};
  *next = {"sysex", kSysExArguments, kSysExSummary, SysExCommand, {kSysExOptions}};
  return commands;
}

}  // namespace detail

inline constexpr auto kCommands = detail::MakeCommands();

}  // namespace vantrel::cli
