#pragma once
// The card commands' side of the terminal: the overwrite question asked as y/n/a/q, and the
// progress line of a transfer with its bar, bytes, rate and time left.
//
// Threads: messages (and the question) may come from a transfer's worker thread while the
// command's thread draws the progress; one mutex keeps the question and the lines whole. The
// interrupt query is called by the thread that polls the progress.

#include <chrono>
#include <functional>
#include <istream>
#include <mutex>
#include <ostream>
#include <vector>

#include "protocol/TransferProgress.h"
#include "shell/UserInterface.h"

namespace vantrel::cli {

// How the overwrite question (message 30) is answered.
enum class ReplaceMode { kAsk, kAlways, kNever };

// Passes every message to the terminal's presenter, except the overwrite question and the
// question whether an old card file may go before its replacement, which it answers from the
// mode, or by asking on `question` when there is a terminal to ask on; with neither, the
// terminal's presenter answers it. Remembers which messages were shown.
class CardMessages final : public MessagePresenter {
 public:
  // `questionFd` is the descriptor behind `question` and `interruptFd` becomes readable on
  // Ctrl-C (each -1 when there is none): a Ctrl-C while the question waits for its answer then
  // answers Cancel, whichever thread the signal reached.
  CardMessages(MessagePresenter& terminal, ReplaceMode mode, std::istream* question, std::ostream& prompt,
               int questionFd = -1, int interruptFd = -1)
      : terminal_(terminal),
        mode_(mode),
        question_(question),
        prompt_(prompt),
        questionFd_(questionFd),
        interruptFd_(interruptFd) {}

  int ShowMessage(int number, std::optional<std::string_view> argument = std::nullopt) override;
  [[nodiscard]] std::vector<int> Shown() const;
  [[nodiscard]] bool WasShown(int number) const;

 private:
  [[nodiscard]] int Ask(std::string_view name);
  [[nodiscard]] int AskToDeleteFirst(std::string_view name);
  [[nodiscard]] bool AnswerOrInterrupt() const;

  MessagePresenter& terminal_;
  ReplaceMode mode_;
  std::istream* question_;
  std::ostream& prompt_;
  int questionFd_;
  int interruptFd_;
  mutable std::mutex mutex_;
  std::vector<int> shown_;
};

// One line on the error stream, redrawn in place: "[#####.....]  45%  1.2 MB / 2.7 MB  3.1 kB/s
// 0:09 left". Drawn only when `onTerminal`; Cancel is whatever `interrupted` says.
class TransferProgressLine final : public ProgressWindow {
 public:
  TransferProgressLine(const TransferProgress& counters, std::ostream& err, bool onTerminal,
                       std::function<bool()> interrupted)
      : counters_(counters), err_(err), onTerminal_(onTerminal), interrupted_(std::move(interrupted)) {}

  bool Create(int mode) override;
  void SetPosition(int percent) override;
  bool CancelRequested() override { return interrupted_ && interrupted_(); }
  void Destroy() override;

 private:
  const TransferProgress& counters_;
  std::ostream& err_;
  bool onTerminal_;
  std::function<bool()> interrupted_;
  std::chrono::steady_clock::time_point opened_;
  std::chrono::steady_clock::time_point drawn_;
  bool lineShown_ = false;
};

// "1.2 MB", "512 B": the byte counts of the progress line and the summaries.
[[nodiscard]] std::string ByteCount(std::uint64_t bytes);

}  // namespace vantrel::cli
