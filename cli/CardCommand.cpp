/*
 * Card commands on a terminal: Ctrl-C is caught before the shared runner starts, and reaches it as
 * an interrupt check plus a descriptor.
 */
#include "cli/Commands.h"
#include "cli/ports/LibraryDevices.h"

namespace vantrel::cli {

int CardCommandOnTerminal(std::string_view name, std::span<const std::string_view> arguments,
                          TerminalUserInterface& ui) {
  TerminalUserInterface::CatchInterrupt();
  UserInterface terminal = ui.Interface();
  return RunCardCommandOnTerminal(name, arguments, terminal, &TerminalUserInterface::Interrupted,
                                  TerminalUserInterface::InterruptFd(), ReadLibraryDevices);
}

}  // namespace vantrel::cli
