#pragma once
// The card's naming rules as the instrument applies them: 8.3 names over a small character set,
// compared without regard to letter case, and card paths ("0:" then backslash-separated names).
// Everything here reads untrusted text from messages; nothing here touches the host.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::emulator {

// A name the card can hold: at most one '.', a base of 1 to 8 allowed characters and an
// extension of 0 to 3. "." and ".." are not names.
bool IsCardFileName(std::string_view name);
// A name for a new folder: 1 to 8 allowed characters, no '.'.
bool IsCardFolderName(std::string_view name);

// Names compare as the card panes order them (CompareCardNames): letters without case.
bool SameCardName(std::string_view a, std::string_view b);
bool CardNameLess(std::string_view a, std::string_view b);

// A listing pattern: '*' matches any run of characters, '?' any one, letters without case.
bool MatchesCardPattern(std::string_view pattern, std::string_view name);

inline constexpr std::string_view kCardRoot = "0:";

// The names below the card root, each a valid card name; empty for the root itself. nullopt
// for anything else: another drive, an empty or invalid component, "." or "..", a trailing
// backslash.
[[nodiscard]] std::optional<std::vector<std::string>> ParseCardPath(std::string_view path);

}  // namespace vantrel::emulator
