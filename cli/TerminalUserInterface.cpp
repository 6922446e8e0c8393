#include "cli/TerminalUserInterface.h"

#include <utility>

#include "platform/Terminal.h"
#include "shell/Language.h"

namespace vantrel::cli {

namespace {

// A conversion that ends within this time shows no progress line.
constexpr std::chrono::milliseconds kProgressDelay{300};

// Messages that report what has been done or what is going on; the rest report failures.
bool IsReport(int number) {
  switch (number) {
    case 2: case 13: case 14: case 17: case 18: case 22: case 23:
      return true;
    default:
      return false;
  }
}

}  // namespace

TerminalUserInterface::TerminalUserInterface(std::FILE* out, std::FILE* err)
    : out_(out), err_(err), progressOnTerminal_(platform::IsTerminal(::fileno(err))), wait_(*this), progress_(*this) {}

// A read of the terminal that waits for an answer fails at the Ctrl-C and counts as Cancel;
// were it to go on, the next Ctrl-C would end the program with the instrument still in remote
// mode.
void TerminalUserInterface::CatchInterrupt() { platform::CatchInterrupt(); }

bool TerminalUserInterface::Interrupted() { return platform::Interrupted(); }

int TerminalUserInterface::InterruptFd() { return platform::InterruptDescriptor(); }

void TerminalUserInterface::SetSubject(std::string subject) {
  std::lock_guard lock(mutex_);
  subject_ = std::move(subject);
}

void TerminalUserInterface::ClearProgressLine() {
  if (progressShown_ < 0) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  progressShown_ = -1;
}

void TerminalUserInterface::PrintLine(std::FILE* stream, std::string_view text) {
  ClearProgressLine();
  if (!subject_.empty()) std::fprintf(stream, "%s: ", subject_.c_str());
  std::fprintf(stream, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stream);
}

int TerminalUserInterface::ShowMessage(int number, std::optional<std::string_view> argument) {
  std::lock_guard lock(mutex_);
  PrintLine(IsReport(number) ? out_ : err_, MessageText(number, argument));
  return MessageBoxKindOf(number) == MessageBoxKind::Ok ? kBoxOk : answer_;
}

void TerminalUserInterface::Wait::SetText(std::string_view text) {
  if (!owner_.progressOnTerminal_) return;
  std::lock_guard lock(owner_.mutex_);
  owner_.PrintLine(owner_.err_, text);
}

bool TerminalUserInterface::Progress::Create(int) {
  opened_ = std::chrono::steady_clock::now();
  return true;
}

void TerminalUserInterface::Progress::SetPosition(int percent) {
  if (!owner_.progressOnTerminal_) return;
  if (std::chrono::steady_clock::now() - opened_ < kProgressDelay) return;
  std::lock_guard lock(owner_.mutex_);
  if (percent == owner_.progressShown_) return;
  const std::string& subject = owner_.subject_;
  std::fprintf(owner_.err_, "\r%s%s%3d%%", subject.c_str(), subject.empty() ? "" : " ", percent);
  std::fflush(owner_.err_);
  owner_.progressShown_ = percent;
}

bool TerminalUserInterface::Progress::CancelRequested() { return Interrupted(); }

void TerminalUserInterface::Progress::Destroy() {
  std::lock_guard lock(owner_.mutex_);
  owner_.ClearProgressLine();
}

}  // namespace vantrel::cli
