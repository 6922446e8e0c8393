#pragma once
// The decisions of the transfer dialog's card pane that need no window: which card files a
// file-type pattern lets through, the name proposed for a new card folder, the text of the
// file-name field for a selection, the size column's text, the combo's icons and indentation,
// and what becomes of a name typed for a new folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/MessageNumbers.h"

namespace vantrel {

// Whether the card file `name` matches the file-type `pattern` ("*.mid", "*.m?d", "*.*"). A
// pattern without "." matches every name. The pattern's extension (after its first ".") is held
// against the name's (after its last ".", empty without one): a "*" cuts both before it, "?"
// stands for any one character, and letters match without regard to case.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// The first of `base`, `base`(2), `base`(3) ... for which `taken` answers false.
std::string ProposedFolderName(std::string_view base, const std::function<bool(const std::string&)>& taken);

// One selected entry of the card list.
struct SelectedCardEntry {
  std::string_view name;
  bool isFile = false;
};

// The text of the file-name field after the selection changed, or none when the field stays as
// it is (nothing selected). One file: its name; one folder: empty; two or more: the files'
// names, each in double quotes, separated by one blank.
std::optional<std::string> FileNameFieldText(const std::vector<SelectedCardEntry>& selection);

// The size column's text: "%dKB" of whole kilobytes rounded up; empty for a negative size (a
// folder).
std::string SizeText(std::int64_t size);

// The icon slot of combo item `index` among `count`: the card for the first, the open folder
// for the last, a folder between.
int ComboItemSlot(int index, int count);
// How far combo item `index` is drawn from the item's left edge: 4 pixels, and in the drop-down
// list 8 more per level.
int ComboItemIndent(int index, bool inDropDown);

// What becomes of the name typed for a new folder, given whether an entry already has that path.
enum class NewFolderVerdict { kCreate, kNameTaken, kBadName };
NewFolderVerdict JudgeNewFolderName(std::string_view name, bool pathTaken);

}  // namespace vantrel
