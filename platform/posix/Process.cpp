/*
 * Answers the process questions from Linux's /proc, the C library's environment calls and the
 * password database, passing bytes through as they stand.
 */
#include "platform/Process.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

namespace vantrel::platform {

std::string ExecutablePath() {
  std::array<char, 4096> path{};
  // readlink writes no terminating NUL, so the length it returns bounds the copy.
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  return std::string(path.data(), static_cast<std::size_t>(length));
}

int ProcessId() { return static_cast<int>(::getpid()); }

// The account number in decimal: uid 1000 gives "1000".
std::string UserIdText() { return std::to_string(::getuid()); }

std::optional<std::string> EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

std::string HomeFolder() {
  // An empty HOME counts as unset and falls back to the account's entry in the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return {};
}

std::optional<std::string> UserSystemSetting(const char* /*key*/, const char* /*name*/) { return std::nullopt; }

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Empty values count as unset: with only HOME=/home/a set, the answer is /home/a/.config.
  if (config != nullptr && *config != '\0') return config;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::string(home) + "/.config";
  }
  return {};
}

std::string UserLocaleName() { return {}; }

// The argv bytes are taken as they stand, to be read as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace vantrel::platform
