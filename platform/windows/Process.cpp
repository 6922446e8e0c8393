#include "platform/Process.h"

// windows.h (through Wide.h) before the shell's header, which builds on it.
#include "platform/windows/Wide.h"

#include <shellapi.h>

#include <cstdlib>

namespace vantrel::platform {

using windows::Utf8;
using windows::Wide;

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return Utf8(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

std::string UserIdText() { return {}; }

std::optional<std::string> EnvironmentValue(const char* name) {
  const wchar_t* value = ::_wgetenv(Wide(name).c_str());
  if (value == nullptr) return std::nullopt;
  return Utf8(value);
}

// An empty value removes the variable; an empty one cannot be set.
void SetEnvironmentValue(const char* name, const std::optional<std::string>& value) {
  ::_wputenv_s(Wide(name).c_str(), value ? Wide(*value).c_str() : L"");
}

std::string HomeFolder() {
  if (auto profile = EnvironmentValue("USERPROFILE"); profile && !profile->empty()) return *profile;
  return {};
}

std::optional<std::string> UserSystemSetting(const char* key, const char* name) {
  const std::wstring wideKey = Wide(key);
  const std::wstring wideName = Wide(name);
  DWORD bytes = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), wideName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), wideName.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(::wcsnlen(value.c_str(), value.size()));
  return Utf8(value);
}

// The roaming application data folder; the environment may point elsewhere the same way as on
// other systems.
std::string UserConfigFolder() {
  if (auto config = EnvironmentValue("XDG_CONFIG_HOME"); config && !config->empty()) return *config;
  if (auto appData = EnvironmentValue("APPDATA"); appData && !appData->empty()) return *appData;
  return {};
}

std::string UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  std::string text = Utf8(name);
  // "ja-JP" in the form the environment uses elsewhere.
  for (char& c : text) {
    if (c == '-') c = '_';
  }
  return text;
}

// The narrow arguments are in the system's code page, which cannot hold every name; the wide
// command line can.
std::vector<std::string> Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) ::LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace vantrel::platform
