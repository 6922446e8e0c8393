#pragma once
// Result codes of the device layer. They keep the numbers of the system MIDI services the
// program was first written against, because callers store them (`lastResult`) and show their
// texts: 0 is success, the general codes run from 1, the MIDI codes from 64.

#include <cstdint>
#include <string_view>

namespace vantrel::portlink {

using MidiResult = std::uint32_t;

inline constexpr MidiResult kMidiNoError = 0;
inline constexpr MidiResult kMidiError = 1;
inline constexpr MidiResult kMidiBadDeviceId = 2;
inline constexpr MidiResult kMidiAllocated = 4;
inline constexpr MidiResult kMidiInvalidHandle = 5;
inline constexpr MidiResult kMidiNoDriver = 6;
inline constexpr MidiResult kMidiNoMemory = 7;
inline constexpr MidiResult kMidiBadErrorNumber = 9;
inline constexpr MidiResult kMidiInvalidParameter = 11;
inline constexpr MidiResult kMidiUnprepared = 64;
inline constexpr MidiResult kMidiStillPlaying = 65;
inline constexpr MidiResult kMidiNotReady = 67;
inline constexpr MidiResult kMidiNoDevice = 68;

// The text of |code|, or empty for a code the layer never returns.
std::string_view MidiErrorText(MidiResult code);

}  // namespace vantrel::portlink
