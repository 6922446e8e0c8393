/*
 * Adapts a PortlinkLibrary to the PortLibrary interface the command-line tool calls, so a test can
 * drive the tool against a library built in the same process. Each override forwards to library_:
 * device ids and last results go to the port for the given kind, and opening, starting, stopping,
 * closing and dumping go to its Input or Output port.
 */
#pragma once
// The program's view of the library, straight onto the ports of a library built in the test.

#include "portlink/PortlinkLibrary.h"
#include "protocol/PortBinding.h"

namespace vantrel::portlink::testing {

class LibraryPort final : public PortLibrary {
 public:
  explicit LibraryPort(PortlinkLibrary& library) : library_(library) {}
  std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t id) override {
    return library_.Port(kind).SetDeviceID(id);
  }
  std::uint32_t GetDeviceId(std::int32_t kind) override {
    return library_.Port(kind).GetDeviceID();
  }
  std::uint32_t GetLastResult(std::int32_t kind) override {
    return library_.Port(kind).GetLastResult();
  }
  bool SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) override {
    // The library answers with a number, and only 1 counts as success here; any other answer
    // becomes false.
    return library_.SelectDevice(title, inputLabel, outputLabel) == 1;
  }
  bool OpenInput(MidiInCallback callback, std::int32_t id) override {
    return library_.Input().Open(callback, id);
  }
  bool CloseInput() override { return library_.Input().Close(); }
  bool StartInput() override { return library_.Input().Start(); }
  bool StopInput() override { return library_.Input().Stop(); }
  bool OpenOutput(std::int32_t id) override { return library_.Output().Open(id); }
  bool CloseOutput() override { return library_.Output().Close(); }
  bool Dump(std::span<const std::uint8_t> bytes) override { return library_.Output().Dump(bytes); }

 private:
  // Held by reference, so the PortlinkLibrary must outlive this adapter; the fixture that uses it
  // keeps both in members.
  PortlinkLibrary& library_;
};

}  // namespace vantrel::portlink::testing
