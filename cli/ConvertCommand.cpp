#include <string>

#include "cli/Commands.h"
#include "smf/ConversionRun.h"

namespace vantrel::cli {

int ConvertCommand(std::string_view /*name*/, std::span<const std::string_view> arguments, TerminalUserInterface& ui) {
  std::span<const std::string_view> files = arguments;
  if (!files.empty() && files.front() == "--") files = files.subspan(1);
  if (files.empty()) return kExitUsage;

  TerminalUserInterface::CatchInterrupt();
  int status = kExitOk;
  std::string currentFolder;  // the dialogs' working folder; a terminal has its own
  for (std::string_view file : files) {
    // After Ctrl-C the files not yet begun stay as they are.
    if (TerminalUserInterface::Interrupted()) return kExitFailed;
    ui.SetSubject(std::string(file));
    if (RunConversion(std::string(file), ui, ui.Interface().progress, currentFolder) != kSmfOk) {
      status = kExitFailed;
    }
  }
  ui.SetSubject({});
  return status;
}

}  // namespace vantrel::cli
