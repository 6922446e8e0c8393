#include "cli/TerminalUserInterface.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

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

// Written by the signal handler, read by the thread that polls the progress; lock-free, and
// relaxed since it only carries itself.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A pipe that becomes readable at the first Ctrl-C and stays so, for whoever sleeps until then
// (a thread that waits for the instrument cannot poll the flag). Made once, before the handler.
int interruptPipe[2] = {-1, -1};

extern "C" void OnInterrupt(int) {
  const int savedErrno = errno;
  interrupted.store(true, std::memory_order_relaxed);
  if (interruptPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
  }
  // The next Ctrl-C ends the program as usual, in case nothing is polling.
  std::signal(SIGINT, SIG_DFL);
  errno = savedErrno;
}

}  // namespace

TerminalUserInterface::TerminalUserInterface(std::FILE* out, std::FILE* err)
    : out_(out), err_(err), progressOnTerminal_(::isatty(::fileno(err)) == 1), wait_(*this), progress_(*this) {}

void TerminalUserInterface::CatchInterrupt() {
  if (interruptPipe[0] < 0 && ::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    interruptPipe[0] = interruptPipe[1] = -1;
  }
  // Without SA_RESTART: a read of the terminal that waits for an answer then fails and counts
  // as Cancel. Restarted, it would swallow the Ctrl-C, and the next one would end the program
  // with the instrument still in remote mode.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

bool TerminalUserInterface::Interrupted() { return interrupted.load(std::memory_order_relaxed); }

int TerminalUserInterface::InterruptFd() { return interruptPipe[0]; }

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
