// The option reading all of vantrel-cli's commands share, and the choice of devices from the
// options: argument lists against what is read or the refusal the command prints.

#include "cli/card/CommandOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/card/DeviceCheck.h"
#include "tests/support/CaseName.h"

namespace vantrel::cli {
namespace {

// The rules of three kinds of command: a card command that lists (ls), one that stores files
// (put), sysex with its idle time, and selftest, which takes nothing but its device options.
constexpr OptionRules kLs{kCardOptions | Option::kRecursive, Option::kVerify};
constexpr OptionRules kPut{kCardOptions | Option::kVerify, {}};
constexpr OptionRules kSysEx{kPortOptions | Option::kInterval | Option::kBytes | Option::kIdle, {}};
// The false leaves no operands: every word that is not a device option is refused as an unknown
// argument.
constexpr OptionRules kSelfTest{kPortOptions, {}, false};

// What was read, in one line: the options given, then the operands.
std::string Read(const ParsedOptions& parsed) {
  // A refusal prints as its text, so the expected strings cover both outcomes.
  if (!parsed.options) return "refused: " + parsed.refusal;
  const CommandOptions& o = *parsed.options;
  std::string text;
  // Only numbers that were given are added, in a fixed order, whatever order the arguments had.
  auto number = [&](const char* name, const std::optional<std::uint32_t>& value) {
    if (value) text += std::string(name) + "=" + std::to_string(*value) + " ";
  };
  number("in", o.in);
  number("out", o.out);
  if (o.port) text += "port=" + *o.port + " ";
  number("interval", o.interval);
  number("bytes", o.bytes);
  number("idleMs", o.idleMs);
  if (o.yes) text += "yes ";
  if (o.noClobber) text += "no-clobber ";
  if (o.verify) text += "verify ";
  if (o.recursive) text += "R ";
  text += "[";
  // Operands in order, comma-separated, within brackets.
  for (std::size_t i = 0; i < o.operands.size(); ++i) text += (i > 0 ? "," : "") + o.operands[i];
  return text + "]";
}

struct OptionsCase {
  // Names the case in test output.
  const char* about;
  OptionRules rules;
  std::vector<std::string_view> arguments;
  // The expected line from Read.
  std::string read;
};

class CommandOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CommandOptionsTest, ReadsTheOptionsOrSaysWhyNot) {
  EXPECT_EQ(Read(ParseCommandOptions(GetParam().arguments, GetParam().rules)), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandOptionsTest,
    ::testing::Values(
        OptionsCase{"options among operands", kLs, {"--in", "1", "0:", "--out=2", "--interval=0"}, "in=1 out=2 interval=0 [0:]"},
        OptionsCase{"operands after the end of options", kLs, {"-R", "--", "--in", "-R"}, "R [--in,-R]"},
        OptionsCase{"R is an operand where not taken", kPut, {"-R", "--yes", "0:"}, "yes [-R,0:]"},
        OptionsCase{"an empty port name", kPut, {"--port=", "a"}, "port= [a]"},
        OptionsCase{"verify where taken", kPut, {"a", "--verify", "--no-clobber", "0:"}, "no-clobber verify [a,0:]"},
        OptionsCase{"verify refused by name", kLs, {"--verify"}, "refused: --verify is for put and restore only: they store files on the card"},
        OptionsCase{"a flag with a value", kPut, {"--verify=1"}, "refused: --verify takes no value"},
        OptionsCase{"yes and no-clobber", kLs, {"--yes", "--no-clobber"}, "refused: --yes and --no-clobber exclude each other"},
        OptionsCase{"port with in", kLs, {"--port", "X", "--in", "1"}, "refused: --port replaces --in and --out"},
        OptionsCase{"a value missing at the end", kLs, {"0:", "--out"}, "refused: --out needs a value"},
        OptionsCase{"an unknown option's value is read first", kLs, {"--foo"}, "refused: --foo needs a value"},
        OptionsCase{"an unknown option", kLs, {"--foo", "1"}, "refused: unknown option --foo"},
        OptionsCase{"a number with letters", kLs, {"--in", "1x"}, "refused: --in needs a number, not \"1x\""},
        OptionsCase{"a negative number", kLs, {"--bytes=-1"}, "refused: --bytes needs a number, not \"-1\""},
        OptionsCase{"a number past 32 bits", kLs, {"--in", "4294967296"}, "refused: --in needs a number, not \"4294967296\""},
        OptionsCase{"idle is unknown to a card command", kLs, {"--idle", "5"}, "refused: unknown option --idle"},
        OptionsCase{"idle in seconds with a fraction", kSysEx, {"receive", "--idle", "0.5", "a"}, "idleMs=500 [receive,a]"},
        OptionsCase{"idle below a millisecond", kSysEx, {"--idle=0.0001"}, "idleMs=1 []"},
        OptionsCase{"idle of zero", kSysEx, {"--idle", "0"}, "refused: --idle needs seconds above 0, not \"0\""},
        OptionsCase{"idle past a day", kSysEx, {"--idle", "86401"}, "refused: --idle needs seconds above 0, not \"86401\""},
        OptionsCase{"a flag sysex does not take", kSysEx, {"--yes"}, "refused: --yes needs a value"},
        OptionsCase{"selftest devices", kSelfTest, {"--in=1", "--out", "2"}, "in=1 out=2 []"},
        OptionsCase{"selftest port", kSelfTest, {"--port", "Stand-in"}, "port=Stand-in []"},
        OptionsCase{"selftest operand", kSelfTest, {"x"}, "refused: unknown argument x"},
        OptionsCase{"selftest end of options", kSelfTest, {"--"}, "refused: unknown argument --"},
        OptionsCase{"selftest card option", kSelfTest, {"--interval", "5"}, "refused: unknown argument --interval"},
        OptionsCase{"selftest unknown with value", kSelfTest, {"--foo=1"}, "refused: unknown argument --foo"},
        OptionsCase{"selftest value missing", kSelfTest, {"--port"}, "refused: --port needs a value"},
        OptionsCase{"selftest port with out", kSelfTest, {"--out=1", "--port=X"}, "refused: --port replaces --in and --out"}),
    [](const auto& info) { return vantrel::testing::CaseName(info.index, info.param.about); });

TEST(CommandOptionsTest, OnlyTheCardOptionsWithValuesTakeTheNextArgument) {
  // Only options written bare, whose value must be the next argument, take it: "--in=1" carries
  // its own, --yes is a flag, --idle is no card option and "ls" is no option.
  EXPECT_TRUE(TakesValue("--in", kCardOptions));
  EXPECT_TRUE(TakesValue("--port", kCardOptions));
  EXPECT_TRUE(TakesValue("--bytes", kCardOptions));
  EXPECT_FALSE(TakesValue("--yes", kCardOptions));
  EXPECT_FALSE(TakesValue("--in=1", kCardOptions));
  EXPECT_FALSE(TakesValue("--idle", kCardOptions));
  EXPECT_FALSE(TakesValue("ls", kCardOptions));
}

// What was chosen, in one line: the device numbers, or the text to print.
template <typename Chosen>
std::string Chose(const Chosen& chosen) {
  // A refusal is the text to print and is returned unchanged.
  if (const auto* text = std::get_if<std::string>(&chosen)) return *text;
  // Picks the form by the variant's type: a pair from ChooseDevices, a single number from
  // ChooseDevice.
  if constexpr (std::is_same_v<Chosen, std::variant<DevicePair, std::string>>) {
    const DevicePair pair = std::get<DevicePair>(chosen);
    return "in " + std::to_string(pair.in) + ", out " + std::to_string(pair.out);
  } else {
    return "device " + std::to_string(std::get<std::uint32_t>(chosen));
  }
}

CommandOptions Options(std::vector<std::string_view> arguments) {
  // Read with the sysex rules, which include the device options; a refusal fails the test, and the
  // defaults let it continue.
  ParsedOptions parsed = ParseCommandOptions(arguments, kSysEx);
  EXPECT_TRUE(parsed.options) << parsed.refusal;
  return parsed.options.value_or(CommandOptions{});
}

TEST(DeviceChoiceTest, BothPortsComeFromThePortNameTheNumbersOrTheStore) {
  const MidiDevices devices{{"Keyboard", "Stand-in"}, {"Stand-in"}};
  AppSettings stored;
  stored.inId = 1;
  // No options: the stored input 1 and the stored output, left at 0.
  EXPECT_EQ(Chose(ChooseDevices(Options({}), stored, devices)), "in 1, out 0");
  // --in replaces only the stored input; the output still comes from the store.
  EXPECT_EQ(Chose(ChooseDevices(Options({"--in", "0"}), stored, devices)), "in 0, out 0");
  EXPECT_EQ(Chose(ChooseDevices(Options({"--port", "Stand-in"}), AppSettings{}, devices)), "in 1, out 0");
  // Both ports must have a device of that name.
  EXPECT_EQ(Chose(ChooseDevices(Options({"--port", "Keyboard"}), stored, devices)),
            "vantrel-cli: no MIDI input and output device named \"Keyboard\"\n");
  // Output 1 is past the end of a one-device list; the text names the option that asked for it and
  // points to the devices command.
  EXPECT_EQ(Chose(ChooseDevices(Options({"--out", "1"}), stored, devices)),
            "vantrel-cli: there is no MIDI output device 1 (--out 1); the only output device is 0\n"
            "Run `vantrel-cli devices` to see the devices, then choose them with --in N and --out N, or --port NAME.\n");
}

TEST(DeviceChoiceTest, OnePortNeedsOnlyItsOwnDevice) {
  const MidiDevices devices{{"Keyboard"}, {"Synth", "Stand-in"}};
  AppSettings stored;
  // The last argument of ChooseDevice picks the direction: true for input, false for output.
  stored.inId = 7;  // gone, but only the output is opened
  // By name the output is found at 1, its place in the output list.
  EXPECT_EQ(Chose(ChooseDevice(Options({"--port", "Stand-in"}), stored, devices, false)), "device 1");
  // With no options the stored output, 0, is used.
  EXPECT_EQ(Chose(ChooseDevice(Options({}), stored, devices, false)), "device 0");
  EXPECT_EQ(Chose(ChooseDevice(Options({"--port", "Keyboard"}), stored, devices, true)), "device 0");
  // "Keyboard" exists only as an input, so asking for an output of that name is refused.
  EXPECT_EQ(Chose(ChooseDevice(Options({"--port", "Keyboard"}), stored, devices, false)),
            "vantrel-cli: no MIDI output device named \"Keyboard\"\n");
  // For the input, the stored 7 is past the end and refused, naming the store as its source.
  EXPECT_EQ(Chose(ChooseDevice(Options({}), stored, devices, true)),
            "vantrel-cli: there is no MIDI input device 7 (the stored InID); the only input device is 0\n"
            "Run `vantrel-cli devices` to see the devices, then choose them with --in N and --out N, or --port NAME.\n");
}

}  // namespace
}  // namespace vantrel::cli
