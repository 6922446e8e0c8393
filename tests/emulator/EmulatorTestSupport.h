#pragma once
// What the stand-in's tests share: a temporary card folder, and a session driven in-process
// with a manual clock, whose output is collected write by write and cut into messages.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Clock.h"
#include "emulator/HostCardFolder.h"
#include "emulator/InstrumentSession.h"
#include "emulator/SysExFramer.h"
#include "protocol/Messages.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::emulator::testing {

using protocol::Bytes;

// A temporary card folder, with shorthands for what the tests put in it and read back.
class TempFolder : public vantrel::testing::TemporaryFolder {
 public:
  void WriteFile(const std::string& relative, const Bytes& content) const {
    std::filesystem::create_directories((Path() / relative).parent_path());
    std::ofstream out(Path() / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    WriteFile(relative, Bytes(content.begin(), content.end()));
  }
  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(Path() / relative);
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Path() / relative));
  }
  Bytes ReadFile(const std::string& relative) const {
    std::ifstream in(Path() / relative, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
};

inline Bytes Pattern(std::size_t size, unsigned seed = 1) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37 + seed * 101) & 0xFF);
  return bytes;
}

inline HostCardSettings CardOf(std::uint64_t capacity, bool writeProtected = false) {
  HostCardSettings settings;
  settings.capacity = capacity;
  settings.writeProtected = writeProtected;
  return settings;
}

// Every write the session makes, kept apart.
class RecordingSink final : public ByteSink {
 public:
  void Write(std::span<const std::uint8_t> bytes) override { writes.emplace_back(bytes.begin(), bytes.end()); }
  Bytes All() const {
    Bytes all;
    for (const Bytes& write : writes) all.insert(all.end(), write.begin(), write.end());
    return all;
  }
  std::vector<Bytes> writes;
};

inline std::vector<Bytes> Frame(const Bytes& raw) {
  std::vector<Bytes> messages;
  SysExFramer framer(4096);
  framer.Feed(raw, [&](std::span<const std::uint8_t> m) { messages.emplace_back(m.begin(), m.end()); });
  return messages;
}

// A card folder, the card over it and a session over the card, on device `device`.
class SessionHarness {
 public:
  explicit SessionHarness(std::vector<FaultRule> faults = {}, HostCardSettings cardSettings = {},
                          InstrumentSettings settings = {}) {
    cardSettings.folder = folder.Path().string();
    std::string error;
    card = HostCardFolder::Open(cardSettings, error);
    session = std::make_unique<InstrumentSession>(*card, settings, std::move(faults), clock);
    device = settings.device;
  }

  // Feeds bytes and returns the messages that are due now.
  std::vector<Bytes> Send(const Bytes& bytes) {
    session->Feed(bytes);
    return TakeDue();
  }
  std::vector<Bytes> TakeDue(std::size_t maxBytes = SIZE_MAX) {
    RecordingSink sink;
    session->Pump(sink, maxBytes);
    raw = sink.All();
    writes = sink.writes;
    return Frame(raw);
  }
  // Lets the clock run to each due time in turn, up to `horizon`, and returns all messages.
  std::vector<Bytes> RunFor(std::chrono::milliseconds horizon) {
    const TimePoint end = clock.Now() + horizon;
    RecordingSink sink;
    for (;;) {
      session->Pump(sink);
      const std::optional<TimePoint> next = session->NextOutputTime();
      if (!next || *next > end) break;
      clock.AdvanceTo(*next);
    }
    clock.AdvanceTo(end);
    raw = sink.All();
    writes = sink.writes;
    return Frame(raw);
  }

  // Like RunFor, with the time (ms from the call) at which each message went out.
  std::vector<std::pair<long long, Bytes>> RunTimed(std::chrono::milliseconds horizon) {
    const TimePoint start = clock.Now();
    const TimePoint end = start + horizon;
    std::vector<std::pair<long long, Bytes>> timeline;
    for (;;) {
      RecordingSink sink;
      session->Pump(sink);
      const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start).count();
      for (Bytes& message : Frame(sink.All())) timeline.emplace_back(at, std::move(message));
      const std::optional<TimePoint> next = session->NextOutputTime();
      if (!next || *next > end) break;
      clock.AdvanceTo(*next);
    }
    clock.AdvanceTo(end);
    return timeline;
  }

  void EnterRemoteMode() {
    session->Feed(protocol::BuildRemoteModeSet(device, 1));
    TakeDue();
  }

  TempFolder folder;
  ManualClock clock;
  std::unique_ptr<HostCardFolder> card;
  std::unique_ptr<InstrumentSession> session;
  int device = 0;
  Bytes raw;
  std::vector<Bytes> writes;
};

inline std::vector<FaultRule> Rules(std::initializer_list<const char*> texts) {
  std::vector<FaultRule> rules;
  for (const char* text : texts) {
    std::string error;
    std::optional<FaultRule> rule = ParseFaultRule(text, error);
    EXPECT_TRUE(rule) << text << ": " << error;
    if (rule) rules.push_back(*rule);
  }
  return rules;
}

inline bool Is(protocol::MessageKind kind, const Bytes& message) {
  return protocol::Identify(protocol::Sender::Instrument, message) == kind;
}

}  // namespace vantrel::emulator::testing
