#include "cli/card/CardTool.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/card/CardCommands.h"
#include "cli/card/CardSession.h"
#include "platform/Terminal.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

namespace {

const CardCommand* FindCardCommand(std::string_view name) {
  const auto it = std::find_if(std::begin(kCardCommands), std::end(kCardCommands),
                               [&](const CardCommand& command) { return command.name == name; });
  return it == std::end(kCardCommands) ? nullptr : &*it;
}

// Connects and runs the command on the card; what ended it early is said once on the way out.
int RunOnCard(const CardCommand& command, const CommandOptions& options, CardToolIo& io) {
  Session session(io, options);
  int status = kCardExitOk;
  if (const std::optional<int> failed = session.Connect()) {
    status = *failed;
  } else {
    status = command.run(session, options, io);
  }
  if (status != kCardExitOk && session.Engine().DeviceGone()) {
    // Whatever step it was, it ended because the interface went away; say so once, as the
    // program does, and exit as when the instrument stopped answering.
    if (!session.Messages().WasShown(kMessageDeviceGone)) session.Messages().ShowMessage(kMessageDeviceGone);
    return kCardExitNoAnswer;
  }
  if (!session.Interrupted()) return status;
  // Ctrl-C: whatever the command was at, it stopped there. A transfer has said so itself.
  const std::vector<int> shown = session.Messages().Shown();
  const bool told = std::any_of(shown.begin(), shown.end(), [](int number) {
    return number == kMessageReceiveCancelled || number == kMessageTransmitCancelled;
  });
  if (!told) io.err << "vantrel-cli: interrupted\n";
  return kCardExitFailed;
}

}  // namespace

std::vector<std::string_view> CommandFirst(std::span<const std::string_view> arguments) {
  std::vector<std::string_view> options;
  std::size_t i = 0;
  for (; i < arguments.size() && arguments[i].starts_with("--") && arguments[i] != "--help"; ++i) {
    options.push_back(arguments[i]);
    if (TakesValue(arguments[i], kCardOptions) && i + 1 < arguments.size()) options.push_back(arguments[++i]);
  }
  if (options.empty() || i >= arguments.size()) return {arguments.begin(), arguments.end()};
  std::vector<std::string_view> reordered{arguments[i]};
  reordered.insert(reordered.end(), options.begin(), options.end());
  reordered.insert(reordered.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
  return reordered;
}

int RunCardCommandOnTerminal(std::string_view name, std::span<const std::string_view> arguments,
                             UserInterface& terminal, std::function<bool()> interrupted, int interruptFd,
                             DeviceReader readDevices) {
  CPortBinding binding;
  if (!binding.Bind()) {
    terminal.messages.ShowMessage(kMessagePortLibraryMissing, "vantrel-cli");
    return kCardExitFailed;
  }
  SystemClock clock;
  const bool interactive =
      platform::IsTerminal(platform::kStandardInput) && platform::IsTerminal(platform::kStandardError);
  CardToolIo io{binding, clock, terminal, std::cout, std::cerr, interactive ? &std::cin : nullptr,
                platform::IsTerminal(platform::kStandardError), std::move(interrupted), LoadSettings(IniFilePath(), UserStorePath()),
                [&] { return readDevices(binding); }, interruptFd, interactive ? platform::kStandardInput : -1};
  const int status = RunCardCommand(name, arguments, io);
  std::cout.flush();
  binding.Release();
  return status;
}

bool TakesVerify(std::string_view name) {
  const CardCommand* command = FindCardCommand(name);
  return command != nullptr && command->options.taken.Has(Option::kVerify);
}

int RunCardCommand(std::string_view name, std::span<const std::string_view> arguments, CardToolIo& io) {
  const CardCommand* command = FindCardCommand(name);
  if (command == nullptr) {
    io.err << "vantrel-cli: unknown command \"" << name << "\"\n";
    return kCardExitUsage;
  }
  const ParsedOptions parsed = ParseCommandOptions(arguments, command->options);
  if (!parsed.options) {
    io.err << "vantrel-cli " << name << ": " << parsed.refusal << '\n';
    return kCardExitUsage;
  }
  const CommandOptions& options = *parsed.options;
  if (options.operands.size() < command->leastOperands || options.operands.size() > command->mostOperands) {
    io.err << "vantrel-cli " << name << ": wrong number of arguments\n";
    return kCardExitUsage;
  }
  if (command->runWithoutCard != nullptr) return command->runWithoutCard(options, io);
  // What can be refused without the instrument is refused before connecting.
  if (command->check != nullptr) {
    if (const std::optional<int> refused = command->check(options, io)) return *refused;
  }
  return RunOnCard(*command, options, io);
}

}  // namespace vantrel::cli
