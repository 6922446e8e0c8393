/*
 * Turns the text of the file-name field into a list of names, then into full computer paths for a
 * transmit. SplitFileNameText walks the text left to right, taking each quoted name whole and each
 * unquoted run up to the next quote as one name. GatherTransmitPaths joins every name to the
 * folder and looks all the paths up in a single call. It then checks them in order and stops at
 * the first name that is missing or breaks the card's naming rule.
 */
#include "transfer/TransmitNames.h"

#include "card/CardOperations.h"
#include "transfer/ComputerFiles.h"

#include <optional>

namespace vantrel {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Text that is empty or all blanks gives an empty view; only spaces are trimmed, not tabs.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> SplitFileNameText(std::string_view text) {
  std::vector<std::string> names;
  // The cut comes before parsing, so a quoted name split by it is read as an unclosed quote.
  std::string_view rest = text.substr(0, kLongestFileNameText);
  auto keep = [&names](std::string_view name) {
    name = Trimmed(name);
    if (!name.empty()) names.emplace_back(name);
  };
  for (;;) {
    rest = Trimmed(rest);
    if (rest.empty()) break;
    const std::size_t quote = rest.find('"');
    if (quote == std::string_view::npos) {
      keep(rest);
      break;
    }
    // Unquoted text before a quote is one name even with blanks inside: `X Y "Z"` gives "X Y" and
    // "Z".
    if (quote > 0) {
      keep(rest.substr(0, quote));
      rest.remove_prefix(quote);
      continue;
    }
    const std::size_t closing = rest.find('"', 1);
    if (closing == std::string_view::npos) {
      // An unclosed quote makes everything after it one name.
      keep(rest.substr(1));
      break;
    }
    keep(rest.substr(1, closing - 1));
    // The closing quote and the blank that separates it from the next name.
    rest.remove_prefix(std::min(rest.size(), closing + 2));
  }
  return names;
}

std::vector<std::string> GatherTransmitPaths(const std::string& folder, std::string_view text,
                                             MessagePresenter& messages, const ComputerLookUps& computer) {
  const std::string base = WithTrailingSlash(folder);
  const std::vector<std::string> names = SplitFileNameText(text);
  std::vector<std::string> named;
  named.reserve(names.size());
  for (const std::string& name : names) named.push_back(base + name);
  // kinds is read by the same index as names, one entry per joined path.
  const std::vector<std::optional<ComputerKind>> kinds = computer.Kinds(named);

  std::vector<std::string> paths;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // No answer and kNone are both "not found"; the result is empty at the first such name.
    if (!kinds[i] || *kinds[i] == ComputerKind::kNone) {
      messages.ShowMessage(kMessageCannotFind, name);
      return {};
    }
    // Folders are skipped before the name rule, so a folder with a long name does not stop the
    // batch.
    if (*kinds[i] == ComputerKind::kFolder) continue;
    // Only the card's own names reach the card; this also keeps a name from reaching outside
    // the folder, since "/" is no card letter.
    if (!IsValidFileName(name)) {
      messages.ShowMessage(kMessageFileNameRule);
      return {};
    }
    paths.push_back(named[i]);
  }
  // Reached when every name was a folder or the text held no names.
  if (paths.empty()) messages.ShowMessage(kMessageSelectFile);
  return paths;
}

}  // namespace vantrel
