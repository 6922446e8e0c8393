#pragma once
// The receive run: copies a batch of card files into a computer folder. It asks about replacing
// existing files, checks the free space, then receives the files one after another on a worker
// thread while the progress window is shown, and tells the user the outcome once. Each file is
// received whole into the batch's file buffer and written to the computer only when complete,
// through a new file renamed over its name, so a failure or a cancel never leaves a half-written
// file nor costs the file the user agreed to replace.
//
// Threads: see TransferRun.h. The card model and its nodes are read by both threads and changed
// by neither while the run lasts.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "card/CardFolderTree.h"
#include "shell/MessageNumbers.h"
#include "transfer/TransferRun.h"

namespace vantrel {

// What the transfer dialog hands the run in receive mode.
struct ReceiveBatch {
  std::string computerFolder;  // the destination, "/"-separated
  const CCardFolderTree* cardModel = nullptr;
  std::vector<NameTreeNode*> cardFiles;  // in list order
  // The card files the user chose that were left out of the batch (as ScreenReceivedNames
  // leaves them out), as shown: the run's last message names them.
  std::vector<std::string> leftOut = {};
};

// Why a card file cannot join the others of a batch into one computer folder.
enum class Unreceivable {
  kNone,
  kNotAComputerName,  // a control character, "/", "\", ":" and the like
  kListedTwice,       // a name met before in the batch (letter case ignored): it would replace that file
};

// Screens the card names bound for one computer folder, in list order; the first of two names
// that differ only in letter case is kept.
class ReceivedNames {
 public:
  [[nodiscard]] Unreceivable Check(std::string_view name);

 private:
  struct CardNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  std::set<std::string, CardNameLess> seen_;
};

// Splits the card files chosen for one computer folder into the batch and the names left out
// (as shown, control characters escaped).
void ScreenReceivedNames(ReceiveBatch& batch, const std::vector<NameTreeNode*>& chosen);

// The worker's results.
enum ReceiveResult : int {
  kReceiveDone = 0,
  kReceiveDiskFull = 1,     // the destination has less room than the next file needs
  kReceiveCardFailed = 2,   // receiving from the card failed, or was cancelled while moving
  kReceiveCancelled = 3,    // the user cancelled between two files
  kReceiveWriteFailed = 4,  // a computer file could not be made; the worker has told the user
};

[[nodiscard]] TransferReport ReceiveRun(TransferContext& context, const ReceiveBatch& batch);

}  // namespace vantrel
