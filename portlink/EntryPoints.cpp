/*
 * Runs each entry point's work inside CatchFailure and turns its outcome into the number the C
 * caller gets. The library getter is called inside that same guard, so a library that cannot be
 * made is a caught failure like any other. Port operations answering true or false share PortFlag,
 * which on a caught failure records it as that port's last result; the others turn a failure into
 * their own default answer or pass it back as the result.
 */
#include "portlink/EntryPoints.h"

#include <span>

#include "portlink/PortlinkLibrary.h"

namespace vantrel::portlink {

template <typename Call>
std::int32_t EntryPoints::PortFlag(std::int32_t kind, Call&& call) noexcept {
  PortlinkLibrary* library = nullptr;
  bool succeeded = false;
  const MidiResult failure = CatchFailure([&] {
    library = &library_();
    succeeded = call(*library);
  });
  // |library| stays null when the getter itself threw, and then there is no port to record the
  // failure on; either way |succeeded| is still false and the answer is 0.
  if (failure != kMidiNoError && library != nullptr) {
    library->Port(kind).KeepFailure(failure);
  }
  return succeeded ? 1 : 0;
}

// Failing, the port keeps its device: the answer is then the id it holds, 0 without a library.
std::uint32_t EntryPoints::ComSetDeviceID(std::int32_t kind, std::uint32_t deviceId) noexcept {
  CMidiPort* port = nullptr;
  std::uint32_t previous = 0;
  const MidiResult failure = CatchFailure([&] {
    port = &library_().Port(kind);
    // Read before the change so that, should SetDeviceID throw, |previous| already holds the id
    // the port keeps.
    previous = port->GetDeviceID();
    previous = port->SetDeviceID(deviceId);
  });
  if (failure != kMidiNoError && port != nullptr) {
    port->KeepFailure(failure);
  }
  return previous;
}

std::uint32_t EntryPoints::ComGetDeviceID(std::int32_t kind) noexcept {
  std::uint32_t id = 0;
  (void)CatchFailure([&] { id = library_().Port(kind).GetDeviceID(); });  // 0 without a library
  return id;
}

std::uint32_t EntryPoints::ComGetErrorText(std::int32_t kind, PortlinkString* text) noexcept {
  MidiResult result = kMidiNoError;
  const MidiResult failure = CatchFailure([&] { result = library_().GetErrorText(kind, text); });
  // A thrown failure replaces the text call's result; otherwise the result of GetErrorText is
  // passed through unchanged.
  return failure != kMidiNoError ? failure : result;
}

// Without a library, the reason it could not be made.
std::uint32_t EntryPoints::ComGetLastResult(std::int32_t kind) noexcept {
  MidiResult result = kMidiNoError;
  const MidiResult failure = CatchFailure([&] { result = library_().Port(kind).GetLastResult(); });
  return failure != kMidiNoError ? failure : result;
}

std::int32_t EntryPoints::CtrlGetSysCurInstrument(PortlinkString* name) noexcept {
  std::int32_t found = 0;
  (void)CatchFailure([&] { found = library_().GetSysCurInstrument(name); });  // 0: none found
  return found;
}

std::int32_t EntryPoints::CtrlSelectDevice(const char* title, const char* inputLabel,
                                           const char* outputLabel) noexcept {
  std::int32_t shown = 0;
  (void)CatchFailure(  // 0: the dialog could not be shown
      [&] { shown = library_().SelectDevice(title, inputLabel, outputLabel); });
  return shown;
}

std::int32_t EntryPoints::InOpen(MidiInCallback callback, std::int32_t deviceId) noexcept {
  // The lambda captures by reference; PortFlag runs it before returning, so the captured arguments
  // are still alive.
  return PortFlag(kPortKindInput, [&](PortlinkLibrary& library) {
    return library.Input().Open(callback, deviceId);
  });
}

std::int32_t EntryPoints::InClose() noexcept {
  return PortFlag(kPortKindInput, [](PortlinkLibrary& library) { return library.Input().Close(); });
}

std::int32_t EntryPoints::InStart() noexcept {
  return PortFlag(kPortKindInput, [](PortlinkLibrary& library) { return library.Input().Start(); });
}

std::int32_t EntryPoints::InStop() noexcept {
  return PortFlag(kPortKindInput, [](PortlinkLibrary& library) { return library.Input().Stop(); });
}

std::int32_t EntryPoints::OutOpen(std::int32_t deviceId) noexcept {
  return PortFlag(kPortKindOutput,
                  [&](PortlinkLibrary& library) { return library.Output().Open(deviceId); });
}

std::int32_t EntryPoints::OutClose() noexcept {
  return PortFlag(kPortKindOutput,
                  [](PortlinkLibrary& library) { return library.Output().Close(); });
}

std::int32_t EntryPoints::OutWrite(const std::uint8_t* bytes, std::uint32_t count) noexcept {
  return PortFlag(kPortKindOutput, [&](PortlinkLibrary& library) {
    // A null pointer is given a length of 0, so the span never points at bytes that are not there
    // whatever |count| says.
    return library.Output().Write(std::span(bytes, bytes != nullptr ? count : 0));
  });
}

std::int32_t EntryPoints::OutDump(const std::uint8_t* bytes, std::uint32_t count) noexcept {
  return PortFlag(kPortKindOutput, [&](PortlinkLibrary& library) {
    return library.Output().Dump(std::span(bytes, bytes != nullptr ? count : 0));
  });
}

}  // namespace vantrel::portlink
