/*
 * Checks the command-line parser for the emulated instrument. One full argument list sets every
 * option, a list with only --card shows the defaults, and each bad list is refused with an error
 * that names the offending option or value.
 */
#include "emulator/InstrumentOptions.h"

#include <gtest/gtest.h>

namespace vantrel::emulator {
namespace {

std::optional<InstrumentOptions> Parse(std::vector<std::string_view> args, std::string& error) {
  return ParseInstrumentOptions(args, error);
}

TEST(InstrumentOptions, ReadsEveryOption) {
  std::string error;
  // Both --option value and --option=value are accepted, and --fault may repeat, each use adding a
  // rule in order.
  const auto options = Parse({"--card", "/tmp/card", "--name=Test Keys", "--device", "3",
                              "--capacity", "512K", "--write-protect", "--baud", "31250", "--log",
                              "/tmp/log", "--fault", "resend", "--fault=not-ready", "--list-paths",
                              "--raw-midi", "/dev/snd/midiC0D1"},
                             error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->card, "/tmp/card");
  EXPECT_EQ(options->name, "Test Keys");
  EXPECT_EQ(options->device, 3);
  // Capacity takes a K suffix: 512K is 512 * 1024 bytes.
  EXPECT_EQ(options->capacity, 512u * 1024);
  EXPECT_TRUE(options->writeProtect);
  EXPECT_EQ(options->baud, 31250u);
  EXPECT_EQ(options->log, "/tmp/log");
  ASSERT_EQ(options->faults.size(), 2u);
  EXPECT_EQ(options->faults[1].action, FaultAction::NotReady);
  EXPECT_TRUE(options->listPaths);
  EXPECT_EQ(options->rawMidi, "/dev/snd/midiC0D1");

  const auto defaults = Parse({"--card", "c"}, error);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->name, kDefaultInstrumentName);
  EXPECT_EQ(defaults->device, 0);
  EXPECT_EQ(defaults->capacity, 8u * 1024 * 1024);
  // The default baud of 0 cannot be given on the command line, where --baud 0 is refused.
  EXPECT_EQ(defaults->baud, 0u);
  EXPECT_FALSE(defaults->writeProtect);
  EXPECT_EQ(defaults->rawMidi, "");
}

TEST(InstrumentOptions, BadOptionsAreNamed) {
  struct Case {
    std::vector<std::string_view> args;
    const char* mentions;
  };
  // Device values 16, -1 and two fail. So do a name with a slash, a 34-character name, a value
  // given to a plain flag and an unknown option.
  const std::vector<Case> cases = {
      {{}, "--card"},
      {{"--name", "x"}, "--card"},
      {{"--card"}, "--card needs a value"},
      {{"--card", "c", "--device", "16"}, "--device 16"},
      {{"--card", "c", "--device", "-1"}, "--device -1"},
      {{"--card", "c", "--device", "two"}, "--device two"},
      {{"--card", "c", "--capacity", "8X"}, "--capacity 8X"},
      {{"--card", "c", "--baud", "0"}, "--baud 0"},
      {{"--card", "c", "--name", "a/b"}, "--name a/b"},
      {{"--card", "c", "--name", "0123456789012345678901234567890123"}, "--name"},
      {{"--card", "c", "--fault", "explode"}, "explode"},
      {{"--card", "c", "--write-protect=yes"}, "--write-protect takes no value"},
      {{"--card", "c", "--colour"}, "--colour"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseInstrumentOptions(c.args, error)) << c.mentions;
    // The error must contain the case's text, so a rejected value is quoted together with its
    // option.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vantrel::emulator
