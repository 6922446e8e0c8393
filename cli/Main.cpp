// vantrel-cli: the card and the converter from a terminal.
//   vantrel-cli COMMAND [ARGUMENT...]
//   vantrel-cli --help
//   vantrel-cli --version

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "platform/Process.h"
#include "platform/Terminal.h"
#include "shell/Language.h"

namespace {

using vantrel::cli::Command;
using vantrel::cli::kCommands;

// Prints each entry of kCommands in table order; %.*s with an explicit length prints each
// string_view, which need not end in a null character.
void PrintUsage(std::FILE* stream) {
  std::fputs("Usage: vantrel-cli COMMAND [ARGUMENT...]\n       vantrel-cli --help | --version\n\nCommands:\n",
             stream);
  for (const Command& command : kCommands) {
    std::fprintf(stream, "  %.*s %.*s\n      %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                 static_cast<int>(command.arguments.size()), command.arguments.data(),
                 static_cast<int>(command.summary.size()), command.summary.data());
  }
  // The card options are printed once, after all the commands, rather than under each card
  // command.
  std::fprintf(stream, "\n%.*s", static_cast<int>(vantrel::cli::kCardGlobalOptions.size()),
               vantrel::cli::kCardGlobalOptions.data());
  std::fputs("\nExit status: 0 when everything was done, 1 when something was refused, cancelled or failed,\n"
             "2 for wrong arguments, 3 when no instrument answered, it stopped answering or the MIDI\n"
             "device was disconnected.\n"
             "Messages are in Japanese when the locale's language is Japanese, in English otherwise.\n",
             stream);
}

// Serves a command's --help on stdout and, after a usage error, the same text on stderr; an empty
// option slot, such as the unused second of two, prints nothing.
void PrintCommandUsage(const Command& command, std::FILE* stream) {
  std::fprintf(stream, "Usage: vantrel-cli %.*s %.*s\n%.*s\n", static_cast<int>(command.name.size()),
               command.name.data(), static_cast<int>(command.arguments.size()), command.arguments.data(),
               static_cast<int>(command.summary.size()), command.summary.data());
  for (const std::string_view options : command.options) {
    if (!options.empty()) std::fprintf(stream, "\n%.*s", static_cast<int>(options.size()), options.data());
  }
}

bool IsHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  // Names in any script arrive whole, and show as they are.
  const std::vector<std::string> all = vantrel::platform::Arguments(argc, argv);
  vantrel::platform::UseUtf8Terminal();
  // The card options may also stand before the command's name.
  const std::vector<std::string_view> given(all.begin() + (all.empty() ? 0 : 1), all.end());
  // arguments[0] is then taken as the command, or as --help, -h, help or --version.
  const std::vector<std::string_view> arguments = vantrel::cli::CommandFirst(given);
  // Nothing to run: the usage goes to stderr and the status is kExitUsage.
  if (arguments.empty()) {
    PrintUsage(stderr);
    return vantrel::cli::kExitUsage;
  }
  // Help that was asked for is not an error, so the usage goes to stdout with status 0.
  if (IsHelp(arguments[0]) || arguments[0] == "help") {
    PrintUsage(stdout);
    return vantrel::cli::kExitOk;
  }
  if (arguments[0] == "--version") {
    std::puts("vantrel-cli " VANTREL_VERSION);
    return vantrel::cli::kExitOk;
  }
  for (const Command& command : kCommands) {
    // Names match exactly, in kCommands order; a name that matches none falls through to the
    // unknown-command message below.
    if (command.name != arguments[0]) continue;
    const std::span<const std::string_view> rest(arguments.begin() + 1, arguments.end());
    // Only --help or -h directly after the name shows the command's usage; further on, it is
    // passed to the command as one of its arguments.
    if (!rest.empty() && IsHelp(rest[0])) {
      PrintCommandUsage(command, stdout);
      return vantrel::cli::kExitOk;
    }
    // The message language is set only once a command is about to run; the usage and version texts
    // above are fixed strings either way.
    vantrel::SetLanguage(-1);
    vantrel::cli::TerminalUserInterface ui;
    const int status = command.run(command.name, rest, ui);
    // Any command that returns kExitUsage gets its own usage printed on stderr here, so the
    // commands themselves need not print it.
    if (status == vantrel::cli::kExitUsage) PrintCommandUsage(command, stderr);
    return status;
  }
  std::fprintf(stderr, "vantrel-cli: unknown command \"%.*s\"\n\n", static_cast<int>(arguments[0].size()),
               arguments[0].data());
  PrintUsage(stderr);
  return vantrel::cli::kExitUsage;
}
