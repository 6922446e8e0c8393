#pragma once
// Where virtual MIDI devices live and which files in there are devices. Header-only, because
// the port library (which connects to devices), the stand-in instrument (which provides one)
// and the program (which tells a virtual device from a cable) need the same answer, and the
// library links against nothing else of the project.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"

namespace vantrel::virtualmidi {

inline constexpr const char* kSocketSuffix = ".midi";
inline constexpr const char* kLockSuffix = ".midi.lock";
inline constexpr std::size_t kMaxProductNameBytes = 31;

// $VANTREL_MIDI_DIR when set and not empty; else $XDG_RUNTIME_DIR/vantrel-midi when
// XDG_RUNTIME_DIR is set; else /tmp/vantrel-midi-<uid>.
inline std::string DeviceDirectory() {
  if (const char* dir = std::getenv("VANTREL_MIDI_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    return std::string(runtime) + "/vantrel-midi";
  }
  return "/tmp/vantrel-midi-" + platform::UserIdText();
}

// A device's name: its socket file's name without the common suffix.
inline std::string_view DeviceName(std::string_view file) {
  return file.substr(0, file.size() - std::string_view(kSocketSuffix).size());
}

// The socket files of the devices in |directory|, in device order: by the device names, since
// the common suffix would otherwise take part ("Synth 2.midi" before "Synth.midi").
inline std::vector<std::string> DeviceFiles(const std::string& directory) {
  std::vector<std::string> files = platform::SocketFilesIn(directory, kSocketSuffix);
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return DeviceName(a) < DeviceName(b);
  });
  return files;
}

}  // namespace vantrel::virtualmidi
