#pragma once
// What a drop of computer files onto a card folder may take. The window turns the drag's URLs
// into DroppedItems; the screen below decides, before anything moves, whether the drop as a
// whole goes to the transmit run, and when it does not, tells the user why in one message that
// names the first item it cannot take. No Qt; the window thread (the file-system look-ups are
// bounded by ComputerLookUps' deadline).

#include <string>
#include <vector>

#include "shell/MessageNumbers.h"
#include "shell/UserInterface.h"
#include "transfer/ComputerFiles.h"

namespace vantrel {

// One entry of a drop, as the drag's data names it.
struct DroppedItem {
  // A file URL of this computer (no host, or "localhost").
  bool local = false;
  // Local: the full "/"-separated path; otherwise the URL as text, to name it in the message.
  std::string path;
};

// Why a dropped item is not taken.
enum class DropRefusal {
  kNone,
  kNotLocal,     // not a file of this computer (message 42 with the URL)
  kMissing,      // nothing there, or the file system did not answer in time (message 6)
  kFolder,       // a folder or anything else that is not a file (message 43)
  kCardName,     // a name the card cannot hold (message 44)
  kNamedTwice,   // a name met before in the drop, letter case ignored (message 45)
};

// The first refusal of the drop and the item it concerns (its name, or the URL when not local).
struct DropVerdict {
  DropRefusal refusal = DropRefusal::kNone;
  std::string shown;
  // When nothing is refused: the full paths, in the order dropped.
  std::vector<std::string> paths;
};

// Screens `items` in order; the names alone are checked before the file system is asked.
[[nodiscard]] DropVerdict ScreenDroppedItems(const std::vector<DroppedItem>& items, const ComputerLookUps& computer);

// The message that says why, or 0 for a drop that is taken.
int MessageOfRefusal(DropRefusal refusal);

// ScreenDroppedItems, and the message of a refusal shown: the paths to transmit, or none when
// the user has been told why (an empty drop gives message 5).
[[nodiscard]] std::vector<std::string> TakeDroppedFiles(const std::vector<DroppedItem>& items, const ComputerLookUps& computer,
                                          MessagePresenter& messages);

}  // namespace vantrel
