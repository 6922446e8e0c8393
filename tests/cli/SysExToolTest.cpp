// The pacing of `vantrel-cli sysex send` and the idle end of `receive`, on the fake clock with
// a port that records when each message went out and delivers at scheduled times.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "cli/card/SysExTool.h"
#include "tests/support/NullPortLibrary.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class RecordingPort final : public vantrel::testing::NullPortLibrary {
 public:
  explicit RecordingPort(FakeClock& clock) : clock_(clock) {}
  std::uint32_t SetDeviceId(std::int32_t, std::uint32_t id) override { return id; }
  bool SelectDevice(const char*, const char*, const char*) override { return false; }
  bool OpenInput(MidiInCallback callback, std::int32_t) override {
    callback_ = callback;
    return true;
  }
  bool StartInput() override {
    if (onStart) onStart(callback_);
    return true;
  }
  bool Dump(std::span<const std::uint8_t> bytes) override {
    sent.push_back({clock_.Passed(), bytes.size()});
    return true;
  }
  // Delivers `chunk` to the open input `delay` milliseconds from now.
  void DeliverAfter(std::uint32_t delay, Bytes chunk) {
    clock_.After(delay, [this, chunk] { callback_(chunk.data(), static_cast<std::uint32_t>(chunk.size())); });
  }

  std::vector<std::pair<std::uint64_t, std::size_t>> sent;  // (time, size) of each message
  // Runs once the input has started, with the input's callback.
  std::function<void(MidiInCallback)> onStart;

 private:
  FakeClock& clock_;
  MidiInCallback callback_ = nullptr;
};

class SysExToolTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string_view> arguments) { return RunSysExCommand(arguments, io); }

  vantrel::testing::TemporaryFolder folder;
  FakeClock clock;
  RecordingPort port{clock};
  std::ostringstream out;
  std::ostringstream err;
  SysExToolIo io{port, clock, out, err, {}, [] {
                   return std::pair{std::vector<std::string>{"Synth"}, std::vector<std::string>{"Synth"}};
                 }};
};

// As for the card's data blocks: up to --bytes bytes go out together, then --interval passes.
TEST_F(SysExToolTest, SendPausesAfterEachGroupOfBytes) {
  Bytes file;
  for (int i = 0; i < 5; ++i) {
    const Bytes message(100, 0x01);
    file.push_back(0xF0);
    file.insert(file.end(), message.begin(), message.end());
    file.push_back(0xF7);
  }
  const std::string path = (folder.Path() / "five.syx").string();
  vantrel::testing::WriteFile(path, file);
  ASSERT_EQ(Run({"send", path, "--interval", "40", "--bytes", "250"}), 0) << err.str();
  const std::vector<std::pair<std::uint64_t, std::size_t>> expected{
      {0, 102}, {0, 102}, {40, 102}, {40, 102}, {80, 102}};
  EXPECT_EQ(port.sent, expected);

  port.sent.clear();
  ASSERT_EQ(Run({"send", path, "--interval", "0"}), 0) << err.str();
  ASSERT_EQ(port.sent.size(), 5u);
  EXPECT_EQ(port.sent.back().first, port.sent.front().first);
}

// The quiet time counts from the last arrival, not from the start.
TEST_F(SysExToolTest, ReceiveEndsOnceTheDeviceHasBeenQuietForTheIdleTime) {
  port.DeliverAfter(1000, {0xF0, 0x01});
  port.DeliverAfter(4000, {0x02, 0xF7});
  port.DeliverAfter(8000, {0xF0, 0x03, 0xF7});
  const fs::path target = folder.Path() / "in.syx";
  const std::uint64_t start = clock.Passed();
  ASSERT_EQ(Run({"receive", target.string(), "--idle", "5"}), 0) << err.str();
  EXPECT_EQ(clock.Passed() - start, 13000u);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            (Bytes{0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7}));
}

// Ctrl-C wakes the wait at once, however long the quiet time, and what came whole is written.
// Were it not heard, the command would wait out its ten minutes and the test its own time-out.
TEST_F(SysExToolTest, CtrlCEndsReceivingAndWritesWhatCameWhole) {
  int interrupt[2];
  ASSERT_EQ(::pipe(interrupt), 0);
  port.onStart = [&](MidiInCallback callback) {
    const Bytes arrived{0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03};
    callback(arrived.data(), static_cast<std::uint32_t>(arrived.size()));
    const char byte = 0;
    ASSERT_EQ(::write(interrupt[1], &byte, 1), 1);
  };
  SystemClock realTime;
  SysExToolIo interrupted{port, realTime, out, err, io.settings, io.listDevices, interrupt[0]};
  const fs::path target = folder.Path() / "cut.syx";
  const std::string path = target.string();
  const std::vector<std::string_view> arguments{"receive", path, "--idle", "600"};
  EXPECT_EQ(RunSysExCommand(arguments, interrupted), 0) << err.str();
  ::close(interrupt[0]);
  ::close(interrupt[1]);
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), (Bytes{0xF0, 0x01, 0x02, 0xF7}));
  EXPECT_NE(out.str().find("Wrote 1 message, 4 bytes"), std::string::npos) << out.str();
}

struct UsageCase {
  const char* what;
  std::vector<std::string_view> arguments;
};

class SysExUsageTest : public SysExToolTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SysExUsageTest, WrongArgumentsAreAUsageError) {
  EXPECT_EQ(Run(GetParam().arguments), 2);
  EXPECT_TRUE(port.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(SysEx, SysExUsageTest,
                         ::testing::Values(UsageCase{"NoAction", {}}, UsageCase{"UnknownAction", {"play", "a.syx"}},
                                           UsageCase{"SendWithoutFile", {"send"}},
                                           UsageCase{"ReceiveTwoFiles", {"receive", "a.syx", "b.syx"}},
                                           UsageCase{"IdleZero", {"receive", "a.syx", "--idle", "0"}},
                                           UsageCase{"IdleForSend", {"send", "a.syx", "--idle", "2"}},
                                           UsageCase{"PortAndIn", {"send", "a.syx", "--port", "X", "--in", "1"}}),
                         [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace vantrel::cli
