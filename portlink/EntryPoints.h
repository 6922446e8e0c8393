#pragma once
// The work of the fourteen exported entry points, over a library that a getter hands out
// (Exports.cpp passes the one instance; tests pass their own). No exception leaves here: the
// caller is a C program, and an exception crossing into it would end it. A lack of memory
// becomes kMidiNoMemory, anything else kMidiError. An entry point that answers a result
// answers that; a port's entry point that answers 1/0 answers 0 and leaves the result as the
// port's last result, where the program looks for the reason; the others answer 0.

#include <cstdint>
#include <functional>
#include <new>
#include <utility>

#include "portlink/MidiResult.h"
#include "portlink/Portlink.h"

namespace vantrel::portlink {

class PortlinkLibrary;

// Runs |call|; the result of what it threw, or kMidiNoError when it returned.
template <typename Call>
[[nodiscard]] MidiResult CatchFailure(Call&& call) noexcept {
  try {
    std::forward<Call>(call)();
    return kMidiNoError;
  } catch (const std::bad_alloc&) {
    return kMidiNoMemory;
  } catch (...) {
    return kMidiError;
  }
}

class EntryPoints {
 public:
  // |library| may throw (the library is made at the first call, and listing the devices for
  // its defaults allocates); the call then fails like any other.
  explicit EntryPoints(std::function<PortlinkLibrary&()> library) : library_(std::move(library)) {}

  [[nodiscard]] std::uint32_t ComSetDeviceID(std::int32_t kind, std::uint32_t deviceId) noexcept;
  [[nodiscard]] std::uint32_t ComGetDeviceID(std::int32_t kind) noexcept;
  [[nodiscard]] std::uint32_t ComGetErrorText(std::int32_t kind, PortlinkString* text) noexcept;
  [[nodiscard]] std::uint32_t ComGetLastResult(std::int32_t kind) noexcept;
  [[nodiscard]] std::int32_t CtrlGetSysCurInstrument(PortlinkString* name) noexcept;
  [[nodiscard]] std::int32_t CtrlSelectDevice(const char* title, const char* inputLabel,
                                              const char* outputLabel) noexcept;
  [[nodiscard]] std::int32_t InOpen(MidiInCallback callback, std::int32_t deviceId) noexcept;
  [[nodiscard]] std::int32_t InClose() noexcept;
  [[nodiscard]] std::int32_t InStart() noexcept;
  [[nodiscard]] std::int32_t InStop() noexcept;
  [[nodiscard]] std::int32_t OutOpen(std::int32_t deviceId) noexcept;
  [[nodiscard]] std::int32_t OutClose() noexcept;
  [[nodiscard]] std::int32_t OutWrite(const std::uint8_t* bytes, std::uint32_t count) noexcept;
  [[nodiscard]] std::int32_t OutDump(const std::uint8_t* bytes, std::uint32_t count) noexcept;

 private:
  // Runs a port operation that answers true or false; 1 for true.
  template <typename Call>
  std::int32_t PortFlag(std::int32_t kind, Call&& call) noexcept;

  std::function<PortlinkLibrary&()> library_;
};

}  // namespace vantrel::portlink
