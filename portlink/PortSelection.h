#pragma once
// How the library picks its defaults once it is loaded: each port's device from the MIDI
// mapper's current instrument, and the language of the setup dialog from the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

// $XDG_CONFIG_HOME (or ~/.config)/Microsoft/Windows/CurrentVersion/Multimedia/MIDIMap.conf
std::string MidiMapPath();

// The value of CurrentInstrument in the MIDI mapper's file, or nothing when the file or the
// value is missing.
std::optional<std::string> ReadCurrentInstrument();
std::optional<std::string> ParseCurrentInstrument(std::string_view content);

// The first device of |kind| whose product name equals |instrument| byte for byte; 0 when
// there is none or no instrument is known. Devices without a readable name are passed over.
std::uint32_t DefaultDeviceId(MidiDeviceLayer& devices, PortKind kind,
                              const std::optional<std::string>& instrument);

// The product names of the devices of |kind| in device order. A device whose name cannot be
// read is listed under a placeholder, so that list positions stay device ids.
std::vector<std::string> DeviceNames(MidiDeviceLayer& devices, PortKind kind, bool japanese);

// Japanese when the first of LC_ALL, LC_MESSAGES, LANG that is set and not empty names the
// language "ja".
bool IsJapaneseLocale();
bool IsJapaneseLocaleName(std::string_view localeName);

}  // namespace vantrel::portlink
