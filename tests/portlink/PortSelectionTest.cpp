// Default devices from the MIDI mapper file, the device lists, the joined device numbering,
// and the language rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "RecordingDeviceLayer.h"
#include "portlink/AlsaDeviceLayer.h"
#include "portlink/CombinedDeviceLayer.h"
#include "portlink/PortSelection.h"
#include "portlink/PortlinkLibrary.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::portlink {
namespace {

using testing::RecordingDeviceLayer;

// A file's text and the instrument expected from it; std::nullopt means no CurrentInstrument line
// was found, which differs from an empty value.
struct ParseCase {
  std::string content;
  std::optional<std::string> instrument;
};

// GoogleTest calls this to show a failing parameter, so the message shows only the file text.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.content); }

class ParseCurrentInstrumentTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCurrentInstrumentTest, FindsTheValue) {
  EXPECT_EQ(ParseCurrentInstrument(GetParam().content), GetParam().instrument);
}

// The cases show the parse rules: the key matches without regard to case, spaces around key and
// value and a trailing \r are dropped, surrounding quotes go while the spaces inside them stay, a
// '#' line is skipped, the first matching line wins, only the first '=' splits ("a=b" stays
// whole), and no final newline is needed.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseCurrentInstrumentTest,
    ::testing::Values(
        ParseCase{"CurrentInstrument=Synth One\n", "Synth One"},
        ParseCase{"[MIDIMap]\r\nAutoScheme=0\r\nCurrentInstrument = Synth One \r\n", "Synth One"},
        ParseCase{"currentinstrument=lower key\n", "lower key"},
        ParseCase{"CurrentInstrument=\" padded \"\n", " padded "},
        ParseCase{"CurrentInstrument=\n", ""},
        ParseCase{"# CurrentInstrument=commented\nOther=1\n", std::nullopt},
        ParseCase{"CurrentInstrument=first\nCurrentInstrument=second\n", "first"},
        ParseCase{"CurrentInstrument=a=b", "a=b"},
        ParseCase{"", std::nullopt}),
    [](const auto& info) { return vantrel::testing::CaseName(info.index, info.param.content); });

// Each test gets a fresh folder as XDG_CONFIG_HOME, so MidiMapPath and the library read only what
// Write put there.
class MidiMapFileTest : public ::testing::Test {
 protected:

  // The path lies several folders deep, so they are created before the file is written.
  void Write(const std::string& content) {
    const std::filesystem::path path = MidiMapPath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
  }

  ::vantrel::testing::TemporaryFolder folder_;
  // It must be declared after folder_, because its initializer reads folder_.Path() and members
  // are built in declaration order.
  testing::ScopedEnvironment configHome_{"XDG_CONFIG_HOME", folder_.Path().string()};
};

TEST_F(MidiMapFileTest, PathFollowsXdgConfigHome) {
  EXPECT_EQ(MidiMapPath(),
            folder_.Path().string() + "/Microsoft/Windows/CurrentVersion/Multimedia/MIDIMap.conf");
}

// Trace with inputs {"A","B"} and outputs {none,"b","B","B"}: "B" gives input 1 and output 2 (the
// "b" at 1 differs in case, and the second "B" comes later); "b" gives input 0, since no input
// matches and the fallback is device 0, and output 1; "A" and "none" give output 0.
TEST_F(MidiMapFileTest, LibraryTakesTheFirstDeviceNamedExactlyLikeTheInstrument) {
  struct Case {
    std::string instrument;
    std::uint32_t input;
    std::uint32_t output;
  };
  for (const Case& c : {Case{"B", 1, 2}, Case{"b", 0, 1}, Case{"A", 0, 0}, Case{"none", 0, 0}}) {
    Write("CurrentInstrument=" + c.instrument + "\n");
    auto layer = std::make_unique<RecordingDeviceLayer>();
    layer->inputNames = {"A", "B"};
    layer->outputNames = {std::nullopt, "b", "B", "B"};
    // The library is built only after the file is written, because the device IDs are checked
    // straight after construction.
    PortlinkLibrary library(std::move(layer), false);
    EXPECT_EQ(library.Input().GetDeviceID(), c.input) << c.instrument;
    EXPECT_EQ(library.Output().GetDeviceID(), c.output) << c.instrument;
  }
}

TEST_F(MidiMapFileTest, CurrentInstrumentIsCopiedOnlyWhenTheFileHasIt) {
  auto layer = std::make_unique<RecordingDeviceLayer>();
  PortlinkLibrary library(std::move(layer), false);
  // The buffer starts with known text, so any write by a failing call would show.
  char buffer[64] = "untouched";
  // The fields are the buffer, its capacity in bytes and the length written so far.
  PortlinkString name{buffer, sizeof(buffer), 0};
  // The same library sees the file written next, so the file is read on each call, not once at
  // construction.
  EXPECT_EQ(library.GetSysCurInstrument(&name), 0) << "no file";
  EXPECT_STREQ(buffer, "untouched");

  Write("CurrentInstrument=Stand-in\n");
  EXPECT_EQ(library.GetSysCurInstrument(&name), 1);
  EXPECT_STREQ(buffer, "Stand-in");
  EXPECT_EQ(name.length, 8u);
  EXPECT_EQ(library.GetSysCurInstrument(nullptr), 0);
}

// An unreadable name becomes a placeholder that carries its index, so the list keeps one entry per
// device and positions still equal device IDs; the last argument picks the Japanese text.
TEST(DeviceNames, UnreadableNamesGetAPlaceholderSoPositionsStayIds) {
  RecordingDeviceLayer devices;
  devices.outputNames = {"Out A", std::nullopt, "Out C"};
  EXPECT_THAT(DeviceNames(devices, PortKind::Output, false),
              ::testing::ElementsAre("Out A", "(unnamed device 1)", "Out C"));
  EXPECT_THAT(DeviceNames(devices, PortKind::Output, true),
              ::testing::ElementsAre("Out A", "(名前のないデバイス 1)", "Out C"));
}

// The second layer's devices start at the first layer's count: with two outputs before it, ID 2 is
// its device 0, and ID 3 is past all three.
TEST(CombinedDeviceLayer, NumbersTheDevicesOfEachLayerAfterThoseOfTheLayersBefore) {
  std::vector<std::unique_ptr<MidiDeviceLayer>> layers;
  auto first = std::make_unique<RecordingDeviceLayer>();
  auto second = std::make_unique<RecordingDeviceLayer>();
  RecordingDeviceLayer* secondRaw = second.get();
  first->outputNames = {"system 0", "system 1"};
  second->outputNames = {"virtual 0"};
  layers.push_back(std::move(first));
  layers.push_back(std::move(second));
  CombinedDeviceLayer devices(std::move(layers));

  EXPECT_EQ(devices.DeviceCount(PortKind::Output), 3u);
  std::string name;
  EXPECT_EQ(devices.ProductName(PortKind::Output, 2, name), kMidiNoError);
  EXPECT_EQ(name, "virtual 0");
  EXPECT_EQ(devices.ProductName(PortKind::Output, 3, name), kMidiBadDeviceId);

  // OnDone is the only override the receiver needs; it is never called here because no long
  // message is sent.
  struct : OutputNotifications {
    void OnDone(MidiHeader&) override {}
  } receiver;
  std::unique_ptr<MidiOutputDevice> device;
  EXPECT_EQ(devices.OpenOutput(2, receiver, device), kMidiNoError);
  // The call is recorded in the second layer with its own numbering, which the raw pointer taken
  // before the move lets the test see.
  EXPECT_THAT(secondRaw->calls, ::testing::ElementsAre("OutOpen(0)"));
  EXPECT_EQ(devices.OpenOutput(3, receiver, device), kMidiBadDeviceId);
}

// Only the language part before '_', '.' or '@' counts: "jav_ID" has language "jav", and the empty
// name has none.
TEST(Language, JapaneseOnlyWhenTheLocalesLanguageIsJa) {
  for (const auto& [name, japanese] : std::vector<std::pair<std::string, bool>>{
           {"ja_JP.UTF-8", true}, {"ja", true}, {"ja.eucJP", true}, {"ja@x", true},
           {"jav_ID", false}, {"en_US.UTF-8", false}, {"C", false}, {"", false}}) {
    EXPECT_EQ(IsJapaneseLocaleName(name), japanese) << name;
  }
}

// Precedence traced: a set LC_ALL decides; an empty LC_ALL counts as unset, so LC_MESSAGES ja_JP
// gives true; LC_MESSAGES en_GB wins over LANG ja_JP, so false; with all three unset, false.
TEST(Language, LcAllThenLcMessagesThenLang) {
  struct Environment {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
  };
  for (const Environment& e : {Environment{"ja_JP.UTF-8", "en_US", "en_US", true},
                               Environment{"", "ja_JP", "en_US", true},
                               Environment{nullptr, "en_GB", "ja_JP", false},
                               Environment{nullptr, nullptr, "ja_JP.UTF-8", true},
                               Environment{nullptr, nullptr, nullptr, false}}) {
    auto set = [](const char* variable, const char* value) {
      // A null value removes the variable, so the case is not confused with one set to an empty
      // string.
      value != nullptr ? ::setenv(variable, value, 1) : ::unsetenv(variable);
    };
    set("LC_ALL", e.lcAll);
    set("LC_MESSAGES", e.lcMessages);
    set("LANG", e.lang);
    EXPECT_EQ(IsJapaneseLocale(), e.japanese)
        << (e.lcAll ? e.lcAll : "-") << " " << (e.lcMessages ? e.lcMessages : "-") << " "
        << (e.lang ? e.lang : "-");
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
}

}  // namespace
}  // namespace vantrel::portlink

namespace vantrel::portlink {
namespace {

// Only runs where /dev/snd/seq is absent, and it checks that the missing sequencer gives empty
// lists, a bad-ID open and no device object.
TEST(AlsaDeviceLayer, WithoutASequencerListsNoDeviceAndNothingFails) {
  if (::access("/dev/snd/seq", F_OK) == 0) {
    GTEST_SKIP() << "this machine has a sequencer";
  }
  AlsaDeviceLayer devices;
  EXPECT_EQ(devices.DeviceCount(PortKind::Input), 0u);
  EXPECT_EQ(devices.DeviceCount(PortKind::Output), 0u);
  struct : InputNotifications {
    void OnLongData(MidiHeader&) override {}
  } receiver;
  std::unique_ptr<MidiInputDevice> device;
  EXPECT_EQ(devices.OpenInput(0, receiver, device), kMidiBadDeviceId);
  EXPECT_EQ(device, nullptr);
}

}  // namespace
}  // namespace vantrel::portlink
