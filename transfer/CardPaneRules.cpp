/*
 * Pure functions behind the card pane, none keeping state: extension matching for file-type
 * patterns, a free name for a new folder, the file-name field's text, the size text, the combo's
 * slot and indent numbers and the verdict on a typed folder name. ProposedFolderName learns which
 * names exist only through the callback it is given.
 */
#include "transfer/CardPaneRules.h"

#include <algorithm>

#include "card/CardOperations.h"

namespace vantrel {

namespace {
// Only 'A' to 'Z' fold; every other byte, 0x80 and up included, keeps its value.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The first byte of a two-byte Shift_JIS character, whose second byte may look like a letter.
bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  const std::size_t patternDot = pattern.find('.');
  // With no dot in the pattern, a bare "*" lets every name through.
  if (patternDot == std::string_view::npos) return true;
  std::string_view patternExtension = pattern.substr(patternDot + 1);
  const std::size_t nameDot = name.rfind('.');
  std::string_view nameExtension =
      nameDot == std::string_view::npos ? std::string_view() : name.substr(nameDot + 1);
  // Whatever follows a "*" matches anything, so both extensions end before it.
  const std::size_t star = patternExtension.find('*');
  if (star != std::string_view::npos) {
    patternExtension = patternExtension.substr(0, star);
    nameExtension = nameExtension.substr(0, std::min(star, nameExtension.size()));
  }
  // "*.m?d" against "song.MID": extensions "m?d" and "MID" are both three long, m and M fold, "?"
  // passes, d and D fold, so it matches. With "*.*" the star cuts both to empty, so any name
  // matches, even one without a dot.
  if (patternExtension.size() != nameExtension.size()) return false;
  bool secondByte = false;
  for (std::size_t i = 0; i < patternExtension.size(); ++i) {
    const char p = patternExtension[i], n = nameExtension[i];
    // Only ASCII letters fold; the second byte of a two-byte character compares as it is.
    const bool fold = !secondByte;
    // The lead-byte test is made on the name's byte; the byte after a lead byte is compared
    // exactly, even when it has a lead byte's value itself.
    secondByte = !secondByte && IsLeadByte(n);
    if (p == '?') continue;
    if (fold ? FoldCase(p) != FoldCase(n) : p != n) return false;
  }
  return true;
}

std::string ProposedFolderName(std::string_view base, const std::function<bool(const std::string&)>& taken) {
  std::string name(base);
  // With "NEWDIR" and "NEWDIR(2)" taken, the loop returns "NEWDIR(3)".
  for (int n = 2; taken(name); ++n) name = std::string(base) + "(" + std::to_string(n) + ")";
  return name;
}

std::optional<std::string> FileNameFieldText(const std::vector<SelectedCardEntry>& selection) {
  if (selection.empty()) return std::nullopt;
  if (selection.size() == 1) {
    return selection.front().isFile ? std::string(selection.front().name) : std::string();
  }
  std::string text;
  for (const SelectedCardEntry& entry : selection) {
    if (!entry.isFile) continue;
    if (!text.empty()) text += ' ';
    text += '"';
    text += entry.name;
    text += '"';
  }
  return text;
}

std::string SizeText(std::int64_t size) {
  if (size < 0) return {};
  // Rounds up: 1 and 1024 bytes give "1KB", 1025 gives "2KB", 0 gives "0KB".
  return std::to_string((size + 1023) / 1024) + "KB";
}

int ComboItemSlot(int index, int count) {
  // The first item keeps its slot even when it is also the last, so a count of 1 gives the first
  // slot.
  if (index == 0) return 7;
  return index == count - 1 ? 9 : 8;
}

// A negative index indents as level 0; index 2 in the drop-down gives 4 + 16 = 20.
int ComboItemIndent(int index, bool inDropDown) { return 4 + (inDropDown ? 8 * std::max(index, 0) : 0); }

NewFolderVerdict JudgeNewFolderName(std::string_view name, bool pathTaken) {
  // An empty name is a bad name whatever pathTaken says; for any other name a taken path is
  // reported before its validity is checked.
  if (!name.empty() && pathTaken) return NewFolderVerdict::kNameTaken;
  if (name.empty() || !IsValidFolderName(name)) return NewFolderVerdict::kBadName;
  return NewFolderVerdict::kCreate;
}

}  // namespace vantrel
