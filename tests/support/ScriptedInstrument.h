#pragma once
// An instrument inside the test: a PortLibrary whose output goes to a script instead of a
// device, and whose answers reach the engine through the real input callback, either at once
// (while the engine sends) or later on the fake clock. Single-threaded, with FakeClock.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Clock.h"
#include "protocol/Codec.h"
#include "protocol/Messages.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "tests/support/NullPortLibrary.h"

namespace vantrel::testing {

using protocol::Bytes;
using protocol::MessageKind;

// The kind of a request the program sends, for scripts and assertions.
inline std::string RequestName(std::span<const std::uint8_t> m) {
  static const std::pair<MessageKind, const char*> kKinds[] = {
      {MessageKind::ProbeRequest, "Probe"},
      {MessageKind::ModeQuery, "ModeQuery"},
      {MessageKind::RemoteModeSet, "RemoteModeSet"},
      {MessageKind::CreateFolderRequest, "CreateFolder"},
      {MessageKind::DeleteFileRequest, "DeleteFile"},
      {MessageKind::RenameRequest, "Rename"},
      {MessageKind::DeleteFolderRequest, "DeleteFolder"},
      {MessageKind::ListFirstRequest, "ListFirst"},
      {MessageKind::ListNextRequest, "ListNext"},
      {MessageKind::FreeSpaceRequest, "FreeSpace"},
      {MessageKind::FileSizeRequest, "FileSize"},
      {MessageKind::TransmitRequest, "Transmit"},
      {MessageKind::DataBlock, "DataBlock"},
      {MessageKind::HsReady, "HsReady"},
      {MessageKind::HsEnd, "HsEnd"},
      {MessageKind::HsComplete, "HsComplete"},
      {MessageKind::HsCancel, "HsCancel"},
      {MessageKind::HsAbort, "HsAbort"},
  };
  for (const auto& [kind, name] : kKinds) {
    if (protocol::Matches(kind, m)) return name;
  }
  return "?";
}

class ScriptedInstrument final : public NullPortLibrary {
 public:
  struct Request {
    Bytes bytes;
    std::uint64_t time;  // FakeClock::Passed() when it was sent
    std::string name;
  };
  using Script = std::function<void(const Request&)>;

  explicit ScriptedInstrument(FakeClock& clock) : clock_(clock) {}

  // Answers every request; replaces the previous script.
  void OnRequest(Script script) { script_ = std::move(script); }

  // Delivers a message to the program: now (delay 0, while the program sends) or `delay`
  // milliseconds later on the fake clock.
  void Reply(Bytes message, std::uint32_t delay = 0) {
    if (delay == 0) {
      Deliver(message);
    } else {
      clock_.After(delay, [this, message] { Deliver(message); });
    }
  }
  void Deliver(std::span<const std::uint8_t> bytes) {
    if (callback_ != nullptr) callback_(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }

  // The interface is unplugged: the input port's notice (a call without bytes) reaches the
  // program, and every later dump is refused with the no-device result.
  void Unplug() {
    deviceGone = true;
    const std::uint8_t none = 0;
    if (callback_ != nullptr) callback_(&none, 0);
  }

  const std::vector<Request>& Requests() const { return requests_; }
  std::vector<std::string> RequestNames() const {
    std::vector<std::string> names;
    for (const auto& r : requests_) names.push_back(r.name);
    return names;
  }
  std::size_t Count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& r : requests_) n += r.name == name;
    return n;
  }
  const std::vector<std::string>& Calls() const { return calls_; }

  // Faults of the port itself.
  bool failOpenInput = false;
  bool failOpenOutput = false;
  int refuseDumps = 0;          // the next n dumps are refused
  bool refuseAllDumps = false;  // every dump is refused
  // Which ports are on virtual devices rather than cables.
  bool virtualInput = false;
  bool virtualOutput = false;
  // The interface was unplugged: every dump is refused with the no-device result.
  bool deviceGone = false;

  // PortLibrary
  std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t id) override {
    std::uint32_t& slot = kind == PORTLINK_KIND_INPUT ? inputDevice_ : outputDevice_;
    return std::exchange(slot, id);
  }
  std::uint32_t GetDeviceId(std::int32_t kind) override {
    return kind == PORTLINK_KIND_INPUT ? inputDevice_ : outputDevice_;
  }
  std::uint32_t GetLastResult(std::int32_t kind) override {
    return kind == PORTLINK_KIND_INPUT ? 0 : outputResult_;
  }
  bool OpenInput(MidiInCallback callback, std::int32_t) override {
    calls_.push_back("open input");
    if (failOpenInput) return false;
    callback_ = callback;
    return true;
  }
  bool CloseInput() override { return Call("close input"); }
  bool StartInput() override { return Call("start input"); }
  bool StopInput() override { return Call("stop input"); }
  bool OpenOutput(std::int32_t) override {
    calls_.push_back("open output");
    return !failOpenOutput;
  }
  bool CloseOutput() override { return Call("close output"); }
  bool OnVirtualDevice(std::int32_t kind) override {
    return kind == PORTLINK_KIND_INPUT ? virtualInput : virtualOutput;
  }
  bool Dump(std::span<const std::uint8_t> bytes) override {
    outputResult_ = deviceGone ? kPortResultNoDevice : 0;
    if (deviceGone) {
      calls_.push_back("send refused: no device");
      return false;
    }
    if (refuseAllDumps) return false;
    if (refuseDumps > 0) {
      --refuseDumps;
      return false;
    }
    Request request{Bytes(bytes.begin(), bytes.end()), clock_.Passed(), RequestName(bytes)};
    calls_.push_back("send " + request.name);
    requests_.push_back(request);
    if (script_) script_(requests_.back());
    return true;
  }

 private:
  bool Call(const char* name) {
    calls_.push_back(name);
    return true;
  }

  FakeClock& clock_;
  Script script_;
  MidiInCallback callback_ = &TransactionEngine::OnMidiInput;
  std::vector<Request> requests_;
  std::vector<std::string> calls_;
  std::uint32_t inputDevice_ = 0;
  std::uint32_t outputDevice_ = 0;
  std::uint32_t outputResult_ = 0;
};

// A card file split into the data blocks an instrument sends for it.
inline std::vector<Bytes> DataBlocksOf(std::span<const std::uint8_t> file, int device = 0) {
  std::vector<Bytes> blocks;
  std::uint8_t number = 0;
  for (std::size_t offset = 0; offset < file.size(); offset += protocol::kMaxBlockFileBytes) {
    std::size_t n = std::min(protocol::kMaxBlockFileBytes, file.size() - offset);
    blocks.push_back(protocol::BuildDataBlock(device, number, file.subspan(offset, n)));
    number = (number + 1) & 0x7F;
  }
  return blocks;
}

// Bytes that differ from position to position and cover all 256 values.
inline Bytes SampleFile(std::size_t size) {
  Bytes file(size);
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);
  return file;
}

// The file bytes carried by the data blocks among `requests`, decoded.
inline Bytes DecodeBlocks(const std::vector<ScriptedInstrument::Request>& requests) {
  Bytes file;
  for (const auto& r : requests) {
    if (r.name != "DataBlock") continue;
    auto block = protocol::ParseDataBlock(r.bytes);
    std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
    std::size_t n = protocol::DecodeBlock(block->encoded, decoded);
    file.insert(file.end(), decoded.begin(), decoded.begin() + n);
  }
  return file;
}

}  // namespace vantrel::testing
