#pragma once
// The program's backup of the whole card: the walk of CardBackup on a worker thread of its own,
// while the calling (window) thread shows one progress window for the whole walk, turns its
// Cancel into a stop, and handles the questions the walk's batches ask. The batches' own
// progress windows and their per-folder "completed" and "canceled" messages are folded into
// that window and into the one summary the caller shows (BackupSummaryText).
//
// Threads: RunBackup is called on the window thread and returns when the walk has ended; the
// walk's thread shares with it only two atomics (the batch's percentage and the stop request)
// and the walk's inputs and summary, which the window thread does not touch until the walk has
// ended. The walk's thread shows messages through the caller's MessagePresenter (thread-safe)
// and moves the busy cursor (thread-safe).

#include <string>

#include "transfer/CardBackup.h"
#include "transfer/TransferRun.h"

namespace vantrel {

struct BackupResult {
  WalkSummary summary;
  bool started = true;  // false: no thread could be started; nothing was asked of the card
};

// Receives the whole card into `destination`, as BackupCard does. `context.currentFolder`
// becomes `destination`.
[[nodiscard]] BackupResult RunBackup(TransferContext& context, const std::string& destination);

// The summary of a backup in the current language: what was received and where, or that it
// was cancelled, then each entry that was not received and why, one a line.
std::string BackupSummaryText(const WalkSummary& summary, const std::string& destination);

}  // namespace vantrel
