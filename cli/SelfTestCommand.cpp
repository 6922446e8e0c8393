/*
 * Runs the link self-test: the port library is bound first, and if it cannot be, the command fails
 * with exit status 1; the test then shares that one binding.
 */
#include <iostream>

#include "cli/Commands.h"
#include "cli/card/LinkSelfTest.h"
#include "cli/ports/LibraryDevices.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

int SelfTestCommand(std::string_view /*name*/, std::span<const std::string_view> arguments, TerminalUserInterface& ui) {
  CPortBinding binding;
  if (!binding.Bind()) {
    ui.Interface().messages.ShowMessage(kMessagePortLibraryMissing, "vantrel-cli");
    return kExitFailed;
  }
  SelfTestIo io{binding, std::cout, std::cerr, LoadSettings(IniFilePath(), UserStorePath()),
                [&binding] { return ReadLibraryDevices(binding); }};
  const int status = RunSelfTest(arguments, io);
  // Output is flushed before the binding is released.
  std::cout.flush();
  binding.Release();
  return status;
}

}  // namespace vantrel::cli
