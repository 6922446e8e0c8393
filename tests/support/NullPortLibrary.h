#pragma once
// The port library with no device behind it, for tests and benchmarks: every call succeeds and
// does nothing, a sent message goes nowhere, no answer ever comes, and both ports stay on device
// 0. A double derives from it and overrides only what its test is about; one that forwards to
// another port library derives from ForwardingPortLibrary.

#include <cstdint>
#include <span>

#include "protocol/PortBinding.h"

namespace vantrel::testing {

class NullPortLibrary : public PortLibrary {
 public:
  std::uint32_t SetDeviceId(std::int32_t /*kind*/, std::uint32_t /*deviceId*/) override { return 0; }
  std::uint32_t GetDeviceId(std::int32_t /*kind*/) override { return 0; }
  std::uint32_t GetLastResult(std::int32_t /*kind*/) override { return 0; }
  bool SelectDevice(const char* /*title*/, const char* /*inputLabel*/, const char* /*outputLabel*/) override {
    return true;
  }
  bool OpenInput(MidiInCallback /*callback*/, std::int32_t /*deviceId*/) override { return true; }
  bool CloseInput() override { return true; }
  bool StartInput() override { return true; }
  bool StopInput() override { return true; }
  bool OpenOutput(std::int32_t /*deviceId*/) override { return true; }
  bool CloseOutput() override { return true; }
  bool Dump(std::span<const std::uint8_t> /*bytes*/) override { return true; }
};

// Hands every call on to another port library, which outlives it: a double that watches or
// changes a few calls on their way derives from it and overrides those.
class ForwardingPortLibrary : public PortLibrary {
 public:
  explicit ForwardingPortLibrary(PortLibrary& target) : target_(target) {}

  std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t deviceId) override {
    return target_.SetDeviceId(kind, deviceId);
  }
  std::uint32_t GetDeviceId(std::int32_t kind) override { return target_.GetDeviceId(kind); }
  std::uint32_t GetLastResult(std::int32_t kind) override { return target_.GetLastResult(kind); }
  bool SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) override {
    return target_.SelectDevice(title, inputLabel, outputLabel);
  }
  bool OpenInput(MidiInCallback callback, std::int32_t deviceId) override {
    return target_.OpenInput(callback, deviceId);
  }
  bool CloseInput() override { return target_.CloseInput(); }
  bool StartInput() override { return target_.StartInput(); }
  bool StopInput() override { return target_.StopInput(); }
  bool OpenOutput(std::int32_t deviceId) override { return target_.OpenOutput(deviceId); }
  bool CloseOutput() override { return target_.CloseOutput(); }
  bool Dump(std::span<const std::uint8_t> bytes) override { return target_.Dump(bytes); }
  bool OnVirtualDevice(std::int32_t kind) override { return target_.OnVirtualDevice(kind); }

 protected:
  PortLibrary& Target() { return target_; }

 private:
  PortLibrary& target_;
};

}  // namespace vantrel::testing
