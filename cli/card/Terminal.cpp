/*
 * Turns card-session events into terminal output. ByteCount formats sizes in steps of 1000.
 * CardMessages records each message number under its mutex and answers two questions itself:
 * replacing a file, and deleting the old card file first. It answers from the replace mode, from
 * lines read off the question stream, or through the terminal presenter. TransferProgressLine
 * redraws one carriage-return line on the error stream from the shared byte counters, at most once
 * per redraw interval, and Destroy erases it.
 */
#include "cli/card/Terminal.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "card/CardOperations.h"
#include "platform/Terminal.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

namespace {

constexpr int kBarWidth = 24;
// The line is redrawn at most this often, so a fast transfer does not flood the terminal.
constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

// Divides by 1000 until below 1000 or at GB. For example, 1536000 becomes 1536 then 1.536 and
// prints "1.5 MB"; a count under 1000 prints without decimals, as in "999 B".
std::string ByteCount(std::uint64_t bytes) {
  static const char* const kUnits[] = {"B", "kB", "MB", "GB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1000 && unit < 3) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

// The number is recorded before any answer is chosen, so WasShown also sees messages that --yes or
// --no-clobber answered without a prompt.
int CardMessages::ShowMessage(int number, std::optional<std::string_view> argument) {
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(number);
  }
  // The argument is mostly a card name, which may hold anything the card reported.
  std::optional<std::string> shown;
  // `shown` owns the sanitized text, and `argument` is then rebound to view it, so `shown` must
  // outlive every use of `argument` below.
  if (argument) shown = ShownName(*argument);
  if (shown) argument = *shown;
  if (number == kMessageNoRoomForBoth) return AskToDeleteFirst(argument.value_or(""));
  if (number != kMessageOverwrite) return terminal_.ShowMessage(number, argument);
  // Only the overwrite question reaches this switch; kAsk falls through to prompting.
  switch (mode_) {
    case ReplaceMode::kAlways:
      return kBoxYes;
    case ReplaceMode::kNever:
      return kBoxNo;
    case ReplaceMode::kAsk:
      break;
  }
  // With no question stream the presenter gives the answer, and a hint about --yes and
  // --no-clobber follows, written under the lock.
  if (question_ == nullptr) {
    const int answer = terminal_.ShowMessage(number, argument);
    std::lock_guard lock(mutex_);
    prompt_ << "vantrel-cli: there is no terminal to ask; --yes replaces and --no-clobber keeps existing files\n"
            << std::flush;
    return answer;
  }
  return Ask(argument.value_or(""));
}

// Waits until an answer can be read, or Ctrl-C was pressed (false). The interrupt descriptor
// stays readable once pressed, so a Ctrl-C that came before the wait is seen too.
bool CardMessages::AnswerOrInterrupt() const {
  // Without either descriptor there is nothing to wait on, so it returns true and the getline that
  // follows simply blocks.
  if (questionFd_ < 0 || interruptFd_ < 0) return true;
  const int descriptors[2] = {questionFd_, interruptFd_};
  bool ready[2] = {false, false};
  // A failed wait counts as an answer being ready rather than as Ctrl-C.
  if (!platform::WaitForReadable(descriptors, ready)) return true;
  return !ready[1];
}

int CardMessages::Ask(std::string_view name) {
  // The lock is held for the whole exchange, so prompts from two callers cannot interleave on the
  // terminal.
  std::lock_guard lock(mutex_);
  for (;;) {
    prompt_ << MessageText(kMessageOverwrite, name) << " [y/n/a/q] " << std::flush;
    if (!AnswerOrInterrupt()) {
      prompt_ << '\n';
      return kBoxCancel;  // Ctrl-C: nothing more is replaced
    }
    std::string line;
    if (!std::getline(*question_, line)) {
      prompt_ << '\n';
      return kBoxCancel;  // the terminal went away: nothing more is replaced
    }
    if (line == "y" || line == "Y" || line == "yes") return kBoxYes;
    if (line == "n" || line == "N" || line == "no") return kBoxNo;
    if (line == "a" || line == "A" || line == "all") return kBoxYesToAll;
    if (line == "q" || line == "Q" || line == "quit") return kBoxCancel;
    prompt_ << "y: replace, n: keep the file, a: replace this and all later ones, q: stop\n";
  }
}

// The old card file may go before its replacement arrives: --yes agrees, a terminal is asked,
// and without one the terminal's presenter answers (Cancel unless the command chose another).
int CardMessages::AskToDeleteFirst(std::string_view name) {
  // Only kAlways skips the question; kNever still asks or defers to the presenter, because this is
  // a different question from overwriting.
  if (mode_ == ReplaceMode::kAlways) return kBoxOk;
  if (question_ == nullptr) return terminal_.ShowMessage(kMessageNoRoomForBoth, name);
  std::lock_guard lock(mutex_);
  for (;;) {
    prompt_ << MessageText(kMessageNoRoomForBoth, name) << " [y/n] " << std::flush;
    std::string line;
    if (!AnswerOrInterrupt() || !std::getline(*question_, line)) {
      prompt_ << '\n';
      return kBoxCancel;
    }
    if (line == "y" || line == "Y" || line == "yes") return kBoxOk;
    if (line == "n" || line == "N" || line == "no") return kBoxCancel;
    prompt_ << "y: delete the old file first, n: keep it and send nothing\n";
  }
}

// Returns a copy, so callers such as WasShown read the list without holding the lock.
std::vector<int> CardMessages::Shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

bool CardMessages::WasShown(int number) const {
  const std::vector<int> shown = Shown();
  return std::find(shown.begin(), shown.end(), number) != shown.end();
}

// The start time is reset here because the rate shown is the bytes moved since Create; the int is
// ignored.
bool TransferProgressLine::Create(int) {
  opened_ = std::chrono::steady_clock::now();
  drawn_ = {};
  lineShown_ = false;
  return true;
}

void TransferProgressLine::SetPosition(int percent) {
  if (!onTerminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws are throttled, but 100% always draws, so the final state is never skipped.
  if (lineShown_ && now - drawn_ < kRedrawInterval && percent < 100) return;
  drawn_ = now;
  const std::uint64_t total = counters_.totalBytes.load(std::memory_order_relaxed);
  // Clamped so that the current file's count can never show more than the total.
  const std::uint64_t moved = std::min(total, counters_.doneBytes.load(std::memory_order_relaxed) +
                                                  counters_.currentFileBytes.load(std::memory_order_relaxed));
  const double seconds = std::chrono::duration<double>(now - opened_).count();
  const double rate = seconds > 0 ? static_cast<double>(moved) / seconds : 0;
  // For example, 50% fills 50 * 24 / 100 = 12 of the 24 cells.
  const int filled = std::clamp(percent, 0, 100) * kBarWidth / 100;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
  char figures[128];
  std::snprintf(figures, sizeof figures, "%3d%%  %s / %s  %s/s", percent, ByteCount(moved).c_str(),
                ByteCount(total).c_str(), ByteCount(static_cast<std::uint64_t>(rate)).c_str());
  line += figures;
  if (rate > 0 && moved < total) {
    // For example, 6000 bytes left at 100 B/s gives 60 s, shown as "1:00 left".
    const auto left = static_cast<std::uint64_t>(static_cast<double>(total - moved) / rate);
    std::snprintf(figures, sizeof figures, "  %llu:%02llu left", static_cast<unsigned long long>(left / 60),
                  static_cast<unsigned long long>(left % 60));
    line += figures;
  }
  // The erase-to-end-of-line sequence clears whatever an earlier, longer draw left behind.
  err_ << line << "\033[K" << std::flush;
  lineShown_ = true;
}

void TransferProgressLine::Destroy() {
  // Only a drawn line is erased, so a transfer that never reached the terminal prints nothing
  // here.
  if (lineShown_) err_ << "\r\033[K" << std::flush;
  lineShown_ = false;
}

}  // namespace vantrel::cli
