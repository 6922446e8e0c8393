/*
 * The sysex command on a terminal: Ctrl-C is caught first, and the runner gets its descriptor and
 * the device reader.
 */
#include "cli/Commands.h"
#include "cli/card/SysExTool.h"
#include "cli/ports/LibraryDevices.h"

namespace vantrel::cli {

int SysExCommand(std::string_view /*name*/, std::span<const std::string_view> arguments, TerminalUserInterface& /*ui*/) {
  TerminalUserInterface::CatchInterrupt();
  return RunSysExCommandOnTerminal(arguments, TerminalUserInterface::InterruptFd(), ReadLibraryDevices);
}

}  // namespace vantrel::cli
