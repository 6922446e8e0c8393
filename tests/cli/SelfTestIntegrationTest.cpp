// The self-test through libPortlink.so against a virtual MIDI device that loops its MIDI OUT back
// to its MIDI IN, as a cable would, and against loops that damage one byte.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "cli/card/LinkSelfTest.h"
#include "cli/ports/LibraryDevices.h"
#include "tests/support/DeviceSocket.h"
#include "tests/support/KeepQtLoaded.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;

// What the loop does to the byte stream: nothing, or to the first data byte at or after `at`.
struct LoopFault {
  // kDrop removes the hit byte and kCorrupt flips its lowest bit; name becomes the suffix of the
  // parameterized test's name.
  enum Kind { kNone, kDrop, kCorrupt } kind = kNone;
  std::size_t at = 0;
  const char* name = "none";
};

// A virtual device whose MIDI IN is wired to its MIDI OUT: it writes back what it reads.
class LoopbackDevice {
 public:
  // The listener's socket is named name.midi inside folder, the folder the fixture puts in
  // VANTREL_MIDI_DIR. The thread starts last, after the stop pipe exists, because Run polls that
  // pipe at once.
  LoopbackDevice(const fs::path& folder, const std::string& name, LoopFault fault)
      : listener_(folder / (name + ".midi")), fault_(fault) {
    ::pipe2(stop_, O_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  // One byte on the stop pipe makes every pending Wait return false, so Run and Echo end and join
  // returns. The pipe is closed only after join, so the thread never polls a closed descriptor.
  ~LoopbackDevice() {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(stop_[1], &byte, 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  LoopbackDevice(const LoopbackDevice&) = delete;
  LoopbackDevice& operator=(const LoopbackDevice&) = delete;

 private:
  // Waits for `fd` or the stop pipe; true when `fd` is ready.
  bool Wait(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    // A stop byte wins even if fd is also ready. POLLHUP counts as ready, so a closed peer is
    // read, recv returns 0, and Echo ends.
    return ::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP));
  }

  void Run() {
    // Connections are served one at a time: each is echoed until it closes, then the next is
    // accepted.
    while (listener_.Listening() && Wait(listener_.Fd())) {
      const int connection = ::accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      Echo(connection);
      ::close(connection);
    }
  }

  void Echo(int connection) {
    std::uint8_t buffer[4096];
    while (Wait(connection)) {
      const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
      if (n <= 0) return;
      std::vector<std::uint8_t> bytes;
      for (ssize_t i = 0; i < n; ++i) {
        const std::uint8_t byte = buffer[i];
        // Only data bytes (below 0x80) can be hit, so F0 and F7 framing survives, and done_ limits
        // a device to one fault. For example, with kDrop at 1000 the first data byte at position
        // 1000 or later is removed and every later byte passes.
        const bool hit = fault_.kind != LoopFault::kNone && !done_ && position_ >= fault_.at && byte < 0x80;
        // position_ counts every byte seen over the device's life, status bytes included, across
        // all connections.
        ++position_;
        if (hit) {
          done_ = true;
          if (fault_.kind == LoopFault::kDrop) continue;
          // Flipping bit 0 keeps the byte a data byte: 0x42 becomes 0x43.
          bytes.push_back(byte ^ 0x01);
          continue;
        }
        bytes.push_back(byte);
      }
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE to the test
      // process; a short or failed send ends the echo.
      if (::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) return;
    }
  }

  vantrel::testing::DeviceListener listener_;
  LoopFault fault_;
  int stop_[2] = {-1, -1};
  std::size_t position_ = 0;
  bool done_ = false;
  std::thread thread_;
};

constexpr const char* kDeviceName = "Loop";

class SelfTestIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body; TearDown still runs.
    if (!fs::exists(VANTREL_BIN_DIR "/libPortlink.so")) GTEST_SKIP() << "libPortlink.so not built";
    vantrel::testing::KeepQtLoaded();
    ASSERT_TRUE(binding.Bind());
  }
  void TearDown() override { binding.Release(); }

  int Run(LoopFault fault, std::vector<std::string_view> arguments = {"--port", kDeviceName}) {
    // Each Run builds a fresh device, destroyed when Run returns, so position_ and done_ start at
    // zero and the fault position counts from this run's first byte.
    LoopbackDevice device(folder.Path(), kDeviceName, fault);
    out.str("");
    err.str("");
    return RunSelfTest(arguments, io);
  }

  vantrel::testing::TemporaryFolder folder;
  // Members are built in declaration order, so folder exists first. Both variables point into it,
  // so device lookup finds only the loopback socket, and configuration is read from the temporary
  // folder.
  portlink::testing::ScopedEnvironment deviceFolder{"VANTREL_MIDI_DIR", folder.Path().string()};
  portlink::testing::ScopedEnvironment configHome{"XDG_CONFIG_HOME", folder.Path().string()};
  CPortBinding binding;
  std::ostringstream out;
  std::ostringstream err;
  // The lambda captures this, so each device listing asks the bound library at the time it is
  // called.
  SelfTestIo io{binding, out, err, {}, [this] { return ReadLibraryDevices(binding); }, 40};
};

TEST_F(SelfTestIntegrationTest, ALoopThatKeepsEveryBytePasses) {
  EXPECT_EQ(Run({}), 0) << out.str() << err.str();
  const std::string report = out.str();
  for (const char* line : {"    1 data bytes  intact", "  256 data bytes  intact", "  600 data bytes  intact",
                           "40 of 40 blocks intact", "10040 bytes back"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
  }
  // A virtual device is not held to a cable's pace, so the stream goes faster than one.
  EXPECT_NE(report.find("Verdict: this interface passes SysEx intact at the full cable rate.\n"), std::string::npos)
      << report;
}

class SelfTestFaultIntegrationTest : public SelfTestIntegrationTest,
                                     public ::testing::WithParamInterface<LoopFault> {};

TEST_P(SelfTestFaultIntegrationTest, ALoopThatLosesOrChangesOneByteFailsAndSaysWhere) {
  EXPECT_EQ(Run(GetParam()), 1) << out.str() << err.str();
  const std::string report = out.str();
  EXPECT_NE(report.find("Verdict: this interface does not pass SysEx intact"), std::string::npos) << report;
  // Exactly one message or block shows the damage.
  const bool inMessages = GetParam().at < 4000;
  if (inMessages) {
    EXPECT_NE(report.find("DAMAGED  "), std::string::npos) << report;
    EXPECT_NE(report.find("40 of 40 blocks intact"), std::string::npos) << report;
    EXPECT_NE(report.find(": 1 of 21 messages and 0 of 40 blocks"), std::string::npos) << report;
  } else {
    EXPECT_EQ(report.find("DAMAGED"), std::string::npos) << report;
    EXPECT_NE(report.find("39 of 40 blocks intact, 1 damaged"), std::string::npos) << report;
    EXPECT_NE(report.find(": 0 of 21 messages and 1 of 40 blocks"), std::string::npos) << report;
  }
}

// The lambda uses each fault's name as the test-name suffix, such as DropInAMessage.
INSTANTIATE_TEST_SUITE_P(Loops, SelfTestFaultIntegrationTest,
                         ::testing::Values(LoopFault{LoopFault::kDrop, 1000, "DropInAMessage"},
                                           LoopFault{LoopFault::kCorrupt, 2500, "CorruptInAMessage"},
                                           LoopFault{LoopFault::kDrop, 9000, "DropInTheStream"},
                                           LoopFault{LoopFault::kCorrupt, 12000, "CorruptInTheStream"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfTestIntegrationTest, RefusesAMissingDeviceAndWrongArguments) {
  // With no input device 7, the status is 1, the error points to the devices command, and nothing
  // goes to standard output; --port together with --in, or --speed 9, is a usage error with status
  // 2.
  EXPECT_EQ(Run({}, {"--in", "7"}), 1);
  EXPECT_NE(err.str().find("there is no MIDI input device 7 (--in 7)"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("vantrel-cli devices"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(Run({}, {"--port", kDeviceName, "--in", "0"}), 2);
  EXPECT_EQ(Run({}, {"--speed", "9"}), 2);
}

}  // namespace
}  // namespace vantrel::cli
