#pragma once
// The transmit run: copies a batch of computer files into a card folder. It asks about
// replacing card files of the same names, checks the card's free space (counting the room a
// replaced file gives back), then sends the files one after another on a worker thread while
// the progress window is shown, and tells the user the outcome once. A file the user cancels
// half-way is deleted from the card again.
//
// Threads: see TransferRun.h. The card model is read by both threads and changed by neither
// while the run lasts; the caller lists the card folder again afterwards.

#include <vector>

#include "card/CardFolderTree.h"
#include "shell/MessageNumbers.h"
#include "transfer/TransferRun.h"

namespace vantrel {

// What the transfer dialog hands the run in transmit mode.
struct TransmitBatch {
  std::string computerFolder;
  std::vector<std::string> computerPaths;  // full "/"-separated paths, in the order given
  std::string cardDestination;             // "0:" or "0:\FOLDER"
  CCardFolderTree* cardModel = nullptr;    // listed at least down to the destination
  // Read each file back from the card once it is stored and compare it byte for byte: the card
  // offers no checksum of a stored file. The progress counts the reading back as well.
  bool verify = false;
};

// The worker's results.
enum TransmitResult : int {
  kTransmitDone = 0,
  kTransmitCardFull = 1,   // the card has less room than the next file needs
  kTransmitFailed = 2,     // a file could not be read, the card's room could not be asked, or
                           // sending failed (or was cancelled while moving)
  kTransmitCancelled = 3,  // the user cancelled between two files
};

// With `verify` (or the context's verifyAfterTransmit), a file that reads back otherwise than it
// was sent (or that the card will not send back) is named in the report's `differing`, the
// batch goes on, and at its end message 40 names those files instead of the message of success.
[[nodiscard]] TransferReport TransmitRun(TransferContext& context, const TransmitBatch& batch);

}  // namespace vantrel
