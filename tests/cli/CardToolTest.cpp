// The tool's card commands against an in-memory card on the fake clock: options, output,
// answers to the overwrite question, refusals and exit statuses.

#include "cli/card/CardTool.h"

#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>

#include "tests/support/CaseName.h"
#include "tests/support/RunFixture.h"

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
    // The trailing true makes this entry read-only: ls shows it as "-r" and rm refuses it, so a
    // batch that names it deletes nothing.
    card.AddFile("0:\\LOCKED.MID", Content(20, 2), true);
    card.AddFolder("0:\\SONGS");
    card.AddFile("0:\\SONGS\\B.MID", b);
    card.AddFolder("0:\\EMPTY");
    io.listDevices = [] { return MidiDevices{{"Keyboard", "Stand-in"}, {"Stand-in"}}; };
  }

  // Both streams are emptied first so each assertion sees only this command's output. The first
  // word is the command and the rest are its arguments, so words must not be empty; the
  // string_views point into words, which outlives the call.
  int Run(std::vector<std::string> words) {
    out.str("");
    err.str("");
    std::vector<std::string_view> arguments(words.begin() + 1, words.end());
    return RunCardCommand(words.front(), arguments, io);
  }
  // Builds a path inside the test's temporary folder, the side of a copy that is not the card.
  std::string Computer(const std::string& name) const { return (folder.Path() / name).string(); }

  FakeClock clock;
  // The card and io share one clock, so the card's timing and the tool's waits run on the same
  // fake time.
  vantrel::testing::CardInstrument card{clock};
  // Records each message the tool shows (by number and argument) and hands out queued answers;
  // tests read it across runs, since Run does not clear it.
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::ostringstream out;
  std::ostringstream err;
  // Lines of terminal input, read only once a test sets io.question to point at it.
  std::istringstream answers;
  CardToolIo io{card.Port(), clock, ui, out, err, nullptr, false, {}, {}, {}};
  vantrel::testing::TemporaryFolder folder;
  // Seeded content whose sizes, 1000 and 2500 bytes, are the sizes ls is expected to print.
  const Bytes a = Content(1000, 1);
  const Bytes b = Content(2500, 3);
};

TEST_F(CardToolTest, LsShowsAttributesSizesAndNamesAndGoesDownWithR) {
  EXPECT_EQ(Run({"ls"}), kCardExitOk);
  // Entries come in name order, each row being the attribute letters ("d" for folder, "r" for
  // read-only), the size right-aligned ("-" for folders) and the name, with folders ending in a
  // backslash.
  EXPECT_EQ(out.str(),
            "d-          - EMPTY\\\n"
            "d-          - SONGS\\\n"
            "--       1000 A.MID\n"
            "-r         20 LOCKED.MID\n");

  // A forward slash and a trailing separator are accepted, and with no subfolders below, -R prints
  // only the folder's own entries without a heading.
  EXPECT_EQ(Run({"ls", "-R", "0:/SONGS/"}), kCardExitOk);
  EXPECT_EQ(out.str(), "--       2500 B.MID\n");

  EXPECT_EQ(Run({"ls", "-R"}), kCardExitOk);
  // With -R from the root, each subfolder follows after a blank line and a heading of its card
  // path and a colon.
  EXPECT_NE(out.str().find("\n0:\\SONGS:\n--       2500 B.MID\n"), std::string::npos) << out.str();

  // A path that is not on the card fails, and the reason goes through the user interface as
  // message 6.
  EXPECT_EQ(Run({"ls", "0:\\NOPE"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 6);
}

TEST_F(CardToolTest, ConnectsToTheChosenDevicesAndClosesAgain) {
  // --port picks, in each list, the device of that name: input 1 and output 0 here.
  EXPECT_EQ(Run({"free", "--port", "Stand-in"}), kCardExitOk);
  EXPECT_EQ(out.str(), std::to_string(card.Free()) + "\n");
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_INPUT), 1u);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_OUTPUT), 0u);
  // The port is closed again after the command, output last.
  EXPECT_EQ(card.Port().Calls().back(), "close output");

  io.listDevices = [] {
    const std::vector<std::string> five{"A", "B", "C", "D", "Stand-in"};
    return MidiDevices{five, five};
  };
  // Both forms of a value are read: joined with "=" and as the next argument.
  EXPECT_EQ(Run({"free", "--in=3", "--out", "4"}), kCardExitOk);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_INPUT), 3u);
  EXPECT_EQ(card.Port().GetDeviceId(PORTLINK_KIND_OUTPUT), 4u);
}

TEST_F(CardToolTest, DevicesMarksTheStoredOnes) {
  io.settings.inId = 1;
  EXPECT_EQ(Run({"devices"}), kCardExitOk);
  // A "*" marks the stored input (1) and the stored output (left at 0); the others are indented to
  // line up.
  EXPECT_EQ(out.str(), "Input devices:\n  0  Keyboard\n* 1  Stand-in\nOutput devices:\n* 0  Stand-in\n");
}

// Without the library's list no number can be trusted: nothing is opened by a guess.
TEST_F(CardToolTest, AnUnreadableDeviceListOpensNothing) {
  // The library cannot give a device list at all.
  io.listDevices = [] { return std::nullopt; };
  for (const std::vector<std::string>& words : {std::vector<std::string>{"devices"}, std::vector<std::string>{"free"}}) {
    EXPECT_EQ(Run(words), kCardExitFailed) << words.front();
    EXPECT_EQ(err.str(), kDevicesUnreadable) << words.front();
  }
  // Neither command touched the port.
  EXPECT_TRUE(card.Port().Calls().empty());
}

class CardToolUsageTest : public CardToolTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

// A usage error ends with its own status before any port call, with an explanation on err.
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
                      std::vector<std::string>{"free", "--interval"}, std::vector<std::string>{"ls", "0:", "0:"}),
    [](const auto& info) {
      std::string words;
      // The case name is the words joined with spaces, passed with the index to CaseName.
      for (const std::string& word : info.param) words += word + " ";
      return vantrel::testing::CaseName(info.index, words);
    });

TEST(CardToolArgumentsTest, OptionsBeforeTheCommandMoveBehindIt) {
  using Words = std::vector<std::string_view>;
  // The first word that is neither an option nor an option's value becomes the command: "1"
  // belongs to --in, so "get" moves to the front and every other word keeps its order.
  EXPECT_EQ(CommandFirst(Words{"--in", "1", "--yes", "get", "0:\\A", "."}),
            (Words{"get", "--in", "1", "--yes", "0:\\A", "."}));
  EXPECT_EQ(CommandFirst(Words{"ls", "--in", "1"}), (Words{"ls", "--in", "1"}));
  EXPECT_EQ(CommandFirst(Words{"--help"}), (Words{"--help"}));
  // "X" is the value of --port, not a command, so with no command the words stay as they are.
  EXPECT_EQ(CommandFirst(Words{"--port", "X"}), (Words{"--port", "X"}));
}

// A device number past the end of the list is named as missing, not reported as one in use, and
// no port is opened (the library would quietly keep its previous device).
struct MissingDeviceCase {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  // The stored input number, used when the command names no devices.
  int storedIn;
  std::vector<std::string> words;
  // Text that err must contain.
  std::string said;
};

class CardToolMissingDeviceTest : public CardToolTest, public ::testing::WithParamInterface<MissingDeviceCase> {};

TEST_P(CardToolMissingDeviceTest, NamesTheMissingDeviceAndPointsToDevices) {
  const MissingDeviceCase& c = GetParam();
  // Captures the case by reference; GetParam's object lives for the whole test.
  io.listDevices = [&] { return MidiDevices{c.inputs, c.outputs}; };
  io.settings.inId = c.storedIn;
  EXPECT_EQ(Run(c.words), kCardExitFailed);
  EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("vantrel-cli devices"), std::string::npos) << err.str();
  // The missing device never reaches the user interface, where a failed open could be shown as a
  // device in use.
  EXPECT_TRUE(scripted.MessageNumbers().empty()) << "not \"in use\"";
  EXPECT_TRUE(card.Port().Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CardToolMissingDeviceTest,
    ::testing::Values(
        MissingDeviceCase{{}, {}, 0, {"ls"}, "no MIDI input device 0 (the stored InID); this computer has no MIDI input device"},
        MissingDeviceCase{{"Keyboard", "Stand-in"}, {"Stand-in"}, 5, {"ls"}, "no MIDI input device 5 (the stored InID); the input devices are 0 to 1"},
        MissingDeviceCase{{"Keyboard", "Stand-in"}, {"Stand-in"}, 0, {"free", "--out", "1"}, "no MIDI output device 1 (--out 1); the only output device is 0"}),
    [](const auto& info) {
      const std::string& said = info.param.said;
      // Names the case by the text before the first ";", which is unique per case.
      return vantrel::testing::CaseName(info.index, said.substr(0, said.find(';')));
    });

TEST_F(CardToolTest, NoInstrumentGivesStatusThree) {
  // The card never answers the probe, so the tool gives up with status three and shows message 3
  // and nothing else.
  card.SetFault("Probe", Fault::kSilent);
  EXPECT_EQ(Run({"ls"}), kCardExitNoAnswer);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{3}));
}

TEST_F(CardToolTest, GetAsksOnTheTerminalAndPutHonoursYesAndNoClobber) {
  WriteComputerFile(Computer("A.MID"), Content(5, 9));
  // "what" is no valid answer, so the question is asked again and "n" declines overwriting A.MID;
  // B.MID does not exist on the computer yet, so it is written without a question.
  answers.str("what\nn\n");
  io.question = &answers;
  EXPECT_EQ(Run({"get", "0:\\A.MID", "0:\\SONGS\\B.MID", folder.Path().string()}), kCardExitOk);
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), Content(5, 9));
  EXPECT_EQ(ReadComputerFile(Computer("B.MID")), b);
  // The question and its choices go to err, leaving out for the command's results.
  EXPECT_NE(err.str().find("[y/n/a/q]"), std::string::npos);

  WriteComputerFile(Computer("A.MID"), Content(300, 7));
  // --no-clobber skips the existing card file and still counts as success.
  EXPECT_EQ(Run({"put", "--no-clobber", Computer("A.MID"), "0:"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID")->bytes, a);
  // An option after the operands is read too, and --yes overwrites without asking.
  EXPECT_EQ(Run({"put", Computer("A.MID"), "0:", "--yes"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID")->bytes, Content(300, 7));
}

TEST_F(CardToolTest, AnOverwriteQuestionNobodyCanAnswerIsAnsweredByTheTerminal) {
  WriteComputerFile(Computer("A.MID"), Content(5, 9));
  // No terminal input is set, so the queued cancel from the scripted interface answers the
  // question; the get fails and the computer file keeps its five bytes.
  scripted.QueueAnswer(kBoxCancel);
  EXPECT_EQ(Run({"get", "0:\\A.MID", folder.Path().string()}), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), Content(5, 9));
}

TEST_F(CardToolTest, PutRefusesANameTheCardCannotTakeBeforeConnecting) {
  // The name's part before the dot has nine characters.
  WriteComputerFile(Computer("LONGNAME9.MID"), a);
  EXPECT_EQ(Run({"put", Computer("LONGNAME9.MID"), "0:"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{8}));
  // The name is checked before the port is used at all.
  EXPECT_TRUE(card.Port().Calls().empty());
}

TEST_F(CardToolTest, GetAndPutRefuseMissingFoldersAndFilesBeforeConnecting) {
  EXPECT_EQ(Run({"get", "0:\\A.MID", Computer("gone")}), kCardExitFailed);
  EXPECT_EQ(Run({"put", Computer("gone.mid"), "0:"}), kCardExitFailed);
  // Over both failing runs the scripted interface records one message, 10, so at most one of the
  // two refusals goes through it.
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{10}));
  EXPECT_TRUE(card.Port().Calls().empty());
}

TEST_F(CardToolTest, RmRefusesReadOnlyEntriesAndFoldersWithEntriesAndDeletesNothingThen) {
  // The batch is checked before anything is deleted: the read-only file fails it with message 33.
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\LOCKED.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 33);
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\SONGS"}), kCardExitFailed);
  // A folder that still holds entries fails the batch with message 27, which names the folder.
  EXPECT_EQ(scripted.Messages().back().number, 27);
  EXPECT_EQ(scripted.Messages().back().argument, "SONGS");
  // A.MID, valid in both batches, is still there because each batch was refused as a whole.
  EXPECT_NE(card.Find("0:\\A.MID"), nullptr);

  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:\\SONGS\\B.MID"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\SONGS\\B.MID"), nullptr);
  // A missing entry is message 29.
  EXPECT_EQ(Run({"rm", "0:\\GONE.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.Messages().back().number, 29);
}

TEST_F(CardToolTest, RmGivenOneEntryTwiceDeletesItOnce) {
  // "0:/a.mid" names the same entry as "0:\A.MID": names compare regardless of case and of the
  // slash used, so each entry is deleted once and err stays empty.
  EXPECT_EQ(Run({"rm", "0:\\A.MID", "0:/a.mid", "0:\\SONGS\\B.MID", "0:\\A.MID"}), kCardExitOk);
  EXPECT_EQ(card.Find("0:\\A.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\SONGS\\B.MID"), nullptr);
  EXPECT_NE(card.Find("0:\\LOCKED.MID"), nullptr);
  EXPECT_EQ(err.str(), "");
}

TEST_F(CardToolTest, MkdirAndMvFollowTheCardsNameRules) {
  EXPECT_EQ(Run({"mkdir", "0:\\SONGS\\NEW"}), kCardExitOk);
  EXPECT_TRUE(card.HasFolder("0:\\SONGS\\NEW"));
  // Eleven characters with no dot is too long for a folder name (message 9).
  EXPECT_EQ(Run({"mkdir", "0:\\TOOLONGNAME"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 9);
  // "songs" clashes with the existing SONGS, since case is ignored (message 7).
  EXPECT_EQ(Run({"mkdir", "0:\\songs"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 7);

  // mv takes a bare new name; one already used in that folder is message 7 and a name with two
  // dots is message 8.
  EXPECT_EQ(Run({"mv", "0:\\A.MID", "LOCKED.MID"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 7);
  EXPECT_EQ(Run({"mv", "0:\\A.MID", "A.B.C"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 8);
}

TEST_F(CardToolTest, CtrlCDuringPutLeavesNoPartOfAFileOnTheCard) {
  // Three 3000-byte files, each seeded by its first letter so they can be told apart.
  for (const char* name : {"X.MID", "Y.MID", "Z.MID"}) WriteComputerFile(Computer(name), Content(3000, name[0]));
  // Ctrl-C is pressed while the card holds still in Y.MID, and the card goes on only once the
  // tool has come back to ask again: by then it has passed the press on to the engine. Released
  // at the first ask, the card could take the rest of the batch before the press landed.
  std::mutex mutex;
  std::condition_variable passedOn;
  // Shared between the card's thread and the tool's interrupt check; guarded by mutex.
  bool holding = false, pressed = false, released = false;
  // The card stops partway through receiving Y.MID and calls waitForCancel there.
  card.HoldUntilCancelIn("0:\\Y.MID", 5);
  card.waitForCancel = [&] {
    std::unique_lock lock(mutex);
    holding = true;
    // The 20-second limit only keeps a broken run from hanging the test.
    passedOn.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
  };
  io.interrupted = [&] {
    std::lock_guard lock(mutex);
    // Before the card is holding, no press has happened.
    if (!holding) return false;
    // The first ask after the hold reports the press; the second ask means the tool has already
    // passed it on, so only then is the card released.
    if (pressed) {
      released = true;
      passedOn.notify_all();
    }
    pressed = true;
    return true;
  };

  // The cancelled batch fails as a whole.
  EXPECT_EQ(Run({"put", Computer("X.MID"), Computer("Y.MID"), Computer("Z.MID"), "0:"}), kCardExitFailed);

  // The tool asked about interrupts at least twice while the card held.
  EXPECT_TRUE(released);
  EXPECT_EQ(scripted.MessageNumbers().back(), 19);
  // X.MID, finished before the press, stays complete.
  EXPECT_EQ(card.Find("0:\\X.MID")->bytes, Content(3000, 'X'));
  // The file that was moving is gone again, and the next one never began.
  EXPECT_EQ(card.Find("0:\\Y.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\Z.MID"), nullptr);
  // Even a cancelled command closes the port, output last.
  EXPECT_EQ(card.Port().Calls().back(), "close output");
}

TEST_F(CardToolTest, BackupAndRestoreSummarize) {
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitOk);
  // The summary is the last part of out, from its final "Received" on.
  EXPECT_EQ(out.str().substr(out.str().rfind("Received")), "Received 3 files in 3 folders.\n");
  // The card's folders become computer folders under the destination.
  EXPECT_EQ(ReadComputerFile(Computer("copy/SONGS/B.MID")), b);

  // A computer folder whose name the card cannot take, so restore must fail and name it.
  std::filesystem::create_directories(Computer("bad/LONGFOLDERNAME"));
  EXPECT_EQ(Run({"restore", Computer("bad")}), kCardExitFailed);
  EXPECT_NE(err.str().find("LONGFOLDERNAME: the name cannot be used"), std::string::npos) << err.str();
  EXPECT_TRUE(card.Port().Calls().back() != "open input");
}

// --- A card that misbehaves: names it could not hold, repeats, loops and listings cut short ---

namespace misbehaving {

using protocol::ListEntry;

// The card paths of the folders the card was asked to list, in order.
std::vector<std::string> ListedFolders(vantrel::testing::CardInstrument& card) {
  // Decodes each recorded ListFirst request back to the path it asked for; "?" marks a request
  // whose path could not be read, so the count of listings stays right.
  std::vector<std::string> folders;
  for (const auto& request : card.Port().Requests()) {
    if (request.name != "ListFirst") continue;
    const auto paths = protocol::RequestPaths(protocol::MessageKind::ListFirstRequest, request.bytes);
    folders.push_back(paths && !paths->empty() ? paths->front() : "?");
  }
  return folders;
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::vector<std::string> ComputerNamesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The error_code overloads keep a missing folder or a failed step from throwing inside the test.
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// Stops answering listings after many of them, so that a walk that never ends on its own still
// ends in the test.
constexpr std::size_t kListingsBeforeTheCardGivesUp = 300;

struct WalkCase {
  std::string name;
  // Replaced by Computer("copy") in RunCase, so each case can write its copy there.
  std::vector<std::string> command;  // "DEST" stands for a computer folder
  // Lets gtest print the case by its name.
  friend void PrintTo(const WalkCase& walk, std::ostream* out) { *out << walk.name; }
};

class CardWalkTest : public CardToolTest, public ::testing::WithParamInterface<WalkCase> {
 protected:
  int RunCase() {
    std::vector<std::string> words = GetParam().command;
    for (std::string& word : words) {
      if (word == "DEST") word = Computer("copy");
    }
    return Run(words);
  }
};

// Every folder below 0:\LOOP answers with the same entries as 0:\LOOP itself.
TEST_P(CardWalkTest, AFolderThatListsItselfIsNoticedAtOnce) {
  card.AddFolder("0:\\LOOP");
  // Listings outside 0:\LOOP come back as nullopt, which leaves them to the card's own contents.
  card.listingOf = [&](const std::string& folder) -> std::optional<std::vector<ListEntry>> {
    if (!folder.starts_with("0:\\LOOP")) return std::nullopt;
    // A bound of 300 listings, so a walk that never notices the loop still finishes.
    if (ListedFolders(card).size() > kListingsBeforeTheCardGivesUp) return std::vector<ListEntry>{};
    // Every listing below 0:\LOOP repeats a folder LOOP and a file X.MID.
    return std::vector<ListEntry>{{kCardAttributeFolder, 0, "LOOP"}, {0, 10, "X.MID"}};
  };
  EXPECT_EQ(RunCase(), kCardExitFailed);
  const std::vector<std::string> listed = ListedFolders(card);
  // The loop is found within a few listings, not after the bound.
  EXPECT_LE(listed.size(), 6u) << listed.back();
  // The error names the first repeat, 0:\LOOP\LOOP, and the folder it repeats.
  EXPECT_NE(err.str().find("0:\\LOOP\\LOOP: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("same entries as 0:\\LOOP"), std::string::npos) << err.str();
}

// Every folder below 0:\DEEP holds one more folder, each named differently: a chain that only
// the length of a request ends.
TEST_P(CardWalkTest, DescendingStopsWhereTheCardPathNoLongerFitsARequest) {
  card.AddFolder("0:\\DEEP");
  card.listingOf = [&](const std::string& folder) -> std::optional<std::vector<ListEntry>> {
    if (!folder.starts_with("0:\\DEEP")) return std::nullopt;
    if (ListedFolders(card).size() > kListingsBeforeTheCardGivesUp) return std::vector<ListEntry>{};
    // The level is the count of backslashes: "0:\DEEP" gives 1 (entries D1 and F1.MID),
    // "0:\DEEP\D1" gives 2, so each level has new names and no loop is found.
    const std::string level = std::to_string(std::count(folder.begin(), folder.end(), '\\'));
    return std::vector<ListEntry>{{kCardAttributeFolder, 0, "D" + level}, {0, 10, "F" + level + ".MID"}};
  };
  EXPECT_EQ(RunCase(), kCardExitFailed);
  for (const auto& request : card.Port().Requests()) {
    // No request, whatever its kind, grows past 256 bytes.
    EXPECT_LE(request.bytes.size(), 256u) << request.name;
  }
  // It went down as far as a request allows.
  std::size_t deepest = 0;
  for (const std::string& folder : ListedFolders(card)) deepest = std::max(deepest, folder.size());
  // The walk stopped because of length, with paths already over 200 characters, not early.
  EXPECT_GT(deepest, 200u);
  EXPECT_NE(err.str().find("too long"), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(LsAndBackup, CardWalkTest,
                         ::testing::Values(WalkCase{"ls", {"ls", "-R"}}, WalkCase{"backup", {"backup", "DEST"}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(CardToolTest, ControlCharactersInNamesAreShownEscapedAndNeverBecomeComputerFiles) {
  // A file name holding the escape and bell control bytes.
  const std::string title = "0:\\\x1B]2;X\x07.MID";
  // A name with a line break, followed by text shaped like a row of ls output.
  const std::string forged = "0:\\A\nd-  F.MID";
  card.AddFile(title, Content(10, 5));
  card.AddFile(forged, Content(10, 6));
  card.AddFile("0:\\SONGS\\BELL\x07.MID", Content(10, 7));

  EXPECT_EQ(Run({"ls", "-R"}), kCardExitOk);
  // Each control byte is printed as \x and two uppercase hex digits.
  EXPECT_NE(out.str().find("\\x1B]2;X\\x07.MID\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("A\\x0Ad-  F.MID\n"), std::string::npos) << out.str();
  std::string withoutLineEnds = out.str();
  // Line breaks are the only control characters allowed, as they end the rows.
  std::erase(withoutLineEnds, '\n');
  EXPECT_FALSE(HasControlCharacter(withoutLineEnds)) << out.str();
  const std::string listing = out.str();
  // Twelve lines: six root entries, a blank line and heading for EMPTY, then a blank line, heading
  // and two files for SONGS; a line break left raw in a name would add one more.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 12) << listing;

  // get: the batch goes on with the files that can be computer files.
  EXPECT_EQ(Run({"get", title, forged, "0:\\A.MID", folder.Path().string()}), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), a);
  // Nothing of the refused names reached the computer.
  EXPECT_THAT(ComputerNamesBelow(folder.Path()), ::testing::ElementsAre("A.MID"));
  // Error lines give the full card path with the same escaping: "0:\" followed by the escaped
  // name.
  EXPECT_NE(err.str().find("0:\\\\x1B]2;X\\x07.MID: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("0:\\A\\x0Ad-  F.MID: "), std::string::npos) << err.str();
  std::string errWithoutLineEnds = err.str();
  std::erase(errWithoutLineEnds, '\n');
  EXPECT_FALSE(HasControlCharacter(errWithoutLineEnds)) << err.str();

  // backup: each such name is a problem; every other file arrives.
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitFailed);
  for (const std::string& name : ComputerNamesBelow(Computer("copy"))) EXPECT_FALSE(HasControlCharacter(name)) << name;
  EXPECT_EQ(ReadComputerFile(Computer("copy/SONGS/B.MID")), b);
  EXPECT_NE(err.str().find("0:\\SONGS\\BELL\\x07.MID: "), std::string::npos) << err.str();
  errWithoutLineEnds = err.str();
  std::erase(errWithoutLineEnds, '\n');
  EXPECT_FALSE(HasControlCharacter(errWithoutLineEnds)) << err.str();
}

TEST_F(CardToolTest, BackupGoesOnPastAFileThatCannotArriveAndNamesEachWithItsReason) {
  // A slash inside a card name cannot be part of a computer file name.
  card.AddFile("0:\\B/C.MID", Content(10, 8));
  card.AddFile("0:\\Z.MID", Content(10, 9));
  card.AddFile("0:\\SONGS\\GONE.MID", Content(900, 4));
  card.AddFile("0:\\SONGS\\Y.MID", Content(10, 10));
  // The card goes quiet partway through sending GONE.MID.
  card.FallSilentIn("0:\\SONGS\\GONE.MID", 2);

  // A silent card makes the status no-answer, the same status as a card that never answered.
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitNoAnswer);
  EXPECT_EQ(ReadComputerFile(Computer("copy/Z.MID")), Content(10, 9));
  EXPECT_EQ(ReadComputerFile(Computer("copy/SONGS/Y.MID")), Content(10, 10));
  EXPECT_EQ(ReadComputerFile(Computer("copy/SONGS/B.MID")), b);
  // The interrupted file leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(Computer("copy/SONGS/GONE.MID")));
  EXPECT_NE(err.str().find("0:\\B/C.MID: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("0:\\SONGS\\GONE.MID: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("stopped answering"), std::string::npos) << err.str();
  // A.MID, LOCKED.MID, Z.MID, SONGS\B.MID and SONGS\Y.MID.
  EXPECT_NE(out.str().find("Received 5 files"), std::string::npos) << out.str();
}

TEST_F(CardToolTest, BackupGoesOnPastAFolderWhereAFileWouldGo) {
  // A computer folder already sits where the card's A.MID would be written.
  std::filesystem::create_directories(Computer("copy/A.MID"));
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Computer("copy/LOCKED.MID")), Content(20, 2));
  // The folder is left as it was, and the clash is reported under its computer path.
  EXPECT_TRUE(std::filesystem::is_directory(Computer("copy/A.MID")));
  EXPECT_NE(err.str().find("copy/A.MID: "), std::string::npos) << err.str();
  // LOCKED.MID and SONGS\B.MID.
  EXPECT_NE(out.str().find("Received 2 files"), std::string::npos) << out.str();
}

TEST_F(CardToolTest, ANameListedTwiceIsReceivedOnceAndTheSecondEntryReported) {
  card.AddFolder("0:\\DUP");
  card.AddFile("0:\\DUP\\A.MID", Content(30, 11));
  card.listingOf = [&](const std::string& folder) -> std::optional<std::vector<ListEntry>> {
    if (folder != "0:\\DUP") return std::nullopt;
    // Each name appears twice, differing only in case, as a file pair and as a folder pair.
    return std::vector<ListEntry>{{0, 30, "A.MID"}, {0, 30, "a.mid"}, {kCardAttributeFolder, 0, "SUB"},
                                  {kCardAttributeFolder, 0, "Sub"}};
  };
  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitFailed);
  // Only the first of each pair is kept; the second of each is reported on err.
  EXPECT_THAT(vantrel::testing::FolderNames(Computer("copy/DUP")), ::testing::ElementsAre("A.MID", "SUB"));
  EXPECT_NE(err.str().find("0:\\DUP\\a.mid: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("0:\\DUP\\Sub: "), std::string::npos) << err.str();
  // A.MID, LOCKED.MID, SONGS\B.MID and DUP\A.MID once.
  EXPECT_NE(out.str().find("Received 4 files"), std::string::npos) << out.str();
}

TEST_F(CardToolTest, ALsWhoseListingBreaksOffSaysWhatEndedItAndAfterHowManyEntries) {
  // The fault starts after one answered ListNext, so the root's listing gets the ListFirst entry
  // and one more.
  card.SetFault("ListNext", Fault::kSilent, 1);  // the root's listing ends after two entries
  EXPECT_EQ(Run({"ls"}), kCardExitNoAnswer);
  const std::string listing = out.str();
  // The two entries received are still printed, one per line.
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 2) << listing;
  EXPECT_NE(err.str().find("0:"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("after 2 entries"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("stopped answering"), std::string::npos) << err.str();
}

// The listing that found the file broke off because nothing more could be sent: what was shown
// may be incomplete, so the status says the command failed.
TEST_F(CardToolTest, AnLsOfAFileWhoseFolderListingCouldNotBeSentToTheEndFails) {
  int listings = 0;
  card.afterAnswer = [&](const std::string& request) {
    // After the second listing is answered, every further dump the port sends is refused.
    if (request == "ListFirst" && ++listings == 2) card.Port().refuseAllDumps = true;
  };
  // ls of a single file lists its folder to find it; once that listing cannot be continued, the
  // command fails.
  EXPECT_EQ(Run({"ls", "0:\\SONGS\\B.MID"}), kCardExitFailed);
  EXPECT_NE(err.str().find("broke off"), std::string::npos) << err.str();
}

// The interface unplugged during the data blocks of a get: the tool ends at once, says the
// device was disconnected, exits as when the instrument stops answering, and writes no file.
TEST_F(CardToolTest, AnUnplugDuringAGetEndsItAtOnceWithStatusThreeAndNoFile) {
  std::uint64_t unpluggedAt = 0;
  card.afterAnswer = [&](const std::string& request) {
    if (request != "HsReady") return;
    // Two clock units after the card's HsReady answer, during the data blocks, the interface
    // disappears.
    clock.After(2, [&] {
      unpluggedAt = clock.Passed();
      card.Port().Unplug();
    });
  };
  EXPECT_EQ(Run({"get", "0:\\SONGS\\B.MID", folder.Path().string()}), kCardExitNoAnswer);
  // Fails at once if the unplug never happened, since the timing check below would mean nothing.
  ASSERT_NE(unpluggedAt, 0u);
  // The tool noticed well within 1000 clock units rather than waiting out a long timeout.
  EXPECT_LT(clock.Passed() - unpluggedAt, 1000u);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageDeviceGone}));
  // No file, not even a partial one, was written.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// A send the library refuses because the device is gone, before any wait: the same.
TEST_F(CardToolTest, AnInterfaceGoneBeforeARequestEndsWithStatusThree) {
  std::uint64_t goneAt = 0;
  card.afterAnswer = [&](const std::string& request) {
    if (request != "ModeQuery") return;
    goneAt = clock.Passed();
    // From here the library refuses to send, so the failure comes at the send and not from a wait.
    card.Port().deviceGone = true;
  };
  EXPECT_EQ(Run({"mkdir", "0:\\NEW"}), kCardExitNoAnswer);
  ASSERT_NE(goneAt, 0u);
  EXPECT_LT(clock.Passed() - goneAt, 1000u);
  EXPECT_EQ(scripted.MessageNumbers(), (std::vector<int>{kMessageDeviceGone}));
  // The text shown to the user for this message.
  EXPECT_EQ(MessageText(kMessageDeviceGone), "The MIDI device was disconnected.\nReconnect it and try again.");
}

TEST_F(CardToolTest, BackupRefusesASymbolicLinkInPlaceOfAFolder) {
  std::filesystem::create_directories(Computer("copy"));
  std::filesystem::create_directories(Computer("elsewhere"));
  // Where the card's SONGS would be copied, a symbolic link points to another folder.
  std::filesystem::create_directory_symlink(Computer("elsewhere"), Computer("copy/SONGS"));

  EXPECT_EQ(Run({"backup", Computer("copy")}), kCardExitFailed);
  // Nothing was written through the link.
  EXPECT_TRUE(std::filesystem::is_empty(Computer("elsewhere")));
  EXPECT_TRUE(std::filesystem::is_symlink(Computer("copy/SONGS")));
  // The rest of the backup still went ahead.
  EXPECT_EQ(ReadComputerFile(Computer("copy/A.MID")), a);
  EXPECT_NE(err.str().find("copy/SONGS: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("symbolic link"), std::string::npos) << err.str();
}

}  // namespace misbehaving

}  // namespace
}  // namespace vantrel::cli
