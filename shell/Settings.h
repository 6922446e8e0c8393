#pragma once
// The settings kept between runs, without Qt, shared by the program and the command-line tool.
//
// Two stores, both small INI-style text files of "[Section]" lines and "Key=Value" lines
// (sections and keys compared without regard to letter case, as the profile files they mirror):
// - the INI file beside the executable, read only: section "Transmit" with the pacing of
//   transmitted blocks and the file type list. The program "Vantrel" reads "Vantrel.ini" beside
//   itself; the command-line tool reads the same "Vantrel.ini" beside itself, so both pace
//   alike when installed together.
// - the per-user store "$XDG_CONFIG_HOME/Zelmora/Vantrel.conf" ($HOME/.config when
//   XDG_CONFIG_HOME is unset or empty): section "MidiDevice" with "InID" and "OutID", section
//   "Settings" with "CurrentFolder" and the Control window's sizes. It is rewritten whole
//   through a new file renamed over it, keeping sections and keys it does not know.
// Missing files, sections or keys give the defaults silently. Read and written on the
// user-interface thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The INI file is written by hand; a number outside these bounds is a mistake, not a wish (a
// negative pause read as unsigned would hold every transfer for 49 days, a huge type count would
// read keys until memory runs out), so it gives the default as a missing key does.
inline constexpr long kMaxIntervalTime = 60000;  // the engine's longest wait for the instrument
inline constexpr long kMaxIntervalByteCount = 0x0FFFFFFF;  // the largest card file
inline constexpr long kMaxFileTypeCount = 256;

// The Control window's sizes, in pixels. Below these the window is no longer usable (an
// invisible 0 x 0 modal window blocks the whole program); above the largest a window system
// can show, a stored size is a broken file. Such a value reads, and is written, as the default.
inline constexpr int kMinCtrlDlgWidth = 240;
inline constexpr int kMinCtrlDlgHeight = 160;
inline constexpr int kMinCtrlDlgTreeWidth = 40;
inline constexpr int kMinCtrlDlgListWidth = 40;  // what the tree leaves to the list
inline constexpr int kMaxCtrlDlgSize = 32767;

struct AppSettings {
  // "Transmit", INI file.
  std::uint32_t intervalTime = 100;       // "IntervalTime(msec)"
  std::uint32_t intervalByteCount = 256;  // "IntervalByteCount"
  // Two strings per "FileType%d" entry: the description, then the pattern.
  std::vector<std::string> fileTypes;
  // "MidiDevice", per-user store.
  int inId = 0;
  int outId = 0;
  // "Settings", per-user store.
  std::string currentFolder;
  int ctrlDlgWidth = 560;
  int ctrlDlgHeight = 320;
  int ctrlDlgTreeWidth = 176;
  // Setup > Verify after Transmit: each transmitted file is read back and compared.
  bool verifyAfterTransmit = false;  // "VerifyAfterTransmit", 0 or 1
};

// The Control window's three sizes as the window is to open with them on a screen whose free
// area is screenWidth x screenHeight: the window no larger than that area and no smaller than
// its minimum, the tree at least its minimum and leaving the list at least its own (the tree
// and the list sit 9 pixels apart, borders and splitter).
struct ControlWindowSizes {
  int width = 560;
  int height = 320;
  int treeWidth = 176;
  bool operator==(const ControlWindowSizes&) const = default;
};
ControlWindowSizes FittedControlWindowSizes(ControlWindowSizes stored, int screenWidth, int screenHeight);

// A value as it stands after "Key=" in a file. A value that would not survive a line of its own
// (a line break, blanks at either end, which reading trims, or a leading double quote) is
// written in double quotes with \\, \", \n and \r escaped; a value in double quotes reads back
// without them, as profile files read quoted values. Other values stand as they are.
std::string EncodedValue(std::string_view value);
std::string DecodedValue(std::string_view text);

// One INI-style file in memory, in its own order. Get and Set deal in plain values; the file
// holds them encoded.
class ProfileFile {
 public:
  static ProfileFile Parse(std::string_view text);
  // Missing or unreadable: an empty file.
  static ProfileFile Load(const std::string& path);

  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Decimal, with an optional sign; anything else (or nothing) gives the default.
  long GetInt(std::string_view section, std::string_view key, long fallback) const;
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
  void Set(std::string_view section, std::string_view key, std::string_view value);

  std::string Text() const;
  // Writes the whole file through a new file renamed over `path`, making its folder first.
  [[nodiscard]] bool Save(const std::string& path) const;

 private:
  struct Line {
    std::string key;  // empty: a line kept as it stands (a comment or something unreadable)
    std::string text;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
  };
  Section* Find(std::string_view section);
  const Section* Find(std::string_view section) const;

  std::vector<Section> sections_;  // the first, unnamed, holds lines before any section
};

// "<folder of the running executable>/Vantrel.ini".
std::string IniFilePath();
// "$XDG_CONFIG_HOME/Zelmora/Vantrel.conf", or under $HOME/.config; empty when neither is set.
std::string UserStorePath();

// Section "Transmit" of the INI file into `settings`.
void ReadIniSettings(const ProfileFile& ini, AppSettings& settings);
// Sections "MidiDevice" and "Settings" of the per-user store into `settings`.
void ReadUserSettings(const ProfileFile& store, AppSettings& settings);

// Both, from their files.
AppSettings LoadSettings(const std::string& iniPath, const std::string& storePath);
// Written at once after the port setup.
[[nodiscard]] bool SaveMidiDevices(const std::string& storePath, int inId, int outId);
// Written at exit: CurrentFolder, the Control window's sizes and VerifyAfterTransmit.
[[nodiscard]] bool SaveWorkingSettings(const std::string& storePath, const AppSettings& settings);

}  // namespace vantrel
