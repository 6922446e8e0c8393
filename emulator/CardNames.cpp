/*
 * Checks and compares the card names and paths that arrive in messages, working only on the text
 * it is given. The name checks share one character test. Comparison is left to CompareCardNames,
 * while pattern matching folds ASCII letters itself. ParseCardPath runs every path component
 * through IsCardFileName, so each name it returns is already valid.
 */
#include "emulator/CardNames.h"

#include <algorithm>

#include "card/CardFolderTree.h"

namespace vantrel::emulator {
namespace {

constexpr std::string_view kAllowedPunctuation = "$&#%'()-@_^{}~!";
constexpr std::size_t kMaxBaseLength = 8;
constexpr std::size_t kMaxExtensionLength = 3;

// Only ASCII letters, digits and the listed punctuation pass; '.', '\\', space and every byte
// above 127 are refused.
bool IsAllowedCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kAllowedPunctuation.find(c) != std::string_view::npos;
}

bool AllAllowed(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsAllowedCharacter);
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsCardFileName(std::string_view name) {
  // The first dot splits the name: "SONG.MID" gives base "SONG" and extension "MID". In "A.B.C"
  // the extension "B.C" holds a dot and fails, and "." has an empty base.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return !base.empty() && base.size() <= kMaxBaseLength && AllAllowed(base) &&
         extension.size() <= kMaxExtensionLength && AllAllowed(extension);
}

bool IsCardFolderName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxBaseLength && AllAllowed(name);
}

bool SameCardName(std::string_view a, std::string_view b) { return CompareCardNames(a, b) == 0; }

bool CardNameLess(std::string_view a, std::string_view b) { return CompareCardNames(a, b) < 0; }

bool MatchesCardPattern(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point: linear in practice and never recursive, so a
  // hostile pattern of many stars cannot exhaust the stack.
  std::size_t p = 0, n = 0, starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (starAt != std::string_view::npos) {
      // After a star, a mismatch retries with the star absorbing one more name character. For
      // example "*D" against "ADD" first ties the D to the middle 'D', runs out of pattern at the
      // last one, then retries with the star covering "AD".
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::vector<std::string>> ParseCardPath(std::string_view path) {
  // For example "0:\SONGS\A.MID" gives {"SONGS", "A.MID"} and "0:" alone gives an empty list,
  // while "0:\" and "0:\A\" fail on the empty name after the last backslash.
  if (!path.starts_with(kCardRoot)) return std::nullopt;
  std::string_view rest = path.substr(kCardRoot.size());
  std::vector<std::string> names;
  while (!rest.empty()) {
    if (rest.front() != '\\') return std::nullopt;
    rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find('\\'), rest.size());
    const std::string_view name = rest.substr(0, end);
    if (!IsCardFileName(name)) return std::nullopt;
    names.emplace_back(name);
    rest.remove_prefix(end);
  }
  return names;
}

}  // namespace vantrel::emulator
