#pragma once
// Where the user's desktop folder is, which the Desktop of the computer folder listing shows.

#include <string>
#include <string_view>

namespace vantrel {

// The user's desktop folder: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config), else $HOME/Desktop. Nothing creates it.
[[nodiscard]] std::string DesktopFolderPath();
// The same from the text of a user-dirs.dirs file and the home folder.
[[nodiscard]] std::string DesktopFolderPathFrom(std::string_view userDirs, const std::string& home);

}  // namespace vantrel
