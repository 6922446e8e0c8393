/*
 * Reads and writes the program's INI-style settings files and maps them onto AppSettings.
 * ProfileFile parses text into sections of lines and keeps lines it cannot read exactly as they
 * were; Get decodes values, Set encodes them, and Text and Save write everything back in its
 * original order. LoadSettings reads the INI file first and then the per-user store. Each save
 * function loads the store afresh, sets only its own keys and saves the whole file, so sections
 * and keys it does not know survive. Out-of-range numbers fall back to their defaults both when
 * read and when written.
 */
#include "shell/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>

#include "base/ExecutableFolder.h"
#include "base/FileReplacement.h"
#include "platform/Files.h"
#include "platform/Process.h"

namespace vantrel {

namespace {

constexpr std::string_view kTransmit = "Transmit";
constexpr std::string_view kMidiDevice = "MidiDevice";
constexpr std::string_view kSettings = "Settings";

// Bytes are compared as unsigned char because std::tolower is undefined for negative values other
// than EOF.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Stripping '\r' lets files with CRLF line ends parse like LF ones. A line of blanks only gives an
// empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The value of a key whose number only makes sense within [least, most]; anything outside falls
// back to the default, as a missing key does.
long BoundedInt(const ProfileFile& file, std::string_view section, std::string_view key, long fallback,
                long least, long most) {
  // Example: "IntervalTime(msec)=-5" is below 0, so it gives 100, just as a missing key does.
  const long value = file.GetInt(section, key, fallback);
  return value < least || value > most ? fallback : value;
}

std::size_t NextSeparator(const std::string& path, std::size_t from) {
  for (std::size_t at = from; at < path.size(); ++at) {
    if (platform::IsSeparator(path[at])) return at;
  }
  return std::string::npos;
}

// Makes every folder along `folder` that is missing.
void MakeFolders(const std::string& folder) {
  // The search starts at 1 so a leading separator never yields an empty folder name. For "/a/b"
  // this makes "/a" and then, with npos, all of "/a/b" before stopping.
  for (std::size_t slash = NextSeparator(folder, 1); ; slash = NextSeparator(folder, slash + 1)) {
    // Those that stand already answer EEXIST; a folder that could not be made fails the save.
    (void)platform::MakeFolder(folder.substr(0, slash), 0700);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

// Section 0 is the unnamed section. Each header starts a new section, and a repeated name is kept
// as a separate section that Find never reaches. A line that is not an entry (blank, a comment,
// text without '=', or a line starting with '=') keeps its raw, untrimmed text. A final newline
// adds no empty line, because the loop stops once the rest is empty.
ProfileFile ProfileFile::Parse(std::string_view text) {
  ProfileFile file;
  file.sections_.push_back({});
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view line = Trimmed(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      file.sections_.push_back({std::string(Trimmed(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    const bool entry = equals != std::string_view::npos && equals > 0 && line.front() != ';' && line.front() != '#';
    file.sections_.back().lines.push_back(
        entry ? Line{std::string(Trimmed(line.substr(0, equals))), std::string(Trimmed(line.substr(equals + 1)))}
              : Line{{}, std::string(raw)});
  }
  return file;
}

ProfileFile ProfileFile::Load(const std::string& path) {
  // A missing file leaves the stream failed and the iterator range empty, so Parse returns just
  // the empty unnamed section.
  std::ifstream in(platform::PathOf(path), std::ios::binary);
  return Parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

const ProfileFile::Section* ProfileFile::Find(std::string_view section) const {
  // Starting at 1 keeps the unnamed section from matching any name, including an empty one.
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    if (SameText(sections_[i].name, section)) return &sections_[i];
  }
  return nullptr;
}

ProfileFile::Section* ProfileFile::Find(std::string_view section) {
  // The non-const overload reuses the const lookup so both overloads always agree.
  return const_cast<Section*>(std::as_const(*this).Find(section));
}

// Example: "  a" has leading blanks, so it becomes "\"  a\"". Only a leading quote forces quoting;
// a"b is written plain.
std::string EncodedValue(std::string_view value) {
  const bool plain = value.find_first_of("\n\r") == std::string_view::npos && Trimmed(value).size() == value.size() &&
                     !value.starts_with('"');
  if (plain) return std::string(value);
  std::string text = "\"";
  for (const char c : value) {
    switch (c) {
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      default: text += c;
    }
  }
  return text + '"';
}

std::string DecodedValue(std::string_view text) {
  // An unquoted text, or a lone quote character, is returned unchanged.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  const std::string_view inside = text.substr(1, text.size() - 2);
  std::string value;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char next = i + 1 < inside.size() ? inside[i + 1] : '\0';
    // A backslash before any other character, or at the end, is kept literally. So "\"a\\xb\""
    // reads as a\xb, while "\"a\\nb\"" reads as a, a line break, then b.
    if (inside[i] != '\\' || next == '\0' || std::string_view("\\\"nr").find(next) == std::string_view::npos) {
      value += inside[i];
      continue;
    }
    value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    ++i;
  }
  return value;
}

// When a key appears twice in a section, the first match wins and later copies are ignored.
std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const {
  const Section* found = Find(section);
  if (found == nullptr) return std::nullopt;
  for (const Line& line : found->lines) {
    if (!line.key.empty() && SameText(line.key, key)) return DecodedValue(line.text);
  }
  return std::nullopt;
}

long ProfileFile::GetInt(std::string_view section, std::string_view key, long fallback) const {
  const auto text = Get(section, key);
  if (!text) return fallback;
  std::string_view digits = *text;
  // std::from_chars rejects a leading '+', so it is removed here first; "+7" gives 7. A lone "+",
  // trailing text such as "12ms", or an overflow all give the fallback.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? value : fallback;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
  return Get(section, key).value_or(std::string(fallback));
}

// An existing key is rewritten in place, keeping its position and its original spelling. A new key
// goes to the end of its section, and a new section goes to the end of the file.
void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view plainValue) {
  const std::string value = EncodedValue(plainValue);
  Section* found = Find(section);
  if (found == nullptr) {
    sections_.push_back({std::string(section), {}});
    found = &sections_.back();
  }
  for (Line& line : found->lines) {
    if (!line.key.empty() && SameText(line.key, key)) {
      line.text = value;
      return;
    }
  }
  found->lines.push_back({std::string(key), std::string(value)});
}

std::string ProfileFile::Text() const {
  std::string text;
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    // The unnamed section gets no header. Every line gains a '\n', so a file that lacked a final
    // newline gains one.
    if (i > 0) text += "[" + sections_[i].name + "]\n";
    for (const Line& line : sections_[i].lines) {
      text += line.key.empty() ? line.text : line.key + "=" + line.text;
      text += '\n';
    }
  }
  return text;
}

bool ProfileFile::Save(const std::string& path) const {
  const std::size_t slash = platform::LastSeparator(path);
  // The check for slash > 0 avoids making a folder with an empty name for a path directly under
  // the root. Errors from MakeFolders are ignored, and a missing folder shows up as a failed
  // replacement.
  if (slash != std::string::npos && slash > 0) MakeFolders(path.substr(0, slash));
  const std::string text = Text();
  const auto bytes = std::as_bytes(std::span(text));
  // A link in place of the store is replaced, not followed: the store stays the program's own.
  return ReplaceFileWhole(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                          {.links = SymlinkPolicy::kReplaceLink, .newFileMode = std::nullopt, .keepOwner = false})
             .status == FileReplaceStatus::kReplaced;
}

std::string IniFilePath() { return ExecutableFolder() + "/Vantrel.ini"; }

std::string UserStorePath() {
  const std::string folder = platform::UserConfigFolder();
  // An empty result makes LoadSettings skip the store and makes both save functions return false.
  if (folder.empty()) return {};
  return folder + "/Zelmora/Vantrel.conf";
}

void ReadIniSettings(const ProfileFile& ini, AppSettings& settings) {
  settings.intervalTime = static_cast<std::uint32_t>(
      BoundedInt(ini, kTransmit, "IntervalTime(msec)", 100, 0, kMaxIntervalTime));
  settings.intervalByteCount = static_cast<std::uint32_t>(
      BoundedInt(ini, kTransmit, "IntervalByteCount", 256, 0, kMaxIntervalByteCount));
  const long count = BoundedInt(ini, kTransmit, "FileTypeCount", 0, 0, kMaxFileTypeCount);
  const std::string separator = ini.GetString(kTransmit, "FileTypeSeparate", ";");
  settings.fileTypes.clear();
  // Each entry adds two strings, even when its key is missing. Only the separator's first
  // character splits, at its first occurrence. With ";" the entry "MIDI;*.mid" gives "MIDI" and
  // "*.mid"; an entry without it, or an empty separator, gives the whole entry and an empty
  // pattern.
  for (long n = 1; n <= count; ++n) {
    const std::string entry = ini.GetString(kTransmit, "FileType" + std::to_string(n), "");
    const std::size_t at = separator.empty() ? std::string::npos : entry.find(separator.front());
    settings.fileTypes.push_back(entry.substr(0, at));
    settings.fileTypes.push_back(at == std::string::npos ? std::string() : entry.substr(at + 1));
  }
}

ControlWindowSizes FittedControlWindowSizes(ControlWindowSizes stored, int screenWidth, int screenHeight) {
  // A screen smaller than the minimum (or one that reports no size) leaves the minimum.
  const auto fit = [](int value, int least, int most) { return std::max(least, std::min(value, std::max(least, most))); };
  ControlWindowSizes sizes;
  sizes.width = fit(stored.width, kMinCtrlDlgWidth, std::min(screenWidth, kMaxCtrlDlgSize));
  sizes.height = fit(stored.height, kMinCtrlDlgHeight, std::min(screenHeight, kMaxCtrlDlgSize));
  sizes.treeWidth = fit(stored.treeWidth, kMinCtrlDlgTreeWidth, sizes.width - 9 - kMinCtrlDlgListWidth);
  return sizes;
}

void ReadUserSettings(const ProfileFile& store, AppSettings& settings) {
  // Device ids are not range-checked. VerifyAfterTransmit is true only for exactly 1, so "2" reads
  // as false.
  settings.inId = static_cast<int>(store.GetInt(kMidiDevice, "InID", 0));
  settings.outId = static_cast<int>(store.GetInt(kMidiDevice, "OutID", 0));
  settings.currentFolder = store.GetString(kSettings, "CurrentFolder", "");
  settings.verifyAfterTransmit = store.GetInt(kSettings, "VerifyAfterTransmit", 0) == 1;
  const AppSettings defaults;
  settings.ctrlDlgWidth = static_cast<int>(
      BoundedInt(store, kSettings, "CtrlDlgWidth", defaults.ctrlDlgWidth, kMinCtrlDlgWidth, kMaxCtrlDlgSize));
  settings.ctrlDlgHeight = static_cast<int>(
      BoundedInt(store, kSettings, "CtrlDlgHeight", defaults.ctrlDlgHeight, kMinCtrlDlgHeight, kMaxCtrlDlgSize));
  settings.ctrlDlgTreeWidth = static_cast<int>(BoundedInt(store, kSettings, "CtrlDlgTreeWidth",
                                                          defaults.ctrlDlgTreeWidth, kMinCtrlDlgTreeWidth,
                                                          kMaxCtrlDlgSize));
}

// Fields not found in either file keep the AppSettings initializers.
AppSettings LoadSettings(const std::string& iniPath, const std::string& storePath) {
  AppSettings settings;
  ReadIniSettings(ProfileFile::Load(iniPath), settings);
  if (!storePath.empty()) ReadUserSettings(ProfileFile::Load(storePath), settings);
  return settings;
}

bool SaveMidiDevices(const std::string& storePath, int inId, int outId) {
  if (storePath.empty()) return false;
  // If the store is missing or unreadable it loads as empty, so the saved file then holds only
  // these two keys.
  ProfileFile store = ProfileFile::Load(storePath);
  store.Set(kMidiDevice, "InID", std::to_string(inId));
  store.Set(kMidiDevice, "OutID", std::to_string(outId));
  return store.Save(storePath);
}

bool SaveWorkingSettings(const std::string& storePath, const AppSettings& settings) {
  if (storePath.empty()) return false;
  ProfileFile store = ProfileFile::Load(storePath);
  store.Set(kSettings, "CurrentFolder", settings.currentFolder);
  store.Set(kSettings, "VerifyAfterTransmit", settings.verifyAfterTransmit ? "1" : "0");
  // A size that would not read back is not written either: the next start would open on it.
  const AppSettings defaults;
  // This uses the same bounds as ReadUserSettings. Example: width 100 is below 240, so 560 is
  // written.
  const auto bounded = [](int value, int fallback, int least) {
    return std::to_string(value < least || value > kMaxCtrlDlgSize ? fallback : value);
  };
  store.Set(kSettings, "CtrlDlgWidth", bounded(settings.ctrlDlgWidth, defaults.ctrlDlgWidth, kMinCtrlDlgWidth));
  store.Set(kSettings, "CtrlDlgHeight", bounded(settings.ctrlDlgHeight, defaults.ctrlDlgHeight, kMinCtrlDlgHeight));
  store.Set(kSettings, "CtrlDlgTreeWidth",
            bounded(settings.ctrlDlgTreeWidth, defaults.ctrlDlgTreeWidth, kMinCtrlDlgTreeWidth));
  return store.Save(storePath);
}

}  // namespace vantrel
