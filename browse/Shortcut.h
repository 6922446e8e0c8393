#pragma once
// Shortcuts on the computer: a symbolic link stands for a shortcut, and the file or folder it
// finally leads to is its target.

#include <optional>
#include <string>

namespace vantrel {

// Whether `path` itself is a shortcut (a symbolic link, whatever it points at).
[[nodiscard]] bool IsShortcut(const std::string& path);

// The absolute path of the existing file or folder the shortcut `path` leads to, through any
// chain of links; none when `path` is no shortcut, or its chain is broken or goes round in a
// loop. Reports nothing to the user: callers treat a shortcut without target as a plain file.
[[nodiscard]] std::optional<std::string> ResolveShortcut(const std::string& path);

}  // namespace vantrel
