#include "cli/Commands.h"
#include "cli/card/SysExTool.h"

namespace vantrel::cli {

int SysExCommand(std::span<const std::string_view> arguments, TerminalUserInterface& /*ui*/) {
  TerminalUserInterface::CatchInterrupt();
  return RunSysExCommandOnTerminal(arguments, TerminalUserInterface::InterruptFd(), ReadLibraryDevices);
}

}  // namespace vantrel::cli
