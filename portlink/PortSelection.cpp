/*
 * Works out the library's defaults from outside settings. ReadCurrentInstrument asks the system
 * setting first and only then reads the mapper's file, which ParseCurrentInstrument scans for a
 * CurrentInstrument line; DefaultDeviceId then looks that name up among the devices of one kind.
 * DeviceNames builds the lists the setup dialog shows, and IsJapaneseLocale picks the dialog's
 * language from the locale variables, falling back to the system's own locale name.
 */
#include "portlink/PortSelection.h"

#include <fstream>
#include <iterator>

#include "platform/Files.h"
#include "platform/Process.h"

namespace vantrel::portlink {
namespace {

constexpr std::string_view kCurrentInstrumentKey = "CurrentInstrument";
constexpr const char* kMidiMapKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Multimedia\\MIDIMap";
// The file mirrors one registry key; anything larger is not that file.
constexpr std::size_t kMaxMidiMapBytes = 64 * 1024;

// Strips spaces and tabs at both ends, e.g. "  ab \t" gives "ab"; a text of nothing but blanks
// gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Only A to Z are folded, by adding 32, so any other byte, including those of non-ASCII
// characters, must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string MidiMapPath() {
  std::string base;
  // A variable that is set but empty counts as unset, so the path falls back to the home folder's
  // .config.
  if (const auto config = platform::EnvironmentValue("XDG_CONFIG_HOME"); config && !config->empty()) {
    base = *config;
  } else {
    base = platform::HomeFolder() + "/.config";
  }
  return base + "/Microsoft/Windows/CurrentVersion/Multimedia/MIDIMap.conf";
}

// The first matching line wins and later ones are ignored; a last line without a newline is still
// read. Example: ` currentinstrument = "My Synth " ` followed by CR gives "My Synth ".
std::optional<std::string> ParseCurrentInstrument(std::string_view content) {
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    // Without an '=' the key is the whole line, and the check below passes over it.
    const std::size_t equals = line.find('=');
    const std::string_view key = Trimmed(line.substr(0, equals));
    // Section headers, comments and other values have no "CurrentInstrument=" to match.
    if (equals == std::string_view::npos || !EqualsIgnoringAsciiCase(key, kCurrentInstrumentKey)) {
      continue;
    }
    std::string_view value = Trimmed(line.substr(equals + 1));
    // Quotes keep spaces at the ends of a name.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::nullopt;
}

std::optional<std::string> ReadCurrentInstrument() {
  // Where the system keeps the mapper's setting itself, that is the one.
  if (std::optional<std::string> stored =
          platform::UserSystemSetting(kMidiMapKey, std::string(kCurrentInstrumentKey).c_str())) {
    return stored;
  }
  std::ifstream file(platform::PathOf(MidiMapPath()), std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  std::string content;
  // Only the first kMaxMidiMapBytes are read and parsed; gcount trims the buffer to what the file
  // actually held.
  content.resize(kMaxMidiMapBytes);
  file.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(file.gcount()));
  return ParseCurrentInstrument(content);
}

std::uint32_t DefaultDeviceId(MidiDeviceLayer& devices, PortKind kind,
                              const std::optional<std::string>& instrument) {
  // No known instrument and no matching name both give device 0, so the caller cannot tell them
  // apart.
  if (!instrument) {
    return 0;
  }
  const std::uint32_t count = devices.DeviceCount(kind);
  for (std::uint32_t id = 0; id < count; ++id) {
    std::string name;
    // Unlike the key in the file, the name must match byte for byte; a device whose name cannot be
    // read never matches.
    if (devices.ProductName(kind, id, name) == kMidiNoError && name == *instrument) {
      return id;
    }
  }
  return 0;
}

std::vector<std::string> DeviceNames(MidiDeviceLayer& devices, PortKind kind, bool japanese) {
  std::vector<std::string> names;
  const std::uint32_t count = devices.DeviceCount(kind);
  for (std::uint32_t id = 0; id < count; ++id) {
    std::string name;
    if (devices.ProductName(kind, id, name) != kMidiNoError) {
      // The placeholder keeps the list index equal to the device id.
      name = (japanese ? "(名前のないデバイス " : "(unnamed device ") + std::to_string(id) + ")";
    }
    names.push_back(std::move(name));
  }
  return names;
}

bool IsJapaneseLocaleName(std::string_view localeName) {
  // The language is the text before the first '_', '.' or '@', e.g. "ja_JP.UTF-8" gives "ja"; "C"
  // or "japanese" do not match.
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  return language == "ja";
}

bool IsJapaneseLocale() {
  // The first variable that is set and not empty decides even when it is not Japanese, e.g.
  // LC_ALL=en_US with LANG=ja_JP gives false.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const auto value = platform::EnvironmentValue(variable); value && !value->empty()) {
      return IsJapaneseLocaleName(*value);
    }
  }
  // A system that keeps the user's language elsewhere says it here; elsewhere it is empty.
  return IsJapaneseLocaleName(platform::UserLocaleName());
}

}  // namespace vantrel::portlink
