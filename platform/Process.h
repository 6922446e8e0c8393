#pragma once
// The running process and its surroundings: where its executable lives, its id, the
// environment, the user's folders and language, and its arguments, all as UTF-8 text.

#include <optional>
#include <string>
#include <vector>

namespace vantrel::platform {

// The running executable's full path; empty when it cannot be read.
std::string ExecutablePath();
int ProcessId();
// The user's account number as text, for names that keep users apart; empty where the system
// has none.
std::string UserIdText();
// The variable's value; nothing when it is not set.
std::optional<std::string> EnvironmentValue(const char* name);
// The user's home folder ($HOME, else the account's); empty when there is none.
std::string HomeFolder();
// A text the system keeps among the user's settings of its own (the registry's current-user
// branch on Windows); nothing where it has none, or on a system without such a store.
std::optional<std::string> UserSystemSetting(const char* key, const char* name);
// Sets the variable, or removes it when `value` is nothing.
void SetEnvironmentValue(const char* name, const std::optional<std::string>& value);
// The folder that holds the user's settings of every program ($XDG_CONFIG_HOME, else
// $HOME/.config); empty when there is none.
std::string UserConfigFolder();
// The user's language as a locale name ("ja_JP"), for a system where the environment does not
// say it; empty where the environment is the only source.
std::string UserLocaleName();
// The command line's arguments, program first.
std::vector<std::string> Arguments(int argc, char** argv);

}  // namespace vantrel::platform
