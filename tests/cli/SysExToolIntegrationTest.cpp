// vantrel-cli sysex through libPortlink.so against a peer on a virtual MIDI device: what is
// sent arrives byte for byte, a faulty file sends nothing, and what arrives is stored as whole
// messages only.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/card/SysExTool.h"
#include "cli/ports/LibraryDevices.h"
#include "tests/portlink/TestPeer.h"
#include "tests/support/KeepQtLoaded.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kDeviceName = "Synth";

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// What the tool says on its error stream, read while it runs: the receive command says once
// its input has started, and only then may the peer send, or the bytes would meet a stopped port.
class WatchedText final : public std::stringbuf {
 public:
  std::string Text() {
    std::lock_guard lock(mutex_);
    return str();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    str("");
  }
  bool WaitFor(std::string_view part, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return said_.wait_for(lock, limit, [&] { return str().find(part) != std::string::npos; });
  }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::lock_guard lock(mutex_);
    const std::streamsize written = std::stringbuf::xsputn(text, count);
    said_.notify_all();
    return written;
  }
  int_type overflow(int_type c) override {
    std::lock_guard lock(mutex_);
    const int_type result = std::stringbuf::overflow(c);
    said_.notify_all();
    return result;
  }

 private:
  // Recursive: the string buffer's own xsputn may call overflow.
  std::recursive_mutex mutex_;
  std::condition_variable_any said_;
};

class SysExToolIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(VANTREL_BIN_DIR "/libPortlink.so")) GTEST_SKIP() << "libPortlink.so not built";
    vantrel::testing::KeepQtLoaded();
    ASSERT_TRUE(binding.Bind());
  }
  void TearDown() override { binding.Release(); }

  int Run(std::vector<std::string_view> arguments) {
    out.str("");
    said.Clear();
    arguments.insert(arguments.end(), {"--port", kDeviceName});
    return RunSysExCommand(arguments, io);
  }

  fs::path File(const std::string& name, const Bytes& bytes) {
    const fs::path path = folder.Path() / name;
    vantrel::testing::WriteFile(path, bytes);
    return path;
  }

  vantrel::testing::TemporaryFolder folder;
  portlink::testing::ScopedEnvironment deviceFolder{"VANTREL_MIDI_DIR", folder.Path().string()};
  portlink::testing::ScopedEnvironment configHome{"XDG_CONFIG_HOME", folder.Path().string()};
  portlink::testing::TestPeer peer{folder.Path().string(), kDeviceName};
  CPortBinding binding;
  SystemClock clock;
  std::ostringstream out;
  WatchedText said;
  std::ostream err{&said};
  SysExToolIo io{binding, clock, out, err, {}, [this] {
                   MidiDevices devices = ReadLibraryDevices(binding).value_or(MidiDevices{});
                   return std::pair{std::move(devices.inputs), std::move(devices.outputs)};
                 }};
};

TEST_F(SysExToolIntegrationTest, SendsEveryMessageOfEveryFileInOrder) {
  const Bytes first{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  Bytes large{0xF0, 0x43};
  for (int i = 0; i < 1000; ++i) large.push_back(static_cast<std::uint8_t>(i & 0x7F));
  large.push_back(0xF7);
  const Bytes last{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  const fs::path a = File("a.syx", Joined({first, large}));
  const fs::path b = File("b.syx", last);
  const std::string pathA = a.string();
  const std::string pathB = b.string();

  EXPECT_EQ(Run({"send", pathA, pathB, "--interval", "1", "--bytes", "256"}), 0) << said.Text();
  EXPECT_EQ(out.str(), "Sent 3 messages, " + std::to_string(first.size() + large.size() + last.size()) + " bytes.\n");
  ASSERT_TRUE(peer.Accept());
  const Bytes expected = Joined({first, large, last});
  EXPECT_EQ(peer.Read(expected.size()), expected);
}

// A fault anywhere, even in the last file, keeps every file back; the message names the file
// and the byte offset. The next good send is the first thing the device ever gets.
TEST_F(SysExToolIntegrationTest, AFaultyFileSendsNothingAndSaysWhere) {
  const Bytes good{0xF0, 0x01, 0x02, 0xF7};
  const std::string pathGood = File("good.syx", good).string();
  const std::string pathBad = File("bad.syx", {0xF0, 0x01, 0xF7, 0xF0, 0x05, 0x80, 0x00, 0xF7}).string();
  const std::string pathOpen = File("open.syx", {0xF0, 0x01, 0xF7, 0xF0, 0x41}).string();

  EXPECT_EQ(Run({"send", pathGood, pathBad}), 1);
  EXPECT_NE(said.Text().find("bad.syx: byte offset 5: a status byte inside"), std::string::npos) << said.Text();
  EXPECT_EQ(Run({"send", pathGood, pathOpen}), 1);
  EXPECT_NE(said.Text().find("open.syx: byte offset 3: the SysEx message that begins here has no end"),
            std::string::npos)
      << said.Text();
  EXPECT_EQ(out.str(), "");

  EXPECT_EQ(Run({"send", pathGood}), 0) << said.Text();
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.Read(good.size()), good);
}

// Real-time bytes inside a message are dropped as on a cable, a message cut short by another
// status byte is left out, and the file is written once the device has been quiet.
TEST_F(SysExToolIntegrationTest, ReceivesWholeMessagesUntilTheDeviceIsQuiet) {
  const fs::path target = folder.Path() / "dump.syx";
  const std::string path = target.string();
  int status = -1;
  std::thread command([&] { status = Run({"receive", path, "--idle", "0.5"}); });
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(said.WaitFor("Receiving SysEx into", std::chrono::seconds(10))) << said.Text();
  const Bytes stream{0xF8,                                      // clock before anything
                     0xF0, 0x41, 0x10, 0xF8, 0x42, 0xFE, 0xF7,  // a clock and active sensing inside
                     0xF0, 0x41, 0x11, 0x90, 0x40, 0x7F,        // cut short by a note-on
                     0xF0, 0x43, 0x00, 0x01, 0x02, 0xF7};
  EXPECT_TRUE(peer.Write(stream, 3));
  command.join();
  EXPECT_EQ(status, 0) << said.Text();
  const Bytes stored{0xF0, 0x41, 0x10, 0x42, 0xF7, 0xF0, 0x43, 0x00, 0x01, 0x02, 0xF7};
  EXPECT_EQ(ReadAll(target), stored);
  EXPECT_EQ(out.str(), "Wrote 2 messages, 11 bytes to " + path + ".\n");
  EXPECT_NE(said.Text().find("1 message was cut short and left out"), std::string::npos) << said.Text();
}

TEST_F(SysExToolIntegrationTest, ReceivingNothingLeavesTheFileAsItWas) {
  const Bytes before{0xF0, 0x01, 0xF7};
  const fs::path target = File("keep.syx", before);
  const std::string path = target.string();
  int status = -1;
  std::thread command([&] { status = Run({"receive", path, "--idle", "0.3"}); });
  ASSERT_TRUE(peer.Accept());
  // Only bytes that make no whole message.
  EXPECT_TRUE(peer.Write({0xFE, 0x42, 0xF0, 0x01, 0x02}));
  command.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadAll(target), before);
  EXPECT_NE(said.Text().find("no whole SysEx message arrived"), std::string::npos) << said.Text();
}

}  // namespace
}  // namespace vantrel::cli
