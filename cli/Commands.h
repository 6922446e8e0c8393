#pragma once
// The commands of vantrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 when everything asked for was done, 1 when something failed (the reason has been
// printed), 2 when the arguments were wrong.

#include <span>
#include <string_view>

#include "cli/TerminalUserInterface.h"

namespace vantrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command {
  std::string_view name;
  std::string_view arguments;  // as shown in the usage
  std::string_view summary;
  int (*run)(std::span<const std::string_view> arguments, TerminalUserInterface& ui);
};

int ConvertCommand(std::span<const std::string_view> arguments, TerminalUserInterface& ui);

inline constexpr Command kCommands[] = {
    {"convert", "FILE...",
     "Convert Standard MIDI Files from format 1 to format 0, in place.", ConvertCommand},
};

}  // namespace vantrel::cli
