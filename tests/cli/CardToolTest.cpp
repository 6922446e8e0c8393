// The tool's card commands against an in-memory card on the fake clock: options, output,
// answers to the overwrite question, refusals and exit statuses.

#include "cli/card/CardTool.h"

#include <sstream>

#include "transfer/RunFixture.h"

namespace vantrel::cli {
namespace {

using protocol::Bytes;
using vantrel::testing::Content;
using vantrel::testing::ReadComputerFile;
using vantrel::testing::WriteComputerFile;
using Fault = vantrel::testing::CardInstrument::Fault;

class CardToolTest : public ::testing::Test {
 protected:
  CardToolTest() {
    SetLanguage(kLanguageEnglish);
    card.AddFile("0:\\A.MID", a);
    card.AddFile("0:\\LOCKED.MID", Content(20, 2), true);
    card.AddFolder("0:\\SONGS");
    card.AddFile("0:\\SONGS\\B.MID", b);
    card.AddFolder("0:\\EMPTY");
    io.listDevices = [] {
      return std::pair{std::vector<std::string>{"Keyboard", "Stand-in"}, std::vector<std::string>{"Stand-in"}};
    };
  }

  int Run(std::vector<std::string> words) {
    out.str("");
    err.str("");
    std::vector<std::string_view> arguments(words.begin() + 1, words.end());
    return RunCardCommand(words.front(), arguments, io);
  }
  std::string Computer(const std::string& name) const { return (folder.Path() / name).string(); }

  FakeClock clock;
  vantrel::testing::CardInstrument card{clock};
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream answers;
  CardToolIo io{card.Port(), clock, ui, out, err, nullptr, false, {}, {}, {}};
  vantrel::testing::TemporaryFolder folder;
  const Bytes a = Content(1000, 1);
  const Bytes b = Content(2500, 3);
};

TEST_F(CardToolTest, LsShowsAttributesSizesAndNamesAndGoesDownWithR) {
  EXPECT_EQ(Run({"ls"}), kCardExitOk);
  EXPECT_EQ(out.str(),
            "d-          - EMPTY\\\n"
            "d-          - SONGS\\\n"
            "--       1000 A.MID\n"
            "-r         20 LOCKED.MID\n");

  EXPECT_EQ(Run({"ls", "-R", "0:/SONGS/"}), kCardExitOk);
  EXPECT_EQ(out.str(), "--       2500 B.MID\n");

  EXPECT_EQ(Run({"ls", "-R"}), kCardExitOk);
  EXPECT_NE(out.str().find("\n0:\\SONGS:\n--       2500 B.MID\n"), std::string::npos) << out.str();

  EXPECT_EQ(Run({"ls", "0:\\NOPE"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 6);
}

TEST_F(CardToolTest, ConnectsToTheChosenDevicesAndClosesAgain) {
  EXPECT_EQ(Run({"free", "--port", "Stand-in"}), kCardExitOk);
  EXPECT_EQ(out.str(), std::to_string(card.Free()) + "\n");
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_INPUT), 1u);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_OUTPUT), 0u);
  EXPECT_EQ(card.Port().Calls().back(), "close output");

  io.listDevices = [] {
    const std::vector<std::string> five{"A", "B", "C", "D", "Stand-in"};
    return std::pair{five, five};
  };
  EXPECT_EQ(Run({"free", "--in=3", "--out", "4"}), kCardExitOk);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_INPUT), 3u);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_OUTPUT), 4u);
}

TEST_F(CardToolTest, DevicesMarksTheStoredOnes) {
  io.settings.inId = 1;
  EXPECT_EQ(Run({"devices"}), kCardExitOk);
  EXPECT_EQ(out.str(), "Input devices:\n  0  Keyboard\n* 1  Stand-in\nOutput devices:\n* 0  Stand-in\n");
}

class CardToolUsageTest : public CardToolTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(CardToolUsageTest, IsRefusedWithStatusTwoBeforeConnecting) {
  EXPECT_EQ(Run(GetParam()), kCardExitUsage);
  EXPECT_TRUE(card.Port().Calls().empty());
  EXPECT_FALSE(err.str().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CardToolUsageTest,
    ::testing::Values(std::vector<std::string>{"get", "0:\\A.MID"}, std::vector<std::string>{"mv", "0:\\A.MID"},
                      std::vector<std::string>{"free", "--in", "x"}, std::vector<std::string>{"free", "--bogus"},
                      std::vector<std::string>{"put", "--yes", "--no-clobber", "a", "0:"},
                      std::vector<std::string>{"free", "--interval"}, std::vector<std::string>{"ls", "0:", "0:"}));

TEST(CardToolArgumentsTest, OptionsBeforeTheCommandMoveBehindIt) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(CommandFirst(Words{"--in", "1", "--yes", "get", "0:\\A", "."}),
            (Words{"get", "--in", "1", "--yes", "0:\\A", "."}));
  EXPECT_EQ(CommandFirst(Words{"ls", "--in", "1"}), (Words{"ls", "--in", "1"}));
  EXPECT_EQ(CommandFirst(Words{"--help"}), (Words{"--help"}));
  EXPECT_EQ(CommandFirst(Words{"--port", "X"}), (Words{"--port", "X"}));
}

// A device number past the end of the list is named as missing, not reported as one in use, and
// no port is opened (the library would quietly keep its previous device).
struct MissingDeviceCase {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  int storedIn;
  std::vector<std::string> words;
  std::string said;
};

class CardToolMissingDeviceTest : public CardToolTest, public ::testing::WithParamInterface<MissingDeviceCase> {};

TEST_P(CardToolMissingDeviceTest, NamesTheMissingDeviceAndPointsToDevices) {
  const MissingDeviceCase& c = GetParam();
  io.listDevices = [&] { return std::pair{c.inputs, c.outputs}; };
  io.settings.inId = c.storedIn;
  EXPECT_EQ(Run(c.words), kCardExitFailed);
  EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("vantrel-cli devices"), std::string::npos) << err.str();
  EXPECT_TRUE(scripted.MessageNumbers().empty()) << "not \"in use\"";
  EXPECT_TRUE(card.Port().Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CardToolMissingDeviceTest,
    ::testing::Values(
        MissingDeviceCase{{}, {}, 0, {"ls"}, "no MIDI input device 0 (the stored InID); this computer has no MIDI input device"},
        MissingDeviceCase{{"Keyboard", "Stand-in"}, {"Stand-in"}, 5, {"ls"}, "no MIDI input device 5 (the stored InID); the input devices are 0 to 1"},
        MissingDeviceCase{{"Keyboard", "Stand-in"}, {"Stand-in"}, 0, {"free", "--out", "1"}, "no MIDI output device 1 (--out 1); the only output device is 0"}));

TEST_F(CardToolTest, NoInstrumentGivesStatusThree) {
  card.SetFault("Probe", Fault::kSilent);
  EXPECT_EQ(Run({"ls"}), kCardExitNoAnswer);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{3}));
}

TEST_F(CardToolTest, GetAsksOnTheTerminalAndPutHonoursYesAndNoClobber) {
  WriteComputerFile(Computer("A.MID"), Content(5, 9));
  answers.str("what\nn\n");
  io.question = &answers;
  EXPECT_EQ(Run({"get", "0:\\A.MID", "0:\\SONGS\\B.MID", folder.Path().string()}), kCardExitOk);
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), Content(5, 9));
  EXPECT_EQ(ReadComputerFile(Computer("B.MID")), b);
  EXPECT_NE(err.str().find("[y/n/a/q]"), std::string::npos);

  WriteComputerFile(Computer("A.MID"), Content(300, 7));
  EXPECT_EQ(Run({"put", "--no-clobber", Computer("A.MID"), "0:"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID")->bytes, a);
  EXPECT_EQ(Run({"put", Computer("A.MID"), "0:", "--yes"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID")->bytes, Content(300, 7));
}

TEST_F(CardToolTest, AnOverwriteQuestionNobodyCanAnswerIsAnsweredByTheTerminal) {
  WriteComputerFile(Computer("A.MID"), Content(5, 9));
  scripted.QueueAnswer(kBoxCancel);
  EXPECT_EQ(Run({"get", "0:\\A.MID", folder.Path().string()}), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), Content(5, 9));
}

TEST_F(CardToolTest, PutRefusesANameTheCardCannotTakeBeforeConnecting) {
  WriteComputerFile(Computer("LONGNAME9.MID"), a);
  EXPECT_EQ(Run({"put", Computer("LONGNAME9.MID"), "0:"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{8}));
  EXPECT_TRUE(card.Port().Calls().empty());
}

TEST_F(CardToolTest, GetAndPutRefuseMissingFoldersAndFilesBeforeConnecting) {
  EXPECT_EQ(Run({"get", "0:\\A.MID", Computer("gone")}), kCardExitFailed);
  EXPECT_EQ(Run({"put", Computer("gone.mid"), "0:"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{10}));
  EXPECT_TRUE(card.Port().Calls().empty());
}

TEST_F(CardToolTest, RmRefusesReadOnlyEntriesAndFoldersWithEntriesAndDeletesNothingThen) {
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\LOCKED.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 33);
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\SONGS"}), kCardExitFailed);
  EXPECT_EQ(scripted.Messages().back().number, 27);
  EXPECT_EQ(scripted.Messages().back().argument, "SONGS");
  EXPECT_NE(card.Find("0:\\A.MID"), nullptr);

  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\SONGS\\B.MID"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\SONGS\\B.MID"), nullptr);
  EXPECT_EQ(Run({"rm", "0:\\GONE.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.Messages().back().number, 29);
}

TEST_F(CardToolTest, RmGivenOneEntryTwiceDeletesItOnce) {
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:/a.mid", "0:\\SONGS\\B.MID", "0:\\A.MID"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\SONGS\\B.MID"), nullptr);
  EXPECT_NE(card.Find("0:\\LOCKED.MID"), nullptr);
  EXPECT_EQ(err.str(), "");
}

TEST_F(CardToolTest, MkdirAndMvFollowTheCardsNameRules) {
  EXPECT_EQ(Run({"mkdir", "0:\\SONGS\\NEW"}), kCardExitOk);
  EXPECT_TRUE(card.HasFolder("0:\\SONGS\\NEW"));
  EXPECT_EQ(Run({"mkdir", "0:\\TOOLONGNAME"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 9);
  EXPECT_EQ(Run({"mkdir", "0:\\songs"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 7);

  EXPECT_EQ(Run({"mv", "0:\\A.MID", "LOCKED.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 7);
  EXPECT_EQ(Run({"mv", "0:\\A.MID", "A.B.C"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 8);
}

TEST_F(CardToolTest, CtrlCDuringPutLeavesNoPartOfAFileOnTheCard) {
  for (const char* name : {"X.MID", "Y.MID", "Z.MID"}) WriteComputerFile(Computer(name), Content(3000, name[0]));
  std::atomic<bool> holding{false};
  std::mutex mutex;
  std::condition_variable pressed;
  bool seen = false;
  card.HoldUntilCancelIn("0:\\Y.MID", 5);
  card.waitForCancel = [&] {
    holding = true;
    std::unique_lock lock(mutex);
    pressed.wait_for(lock, std::chrono::seconds(20), [&] { return seen; });
  };
  io.interrupted = [&] {
    if (!holding) return false;
    std::lock_guard lock(mutex);
    seen = true;
    pressed.notify_all();
    return true;
  };

  EXPECT_EQ(Run({"put", Computer("X.MID"), Computer("Y.MID"), Computer("Z.MID"), "0:"}), kCardExitFailed);

  EXPECT_EQ(scripted.MessageNumbers().back(), 19);
  EXPECT_EQ(card.Find("0:\\X.MID")->bytes, Content(3000, 'X'));
  // The file that was moving is either gone again or arrived whole before the cancel landed.
  if (const auto* y = card.Find("0:\\Y.MID")) {
    EXPECT_EQ(y->bytes, Content(3000, 'Y'));
  }
  EXPECT_EQ(card.Find("0:\\Z.MID"), nullptr);
  EXPECT_EQ(card.Port().Calls().back(), "close output");
}

TEST_F(CardToolTest, BackupAndRestoreSummarize) {
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitOk);
  EXPECT_EQ(out.str().substr(out.str().rfind("Received")), "Received 3 files in 3 folders.\n");
  EXPECT_EQ(ReadComputerFile(Computer("copy/SONGS/B.MID")), b);

  std::filesystem::create_directories(Computer("bad/LONGFOLDERNAME"));
  EXPECT_EQ(Run({"restore", Computer("bad")}), kCardExitFailed);
  EXPECT_NE(err.str().find("LONGFOLDERNAME: the name cannot be used"), std::string::npos) << err.str();
  EXPECT_TRUE(card.Port().Calls().back() != "open input");
}

}  // namespace
}  // namespace vantrel::cli
