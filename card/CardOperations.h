#pragma once
// The card operations: the requests that read and change the card, each bringing a card
// folder model up to date only once the instrument has confirmed. They show nothing and report
// through their results; the windows that call them decide what to tell the user.
// User-interface thread only; the connection is open while they run.

#include <string>
#include <string_view>

#include "card/CardFolderTree.h"
#include "protocol/TransactionEngine.h"
#include "shell/UserInterface.h"

namespace vantrel {

// The most entries a card folder can hold; a listing that goes on past them never ends.
inline constexpr std::uint32_t kMostFolderEntries = 65536;

class CardOperations {
 public:
  CardOperations(CCardFolderTree& tree, TransactionEngine& engine, BusyCursor& busy)
      : tree_(tree), engine_(engine), busy_(busy) {}

  // Lists a folder not yet listed (none: the card root) into the model and marks it listed.
  // A refusal, time-out or send failure ends the listing with what arrived so far; the result
  // that ended it is returned (TxRefused is the card's normal end of a folder), so that a walk
  // over the whole card can tell a card that stopped answering from the end of a folder.
  // A listing that goes past kMostFolderEntries ends there, as TxTimeout: the card did not
  // end it. A folder already listed is left as it is (TxOk). `received`, when given, counts
  // the entries the card delivered ("." and ".." included; more than kMostFolderEntries when
  // it went on too long).
  TxResult ListFolder(NameTreeNode* folder, std::uint32_t* received = nullptr);
  // Empties the model, then lists the card root and every folder along `path` (letter case
  // counts). The node at the path, or none.
  NameTreeNode* OpenPath(std::string_view path);
  // The node of the model at `path` (letter case ignored), or none; the card is not asked.
  NameTreeNode* FindNodeByPath(std::string_view path) const;
  // True when the card entry now has the new name; the node keeps its place. The card root
  // (and none) is refused without asking the card.
  bool RenameEntry(NameTreeNode* node, std::string_view newName);
  // The new, unlisted folder node, or none when the card refused.
  NameTreeNode* CreateFolder(NameTreeNode* parent, std::string_view name);
  // True when the card entry and its node (with everything below it) are gone. The card root
  // (and none) is refused without asking the card.
  bool DeleteEntry(NameTreeNode* node);

 private:
  CCardFolderTree& tree_;
  TransactionEngine& engine_;
  BusyCursor& busy_;
};

// The longest request the card takes whole: its receive buffer, like the program's, holds
// 256 bytes.
inline constexpr std::size_t kLongestRequest = 256;
// The longest card path of a folder whose listing still fits a request, and of a file whose
// size (and so the file) can be asked for.
std::size_t LongestListedFolderPath();
std::size_t LongestReceivedFilePath();

// The folder above `folder` (its parent, or one further up) whose entries `folder` repeats
// entry for entry (names, attributes, sizes), when those entries hold a folder: the card is then
// listing one folder again inside itself, and going down would never end. None otherwise, and
// for a folder not yet listed.
NameTreeNode* RepeatedFolder(const CCardFolderTree& model, NameTreeNode* folder);

// Card names and paths as they may be shown: every control character (below 0x20, and 0x7F)
// as \xNN, so that no name the card reports can move the cursor, set the terminal's title or
// forge a line. Everything else, Shift_JIS included, stays as it is.
std::string ShownName(std::string_view name);

// The card's 8.3 names: letters, digits and $&#%'()-@_^{}~! only; a file name has a base of
// 1 to 8 of them and, after at most one ".", an extension of 0 to 3; a folder name is 1 to 8
// of them without a ".".
bool IsValidFileName(std::string_view name);
bool IsValidFolderName(std::string_view name);

}  // namespace vantrel
