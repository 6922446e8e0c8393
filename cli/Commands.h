#pragma once
// The commands of vantrel-cli. Each takes the arguments after its name and returns the exit
// status: 0 when everything asked for was done, 1 when something failed (the reason has been
// printed), 2 when the arguments were wrong.

#include <span>
#include <string_view>

#include "cli/TerminalUserInterface.h"
#include "cli/card/CardTool.h"
#include "cli/card/LinkSelfTest.h"
#include "cli/card/SysExTool.h"
#include "cli/ports/LibraryDevices.h"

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
int SelfTestCommand(std::span<const std::string_view> arguments, TerminalUserInterface& ui);
int SysExCommand(std::span<const std::string_view> arguments, TerminalUserInterface& ui);

// Card command `I` of kCardCommands, with Ctrl-C turned into the Cancel button.
template <std::size_t I>
int CardCommand(std::span<const std::string_view> arguments, TerminalUserInterface& ui) {
  TerminalUserInterface::CatchInterrupt();
  UserInterface terminal = ui.Interface();
  return RunCardCommandOnTerminal(kCardCommands[I].name, arguments, terminal, &TerminalUserInterface::Interrupted,
                                  TerminalUserInterface::InterruptFd(), ReadLibraryDevices);
}

inline constexpr Command kCommands[] = {
    {"convert", "FILE...",
     "Convert Standard MIDI Files from format 1 to format 0, in place.", ConvertCommand},
    {kCardCommands[0].name, kCardCommands[0].arguments, kCardCommands[0].summary, CardCommand<0>},
    {kCardCommands[1].name, kCardCommands[1].arguments, kCardCommands[1].summary, CardCommand<1>},
    {kCardCommands[2].name, kCardCommands[2].arguments, kCardCommands[2].summary, CardCommand<2>},
    {kCardCommands[3].name, kCardCommands[3].arguments, kCardCommands[3].summary, CardCommand<3>},
    {kCardCommands[4].name, kCardCommands[4].arguments, kCardCommands[4].summary, CardCommand<4>},
    {kCardCommands[5].name, kCardCommands[5].arguments, kCardCommands[5].summary, CardCommand<5>},
    {kCardCommands[6].name, kCardCommands[6].arguments, kCardCommands[6].summary, CardCommand<6>},
    {kCardCommands[7].name, kCardCommands[7].arguments, kCardCommands[7].summary, CardCommand<7>},
    {kCardCommands[8].name, kCardCommands[8].arguments, kCardCommands[8].summary, CardCommand<8>},
    {kCardCommands[9].name, kCardCommands[9].arguments, kCardCommands[9].summary, CardCommand<9>},
    {"selftest", kSelfTestArguments, kSelfTestSummary, SelfTestCommand},
    {"sysex", kSysExArguments, kSysExSummary, SysExCommand},
};

}  // namespace vantrel::cli
