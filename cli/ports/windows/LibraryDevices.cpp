// The devices on Windows, as the port library numbers them there: the library's winmm layer
// opens the system's MIDI devices by the system's own numbers and serves no virtual devices, so
// the system's list in its order is the library's list.

#include "cli/ports/LibraryDevices.h"

// windows.h before the multimedia header, which builds on it.
#include <windows.h>
#include <mmsystem.h>

namespace vantrel::cli {

namespace {

std::string Utf8(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::optional<MidiDevices> ReadLibraryDevices(PortLibrary& /*port*/) {
  MidiDevices devices;
  for (UINT id = 0, count = ::midiInGetNumDevs(); id < count; ++id) {
    MIDIINCAPSW caps{};
    devices.inputs.push_back(::midiInGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR ? Utf8(caps.szPname)
                                                                                            : std::string());
  }
  for (UINT id = 0, count = ::midiOutGetNumDevs(); id < count; ++id) {
    MIDIOUTCAPSW caps{};
    devices.outputs.push_back(::midiOutGetDevCapsW(id, &caps, sizeof caps) == MMSYSERR_NOERROR ? Utf8(caps.szPname)
                                                                                              : std::string());
  }
  return devices;
}

}  // namespace vantrel::cli
