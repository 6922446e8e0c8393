/*
 * Maps each known result code to a sentence the program can show.
 */
#include "portlink/MidiResult.h"

namespace vantrel::portlink {

// Returns a view of a string literal, so the text outlives every call and the caller may keep it.
std::string_view MidiErrorText(MidiResult code) {
  switch (code) {
    // Success has text too, so ErrorText reports no error for it.
    case kMidiNoError:
      return "The specified command was carried out.";
    case kMidiError:
      return "Undefined external error.";
    case kMidiBadDeviceId:
      return "A device ID has been used that is out of range for your system.";
    case kMidiAllocated:
      return "The specified device is already in use. Wait until it is free, and then try "
             "again.";
    case kMidiInvalidHandle:
      return "The specified device handle is invalid.";
    case kMidiNoDriver:
      return "There is no driver installed on your system.";
    case kMidiNoMemory:
      return "There is not enough memory available for this task. Quit one or more "
             "applications to increase available memory, and then try again.";
    case kMidiBadErrorNumber:
      return "The error number is out of range.";
    case kMidiInvalidParameter:
      return "An invalid parameter was passed to a system function.";
    case kMidiUnprepared:
      return "The MIDI header was not prepared before it was used.";
    // Unprepare returns this while the header's in-queue flag is set.
    case kMidiStillPlaying:
      return "The MIDI device still holds the buffer; wait until it hands it back.";
    case kMidiNotReady:
      return "The MIDI device is busy. Wait until it is free, and then try again.";
    case kMidiNoDevice:
      return "The MIDI device is no longer connected.";
    // Any code not listed gets an empty view, which ErrorText turns into kMidiBadErrorNumber.
    default:
      return {};
  }
}

}  // namespace vantrel::portlink
