#pragma once
// Where virtual MIDI devices live. Header-only, because both the port library (which connects
// to devices) and the stand-in instrument (which provides one) need the same answer and the
// library links against nothing else of the project.

#include <unistd.h>

#include <cstdlib>
#include <string>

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
  return "/tmp/vantrel-midi-" + std::to_string(::getuid());
}

}  // namespace vantrel::virtualmidi
