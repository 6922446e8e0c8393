/*
 * Applies the header flags that every backend shares, and gives the layer's default error text.
 */
#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink {

MidiResult PrepareHeader(MidiHeader& header) {
  if (header.data == nullptr || header.bufferLength == 0) {
    return kMidiInvalidParameter;
  }
  header.flags.fetch_or(kHeaderPrepared, std::memory_order_relaxed);
  return kMidiNoError;
}

MidiResult UnprepareHeader(MidiHeader& header) {
  // A header still held by the device keeps its prepared flag, so the port must wait until the
  // device hands it back.
  if (header.flags.load(std::memory_order_acquire) & kHeaderInQueue) {
    return kMidiStillPlaying;
  }
  header.flags.fetch_and(~kHeaderPrepared, std::memory_order_relaxed);
  return kMidiNoError;
}

void MarkHeaderDone(MidiHeader& header) {
  const std::uint32_t flags = header.flags.load(std::memory_order_relaxed);
  header.flags.store((flags & ~kHeaderInQueue) | kHeaderDone, std::memory_order_release);
}

MidiResult MidiDeviceLayer::ErrorText(PortKind /*kind*/, MidiResult code, std::string& text) {
  text = MidiErrorText(code);
  // A code with no text, such as any unknown one, reports kMidiBadErrorNumber.
  return text.empty() ? kMidiBadErrorNumber : kMidiNoError;
}

}  // namespace vantrel::portlink
