// The devices on Windows, as the port library numbers them there: the library's winmm layer
// opens the system's MIDI devices by the system's own numbers and serves no virtual devices, so
// the system's list in its order is the library's list.

#include "cli/ports/LibraryDevices.h"

// windows.h before the multimedia header, which builds on it.
#include <windows.h>
#include <mmsystem.h>

#include "platform/windows/Wide.h"

namespace vantrel::cli {

std::optional<MidiDevices> ReadLibraryDevices(PortLibrary& /*port*/) {
  MidiDevices devices;
  for (UINT id = 0, count = ::midiInGetNumDevs(); id < count; ++id) {
    MIDIINCAPSW caps{};
    const bool named = ::midiInGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR;
    devices.inputs.push_back(named ? platform::windows::Utf8(caps.szPname) : std::string());
  }
  for (UINT id = 0, count = ::midiOutGetNumDevs(); id < count; ++id) {
    MIDIOUTCAPSW caps{};
    const bool named = ::midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR;
    devices.outputs.push_back(named ? platform::windows::Utf8(caps.szPname) : std::string());
  }
  return devices;
}

}  // namespace vantrel::cli
