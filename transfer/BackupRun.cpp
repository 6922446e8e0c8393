#include "transfer/BackupRun.h"

#include <atomic>
#include <future>
#include <system_error>

#include "card/CardOperations.h"
#include "shell/Language.h"
#include "shell/StringNumbers.h"

namespace vantrel {

namespace {

// The progress window as the walk's batches see it: the window thread shows the real one for
// the whole walk, so a batch's window only hands its percentage on and learns of a cancel.
class RelayedProgress final : public ProgressWindow {
 public:
  bool Create(int) override { return true; }
  void SetPosition(int percent) override { percent_.store(percent, std::memory_order_relaxed); }
  // Stays true once asked: a batch that starts after the cancel stops at once too.
  bool CancelRequested() override { return stop_.load(std::memory_order_relaxed); }
  void Destroy() override {}

  int Percent() const { return percent_.load(std::memory_order_relaxed); }
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> percent_{0};
  std::atomic<bool> stop_{false};
};

// The batches' messages, without the ones that end each folder's batch: the summary says it
// once for the whole card. Everything else (questions, failures) reaches the user as it is.
class BackupMessages final : public MessagePresenter {
 public:
  explicit BackupMessages(MessagePresenter& messages) : messages_(messages) {}
  int ShowMessage(int number, std::optional<std::string_view> argument) override {
    if (number == kMessageReceived || number == kMessageReceiveCancelled) return kBoxOk;
    return messages_.ShowMessage(number, argument);
  }

 private:
  MessagePresenter& messages_;
};

std::string Text(int base) { return std::string(LoadString(base + LanguageOffset())); }

void Replace(std::string& text, std::string_view mark, const std::string& value) {
  const std::size_t place = text.find(mark);
  if (place != std::string::npos) text.replace(place, mark.size(), value);
}

int ReasonOf(const WalkProblem& problem) {
  switch (problem.kind) {
    case WalkProblemKind::kListingFailed:
      return kStringSkipListing;
    case WalkProblemKind::kFolderNotMade:
      return kStringSkipFolderNotMade;
    case WalkProblemKind::kNameTaken:
      return kStringSkipNameTaken;
    case WalkProblemKind::kNotAComputerName:
      return kStringSkipNotAComputerName;
    case WalkProblemKind::kListedTwice:
      return kStringSkipListedTwice;
    case WalkProblemKind::kPathTooLong:
      return kStringSkipPathTooLong;
    case WalkProblemKind::kRepeatedFolder:
      return kStringSkipRepeatedFolder;
    case WalkProblemKind::kLinkInTheWay:
      return kStringSkipLinkInTheWay;
    case WalkProblemKind::kFileNotReceived:
      switch (problem.because) {
        case MissedBecause::kCardStoppedAnswering:
          return kStringSkipCardStopped;
        case MissedBecause::kCardRefused:
          return kStringSkipCardRefused;
        case MissedBecause::kRequestNotSent:
          return kStringSkipRequestNotSent;
        case MissedBecause::kNotWritten:
          return kStringSkipNotWritten;
        case MissedBecause::kBatchRefused:
          return kStringSkipOther;
      }
      return kStringSkipOther;
    default:  // the kinds of a restore
      return kStringSkipOther;
  }
}

}  // namespace

BackupResult RunBackup(TransferContext& context, const std::string& destination) {
  BackupResult result;
  RelayedProgress relay;
  BackupMessages messages(context.ui.messages);
  UserInterface walkUi{messages, context.ui.wait, relay, context.ui.busy};
  // The walk's own: the batches set it on the walk's thread.
  std::string walkFolder = destination;
  TransferContext walk{context.engine, walkUi, walkFolder, context.computerFreeSpace, context.computer,
                       context.tick, /*verifyAfterTransmit=*/false, context.startThread,
                       [&relay] { return relay.Stopping(); }};
  CCardFolderTree model;

  ProgressWindow& window = context.ui.progress;
  const bool windowOpen = window.Create(kProgressReceive);
  if (windowOpen) window.SetPosition(0);
  std::promise<void> ended;
  std::future<void> endedSignal = ended.get_future();
  std::thread thread;
  try {
    thread = context.startThread([&] {
      result.summary = BackupCard(walk, model, destination);
      ended.set_value();
    });
  } catch (const std::system_error&) {
    if (windowOpen) window.Destroy();
    context.ui.messages.ShowMessage(kMessageMemoryOverflow);
    result.started = false;
    return result;
  }
  while (endedSignal.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    if (windowOpen) {
      window.SetPosition(relay.Percent());
      if (window.CancelRequested()) {
        relay.Stop();
        // The file on its way stops at once; the walk asks the card nothing more.
        context.engine.CancelTransfer();
      }
    } else {
      // The walk's questions are shown when the window thread handles its events.
      context.ui.wait.ProcessPendingEvents();
    }
    endedSignal.wait_for(context.tick);
  }
  thread.join();
  if (windowOpen) window.Destroy();
  context.currentFolder = destination;
  // A cancel between two steps of the walk still counts as one.
  if (relay.Stopping()) result.summary.cancelled = true;
  return result;
}

std::string BackupSummaryText(const WalkSummary& summary, const std::string& destination) {
  std::string text = Text(summary.cancelled ? kStringBackupCancelled : kStringBackupDone);
  Replace(text, "{folders}", std::to_string(summary.folders));
  Replace(text, "{files}", std::to_string(summary.files));
  Replace(text, "%s", ShownName(destination));
  if (summary.problems.empty()) return text;
  text += "\n\n";
  text += Text(kStringBackupSkipped);
  for (const WalkProblem& problem : summary.problems) {
    text += '\n';
    text += ShownName(problem.path);
    text += ": ";
    text += Text(ReasonOf(problem));
  }
  return text;
}

}  // namespace vantrel
