/*
 * Holds the device layer and both ports for the library's lifetime and carries out the exports
 * that need more than one port. The constructor fixes the dialog language and each port's default
 * device; later calls read and set those same ports.
 */
#include "portlink/PortlinkLibrary.h"

#include <cstring>

#include "portlink/PortSelection.h"
#include "portlink/PortSetup.h"
#include "portlink/Utf8Cut.h"

namespace vantrel::portlink {

// input_ and output_ are built from *devices_, which works only because devices_ is declared
// before them.
PortlinkLibrary::PortlinkLibrary(std::unique_ptr<MidiDeviceLayer> devices, bool startInputThread)
    : devices_(std::move(devices)),
      input_(*devices_),
      output_(*devices_),
      japanese_(IsJapaneseLocale()) {
  // The instrument is read once and then looked up separately in the input and the output device
  // lists.
  const std::optional<std::string> instrument = ReadCurrentInstrument();
  input_.SetDeviceID(DefaultDeviceId(*devices_, PortKind::Input, instrument));
  output_.SetDeviceID(DefaultDeviceId(*devices_, PortKind::Output, instrument));
  if (startInputThread) {
    input_.EnableInputThread();
  }
}

// The input port's thread has ended with its close; a program that closes both ports before
// it unloads the library leaves nothing here to wait for.
PortlinkLibrary::~PortlinkLibrary() {
  // Unloading: no one is left to hear that a close failed.
  (void)output_.Close();
  (void)input_.Close();
}

// Only exactly 1 selects input; 0, 2 or -1 all select the output port.
CMidiPort& PortlinkLibrary::Port(std::int32_t kind) {
  if (kind == kPortKindInput) {
    return input_;
  }
  return output_;
}

// A target with no room gives kMidiInvalidParameter in place of the port's own result.
std::uint32_t PortlinkLibrary::GetErrorText(std::int32_t kind, PortlinkString* text) {
  std::string message;
  const MidiResult result = Port(kind).GetErrorText(message);
  if (!AssignText(text, message)) {
    return kMidiInvalidParameter;
  }
  return result;
}

std::int32_t PortlinkLibrary::GetSysCurInstrument(PortlinkString* name) {
  const std::optional<std::string> instrument = ReadCurrentInstrument();
  // Returns 0 both when no instrument is known and when the name cannot be written.
  return instrument && AssignText(name, *instrument) ? 1 : 0;
}

std::int32_t PortlinkLibrary::SelectDevice(const char* title, const char* inputLabel,
                                           const char* outputLabel) {
  // Null labels become empty strings, which leave the dialog's own texts in place.
  auto text = [](const char* s) { return s != nullptr ? std::string(s) : std::string(); };
  PortSetupRequest request;
  request.title = text(title);
  request.inputLabel = text(inputLabel);
  request.outputLabel = text(outputLabel);
  request.inputNames = DeviceNames(*devices_, PortKind::Input, japanese_);
  request.outputNames = DeviceNames(*devices_, PortKind::Output, japanese_);
  // Device ids serve as list positions, since DeviceNames keeps each name at its device's index.
  request.inputPosition = input_.GetDeviceID();
  request.outputPosition = output_.GetDeviceID();
  request.japanese = japanese_;
  if (const std::optional<PortSetupChoice> choice = RunPortSetupDialog(request)) {
    input_.SetDeviceID(choice->inputPosition);
    output_.SetDeviceID(choice->outputPosition);
  }
  // Returns 1 whether the dialog was confirmed or cancelled.
  return 1;
}

bool AssignText(PortlinkString* target, std::string_view text) {
  if (target == nullptr || target->text == nullptr || target->capacity == 0) {
    return false;
  }
  // One byte is kept for the NUL. Example: capacity 4 and "abé" (4 bytes) give a limit of 3, byte
  // 3 is a continuation byte, so 2 bytes, "ab", are written.
  const std::size_t n = Utf8CutPoint(text, target->capacity - 1);
  std::memcpy(target->text, text.data(), n);
  target->text[n] = '\0';
  target->length = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace vantrel::portlink
