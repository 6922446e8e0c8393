/*
 * Finds the user's desktop folder from XDG_DESKTOP_DIR in user-dirs.dirs. DesktopFolderPath
 * gathers the home folder and the file's text from the environment, and DesktopFolderPathFrom
 * parses that text alone, so any text and home can be given to it.
 */
#include "browse/DesktopFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "browse/ComputerFolder.h"

namespace vantrel {

std::string DesktopFolderPathFrom(std::string_view userDirs, const std::string& home) {
  // Used when no line gives an understood value; with no home it is "/Desktop".
  const std::string fallback = JoinFolderPath(home.empty() ? "/" : home, "Desktop");
  std::string found;
  while (!userDirs.empty()) {
    const std::size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    userDirs.remove_prefix(end == std::string_view::npos ? userDirs.size() : end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    static constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
    // The key must start the line once leading blanks are removed, so commented lines and other
    // keys are passed over.
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    // A backslash keeps the next byte as written, so \" adds a quote without closing the value; a
    // value with no closing quote skips the line.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed) continue;
    // The value is "$HOME/..." or an absolute path; anything else is not understood.
    static constexpr std::string_view kHome = "$HOME";
    // Only "$HOME" alone or followed by "/" is replaced: "$HOME/Desktop" with home "/home/u" gives
    // "/home/u/Desktop", while "$HOMEx" is not understood.
    if (value.substr(0, kHome.size()) == kHome && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      value = (home.empty() ? std::string() : home) + value.substr(kHome.size());
    } else if (value.empty() || value.front() != '/') {
      continue;
    }
    found = value;  // the last assignment counts, as in the shell
  }
  // When the last understood value is empty, as "$HOME" is with no home, the fallback is returned.
  if (found.empty()) return fallback;
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found.empty() ? std::string("/") : found;
}

std::string DesktopFolderPath() {
  std::string home;
  // A set, non-empty HOME is used first; otherwise the password entry of the current user gives
  // the home.
  if (const char* value = std::getenv("HOME"); value != nullptr && *value != '\0') {
    home = value;
  } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  std::string configHome;
  // XDG_CONFIG_HOME counts only when it is an absolute path.
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/') {
    configHome = value;
  } else {
    configHome = JoinFolderPath(home.empty() ? "/" : home, ".config");
  }
  std::ifstream file(JoinFolderPath(configHome, "user-dirs.dirs"));
  std::ostringstream text;
  // A missing file leaves the text empty, which leads to the fallback path.
  if (file) text << file.rdbuf();
  return DesktopFolderPathFrom(text.str(), home);
}

}  // namespace vantrel
