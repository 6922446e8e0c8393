#pragma once
// The whole card to a computer folder and back, folder by folder, on the receive and transmit
// runs. Every failure is collected and handed back, so the caller can report each one; nothing
// is skipped silently. A restore checks every name against the card's rules before anything is
// sent. User-interface thread (the runs start their workers themselves).

#include <string>
#include <vector>

#include "card/CardFolderTree.h"
#include "transfer/TransferRun.h"

namespace vantrel {

enum class WalkProblemKind {
  kListingFailed,     // the card stopped answering while it listed the folder (some entries may be missing)
  kFolderNotMade,     // the folder could not be made (on the computer, or the card refused it)
  kNameRefused,       // the name cannot be used on the other side
  kNameTaken,         // something of another kind has the name there
  kDuplicateName,     // two computer names that the card would take for one
  kNotAFileOrFolder,  // a computer entry that is neither (a device, a socket, a dangling link)
  kBatchFailed,       // a file of the folder did not move; the run has told the user why
  kNotAComputerName,  // a card name no computer file may have (a control character, "/", "\", ":")
  kListedTwice,       // the folder lists the name again (letter case ignored); this entry is skipped
  kPathTooLong,       // the card path would not fit a request to the card; not asked for
  kRepeatedFolder,    // the folder lists the same entries as `other`, a folder above it; not gone into
  kLinkInTheWay,      // a symbolic link stands where the computer folder would be; not followed
  kFileNotReceived,   // the card file did not arrive; `because` says why
  kDiffersOnCard,     // a restore with verify read the stored file back otherwise than it was sent
};

// Why a card file of a backup did not arrive.
enum class MissedBecause {
  kCardStoppedAnswering,
  kCardRefused,
  kRequestNotSent,
  kNotWritten,    // the computer file could not be made or written; the run has said why
  kBatchRefused,  // its batch stopped before anything moved; the run has said why
};

struct WalkProblem {
  WalkProblemKind kind;
  std::string path;  // card path or computer path the problem is about
  std::string other = {};  // kRepeatedFolder: the folder it repeats
  MissedBecause because = MissedBecause::kNotWritten;  // kFileNotReceived
};

struct WalkSummary {
  std::size_t folders = 0;  // folders visited
  std::size_t files = 0;    // files moved
  std::vector<WalkProblem> problems;
  bool cancelled = false;
  // The engine's result when an exchange with the card ended something, else TxOk.
  TxResult failure = TxOk;
};

// Receives every file of the card into `destination`, each card folder into a computer folder
// of its name (made when missing). A file that does not arrive is noted and the rest go on.
// Names that cannot be computer names, a name listed twice, paths too long for a request, a
// folder that repeats one above it and a symbolic link in place of a folder are noted and left
// out; the walk never leaves `destination`.
[[nodiscard]] WalkSummary BackupCard(TransferContext& context, CCardFolderTree& model, const std::string& destination);

// The problems that stop a restore of `source` before anything is sent: names the card does not
// take, names the card would take for one, entries that are neither files nor folders.
[[nodiscard]] std::vector<WalkProblem> CheckRestoreSource(const std::string& source);

// Transmits every file of `source` into the card folder `cardFolder` ("0:" or "0:\DIR"), each
// computer folder into a card folder of its name (created when missing). Checks the whole
// source first and sends nothing when any name is refused. With `verify`, each file is read
// back once stored, and one that differs is a problem of its card path.
[[nodiscard]] WalkSummary RestoreCard(TransferContext& context, CCardFolderTree& model, const std::string& source,
                        const std::string& cardFolder, bool verify = false);

}  // namespace vantrel
