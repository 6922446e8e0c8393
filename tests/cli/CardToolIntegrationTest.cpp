// The tool's card commands through libPortlink.so and the stand-in instrument over a virtual
// MIDI device, on real threads and the system clock.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/card/CardTool.h"
#include "cli/ports/LibraryDevices.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/KeepQtLoaded.h"
#include "tests/support/RunFixture.h"
#include "tests/support/StandInProcess.h"

namespace vantrel::cli {
namespace {

namespace fs = std::filesystem;
using protocol::Bytes;
using vantrel::testing::Content;
using vantrel::testing::FolderNames;
using vantrel::testing::ReadComputerFile;
using vantrel::testing::StandInProcess;
using vantrel::testing::WriteComputerFile;

// Name the instrument process is started under and the port every command picks with --port; the
// devices test finds it in the tool's output.
constexpr const char* kInstrumentName = "CliInstrument";

// The system clock, except that the ports' settling pauses while connecting are cut short: a
// virtual device needs none, and every command connects anew.
class QuickSettleClock final : public Clock {
 public:
  // Now and WaitFor go to the system clock unchanged, so timeouts while waiting for the instrument
  // keep their full length.
  std::uint32_t Now() override { return clock_.Now(); }
  // Only Sleep is capped, at 20 ms: a 500 ms settling pause lasts 20 ms, while a 5 ms one still
  // lasts 5.
  void Sleep(std::uint32_t ms) override { clock_.Sleep(std::min<std::uint32_t>(ms, 20)); }
  void WaitFor(Waitable& waitable, std::uint32_t ms) override { clock_.WaitFor(waitable, ms); }

 private:
  SystemClock clock_;
};

// Each test gets a temporary folder with card, devices and computer folders. The instrument
// process serves the card folder as its card, so tests arrange files and check results straight on
// disk.
class CardToolIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails when the library or the instrument program is absent from the build.
    if (!StandInProcess::Available()) GTEST_SKIP() << "libPortlink.so or vantrel-instrument not built";
    vantrel::testing::KeepQtLoaded();
    // English, so that the error texts the tests search for match.
    SetLanguage(kLanguageEnglish);
    fs::create_directories(Card());
    fs::create_directories(Devices());
    fs::create_directories(Computer());
  }
  // The binding is let go before the instrument process is stopped, the same order the listing
  // test uses between its cases.
  void TearDown() override {
    binding.Release();
    standIn.Stop();
  }

  // Options go to the instrument process, such as --fault or --capacity. ASSERT here returns only
  // from this helper, so the calling test carries on after a failed start.
  void Start(const std::vector<std::string>& options = {}) {
    ASSERT_TRUE(standIn.Start(Devices(), Card(), kInstrumentName, options));
    ASSERT_TRUE(binding.Bind());
  }

  // Takes the command name first. After the name it inserts the port and a zero interval, so
  // {"mv", "0:\\NEW\\A.MID", "C.MID"} runs "mv" with --port CliInstrument --interval 0
  // 0:\NEW\A.MID C.MID. It empties out and err first, so each check sees only this command's text.
  int Run(std::vector<std::string> words) {
    out.str("");
    err.str("");
    words.insert(words.begin() + 1, {"--port", kInstrumentName, "--interval", "0"});
    // The views point into words, which lives until RunCardCommand returns.
    std::vector<std::string_view> arguments(words.begin() + 1, words.end());
    return RunCardCommand(words.front(), arguments, io);
  }

  fs::path Card() const { return folder.Path() / "card"; }
  fs::path Devices() const { return folder.Path() / "devices"; }
  fs::path Computer() const { return folder.Path() / "computer"; }

  vantrel::testing::TemporaryFolder folder;
  StandInProcess standIn;
  CPortBinding binding;
  QuickSettleClock clock;
  ScriptedUserInterface scripted;
  // Built from scripted, which is declared above it; scripted also records the message numbers
  // tests read back.
  UserInterface ui = scripted.Interface();
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream answers;
  // Members are built in declaration order, so binding, clock, ui, out and err exist before io
  // refers to them. question starts as nullptr and stays so until a test points it at answers; the
  // last member lists devices through the library binding.
  CardToolIo io{binding, clock, ui, out, err, nullptr, false, {}, {}, [this] { return ReadLibraryDevices(binding); }};
};

// Each step builds on the card state the one before it left, so the order of commands matters:
// mkdir makes NEW, put fills it, mv renames inside it, get and rm use what is there.
TEST_F(CardToolIntegrationTest, EveryCardCommandAgainstTheStandIn) {
  fs::create_directories(Card() / "SONGS");
  WriteComputerFile(Card() / "SONGS" / "OLD.MID", Content(700, 1));
  WriteComputerFile(Computer() / "A.MID", Content(2000, 2));
  WriteComputerFile(Computer() / "B.MID", Content(0, 3));
  Start();

  EXPECT_EQ(Run({"devices"}), kCardExitOk);
  EXPECT_NE(out.str().find(kInstrumentName), std::string::npos) << out.str();
  EXPECT_EQ(Run({"free"}), kCardExitOk);
  // free prints a number; stoul reads its leading digits and throws if there are none.
  EXPECT_GT(std::stoul(out.str()), 0u);
  EXPECT_EQ(Run({"mkdir", "0:\\NEW"}), kCardExitOk);
  EXPECT_TRUE(fs::is_directory(Card() / "NEW"));
  EXPECT_EQ(Run({"put", (Computer() / "A.MID").string(), (Computer() / "B.MID").string(), "0:\\NEW"}), kCardExitOk);
  EXPECT_EQ(ReadComputerFile(Card() / "NEW" / "A.MID"), Content(2000, 2));
  EXPECT_EQ(ReadComputerFile(Card() / "NEW" / "B.MID"), Content(0, 3));
  EXPECT_EQ(Run({"ls", "-R"}), kCardExitOk);
  // The listing gives a folder header, then "--", the size right-aligned in eleven columns, and
  // the name; the 0 for B.MID shows that an empty file went over as empty.
  EXPECT_NE(out.str().find("0:\\NEW:\n--       2000 A.MID\n--          0 B.MID\n"), std::string::npos) << out.str();
  EXPECT_EQ(Run({"mv", "0:\\NEW\\A.MID", "C.MID"}), kCardExitOk);
  EXPECT_TRUE(fs::exists(Card() / "NEW" / "C.MID"));

  // Replace answers on the terminal: keep B, take C.
  WriteComputerFile(Computer() / "B.MID", Content(9, 9));
  // B.MID is already on the computer, so its question gets "n" and the 9-byte copy stays; C.MID is
  // new there and arrives with no question.
  answers.str("n\n");
  io.question = &answers;
  EXPECT_EQ(Run({"get", "0:\\NEW\\B.MID", "0:\\NEW\\C.MID", Computer().string()}), kCardExitOk);
  EXPECT_EQ(ReadComputerFile(Computer() / "B.MID"), Content(9, 9));
  EXPECT_EQ(ReadComputerFile(Computer() / "C.MID"), Content(2000, 2));
  // clear() resets the end-of-stream state left by the last reading, or the next question would
  // fail to read its answer.
  answers.clear();
  // "a" answers B's question and replaces the computer copy with the empty card copy. C, already
  // fetched by the run before, needs no second answer line.
  answers.str("a\n");
  EXPECT_EQ(Run({"get", "0:\\NEW\\B.MID", "0:\\NEW\\C.MID", Computer().string()}), kCardExitOk);
  EXPECT_EQ(ReadComputerFile(Computer() / "B.MID"), Content(0, 3));

  // A folder that still holds files is not removed; the scripted interface must have shown message
  // 27 last.
  EXPECT_EQ(Run({"rm", "0:\\NEW"}), kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 27);
  EXPECT_EQ(Run({"rm", "0:\\NEW\\B.MID", "0:\\NEW\\C.MID"}), kCardExitOk);
  EXPECT_EQ(Run({"rm", "0:\\NEW"}), kCardExitOk);
  EXPECT_FALSE(fs::exists(Card() / "NEW"));
}

// Backup copies the whole card tree to the computer, and restore writes that copy into an existing
// card folder.
TEST_F(CardToolIntegrationTest, BackupAndRestoreRoundTripByteForByte) {
  fs::create_directories(Card() / "SONGS" / "LIVE");
  WriteComputerFile(Card() / "A.MID", Content(3000, 1));
  WriteComputerFile(Card() / "SONGS" / "B.MID", Content(1500, 2));
  WriteComputerFile(Card() / "SONGS" / "LIVE" / "C.MID", Content(10, 3));
  Start();

  EXPECT_EQ(Run({"backup", (Computer() / "copy").string()}), kCardExitOk);
  // Three folders: the card root, SONGS and SONGS\LIVE.
  EXPECT_NE(out.str().find("Received 3 files in 3 folders."), std::string::npos) << out.str();
  // The first restore must fail because 0:\BACK does not exist yet; it succeeds once mkdir has
  // made it.
  EXPECT_EQ(Run({"restore", (Computer() / "copy").string(), "0:\\BACK"}), kCardExitFailed) << "no such folder";
  EXPECT_EQ(Run({"mkdir", "0:\\BACK"}), kCardExitOk);
  EXPECT_EQ(Run({"restore", (Computer() / "copy").string(), "0:\\BACK"}), kCardExitOk) << err.str();

  // Each restored file is compared with the original still on the card, not with an expected
  // constant.
  for (const char* path : {"A.MID", "SONGS/B.MID", "SONGS/LIVE/C.MID"}) {
    EXPECT_EQ(ReadComputerFile(Card() / "BACK" / path), ReadComputerFile(Card() / path)) << path;
  }
}

// The stand-in sends at full speed, far faster than the program reads: the virtual device
// holds it back rather than lose a block.
TEST_F(CardToolIntegrationTest, GetOfALargeFileAtFullSpeedArrivesByteForByte) {
  // 300000 bytes give many blocks, so the instrument side gets far ahead of the reader.
  WriteComputerFile(Card() / "BIG.BIN", Content(300000, 7));
  Start();

  EXPECT_EQ(Run({"get", "0:\\BIG.BIN", Computer().string()}), kCardExitOk) << err.str();
  EXPECT_EQ(ReadComputerFile(Computer() / "BIG.BIN"), Content(300000, 7));
}

TEST_F(CardToolIntegrationTest, ADisconnectDuringGetLeavesNothingBehind) {
  WriteComputerFile(Card() / "A.MID", Content(4000, 1));
  // The instrument drops the connection at the third block it sends.
  Start({"--fault", "disconnect:block=3,in=receive"});

  const int status = Run({"get", "0:\\A.MID", Computer().string()});

  // Either failure code passes; the test does not pin down which one the drop produces.
  EXPECT_TRUE(status == kCardExitFailed || status == kCardExitNoAnswer) << status;
  // An empty computer folder means no partial A.MID was left behind.
  EXPECT_TRUE(FolderNames(Computer()).empty());
}

// put and restore replace a card file only once its new content is on the card: a card that
// drops out half-way keeps the old file under its name.
TEST_F(CardToolIntegrationTest, ADisconnectDuringPutOverAnExistingFileKeepsTheOldOne) {
  WriteComputerFile(Card() / "A.MID", Content(20000, 1));
  WriteComputerFile(Computer() / "A.MID", Content(30000, 2));
  // The drop comes at the third block the tool sends, while the new 30000-byte content is still on
  // its way.
  Start({"--fault", "disconnect:block=3,in=transmit"});

  // --yes answers the overwrite question, so no answer stream is needed.
  const int status = Run({"put", (Computer() / "A.MID").string(), "0:", "--yes"});

  EXPECT_TRUE(status == kCardExitFailed || status == kCardExitNoAnswer) << status;
  EXPECT_EQ(ReadComputerFile(Card() / "A.MID"), Content(20000, 1));
}

TEST_F(CardToolIntegrationTest, PutWithoutRoomForBothCopiesAsksBeforeDeletingTheOldFile) {
  WriteComputerFile(Card() / "A.MID", Content(20000, 1));
  WriteComputerFile(Computer() / "A.MID", Content(30000, 2));
  // The old file takes 20000 bytes and the new one 30000; together that is 50000, more than the
  // 40000 the card holds, so the new copy cannot be written beside the old one.
  Start({"--capacity", "40000"});
  io.question = &answers;

  // The first "y" agrees to overwrite; the "n" refuses deleting the old file first, so the put
  // fails and the old content stays.
  answers.str("y\nn\n");
  EXPECT_EQ(Run({"put", (Computer() / "A.MID").string(), "0:"}), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Card() / "A.MID"), Content(20000, 1));
  EXPECT_NE(err.str().find("no room for the new \"A.MID\" beside the old one"), std::string::npos) << err.str();

  answers.clear();
  // With both answers "y", the old file goes first, and the 30000 new bytes then fit in 40000.
  answers.str("y\ny\n");
  EXPECT_EQ(Run({"put", (Computer() / "A.MID").string(), "0:"}), kCardExitOk) << err.str();
  EXPECT_EQ(ReadComputerFile(Card() / "A.MID"), Content(30000, 2));
}

// A listing the instrument breaks off prints what came and says on the error stream what ended
// it and after how many entries, so that it cannot pass for a complete one.
TEST_F(CardToolIntegrationTest, AListingCutShortSaysWhereAndWhy) {
  // A fault for the instrument process, and the wording the error text must give for where the
  // listing stopped.
  struct Case {
    std::string fault;
    std::string entries;
  };
  // Silence on the third ListNextRequest leaves 3 entries. A disconnect on the first leaves 1, and
  // "entry" is then singular.
  for (const Case& c : {Case{"silence:on=ListNextRequest,n=3", "after 3 entries"},
                        Case{"disconnect:on=ListNextRequest", "after 1 entry"}}) {
    SCOPED_TRACE(c.fault);
    for (const char* name : {"A.MID", "B.MID", "C.MID", "D.MID", "E.MID"}) {
      WriteComputerFile(Card() / name, Content(10, 1));
    }
    // Each case starts a fresh instrument process over the five files it has just written.
    Start({"--fault", c.fault});
    const int status = Run({"ls"});
    EXPECT_TRUE(status == kCardExitFailed || status == kCardExitNoAnswer) << status;
    EXPECT_NE(err.str().find("the listing of 0: broke off " + c.entries), std::string::npos) << err.str();
    // Released and stopped here so that the next case can start again; TearDown then repeats both
    // after the last case.
    binding.Release();
    standIn.Stop();
  }
}

TEST_F(CardToolIntegrationTest, AnInstrumentThatAsksForTheWholeFileAgainAndAgainFailsTheTransmission) {
  WriteComputerFile(Computer() / "A.MID", Content(5000, 1));
  // The instrument asks for every transmission to be sent over again.
  Start({"--fault", "resend:n=all"});

  EXPECT_EQ(Run({"put", (Computer() / "A.MID").string(), "0:"}), kCardExitFailed);

  // The failed put must leave message 20 as the last one shown.
  EXPECT_EQ(scripted.MessageNumbers().back(), 20);
}

TEST_F(CardToolIntegrationTest, CtrlCDuringPutLeavesNoPartialFileOnTheCard) {
  // Three 3000-byte files, each content set by its name's first letter, so X, Y and Z can be told
  // apart.
  for (const char* name : {"X.MID", "Y.MID", "Z.MID"}) WriteComputerFile(Computer() / name, Content(3000, name[0]));
  // The instrument holds the second file after its third block, long enough to press Ctrl-C.
  Start({"--fault", "wait:at=block,block=3,ms=3000,n=2"});
  // Reports an interrupt as soon as Y.MID shows up on the card, so the interrupt comes while Y is
  // half sent.
  io.interrupted = [this] { return fs::exists(Card() / "Y.MID"); };

  const int status = Run({"put", (Computer() / "X.MID").string(), (Computer() / "Y.MID").string(),
                          (Computer() / "Z.MID").string(), "0:"});

  // X arrived whole, the half-sent Y was removed, and Z was never started; message 19 must come
  // last.
  EXPECT_EQ(status, kCardExitFailed);
  EXPECT_EQ(scripted.MessageNumbers().back(), 19);
  EXPECT_EQ(ReadComputerFile(Card() / "X.MID"), Content(3000, 'X'));
  EXPECT_FALSE(fs::exists(Card() / "Y.MID"));
  EXPECT_FALSE(fs::exists(Card() / "Z.MID"));
}

TEST_F(CardToolIntegrationTest, CtrlCToTheToolDuringPutLeavesNoPartialFileOnTheCard) {
  // The real tool, run as a separate process, so that a real SIGINT reaches it.
  const fs::path tool = fs::path(VANTREL_BIN_DIR) / "vantrel-cli";
  if (!fs::exists(tool)) GTEST_SKIP() << "vantrel-cli not built";
  for (const char* name : {"X.MID", "Y.MID", "Z.MID"}) WriteComputerFile(Computer() / name, Content(3000, name[0]));
  Start({"--fault", "wait:at=block,block=3,ms=3000,n=2"});
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);  // not the user's own settings
  // The tool unloads the library, and with it Qt, before it exits (see KeepQtLoaded); in a
  // sanitizer build the leak checker would count Qt's globals against the tool.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  // Keeps any options already set and adds detect_leaks=0; with none set, the value becomes
  // ":detect_leaks=0".
  const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);

  std::vector<std::string> words{tool.string(), "put", "--port", kInstrumentName, "--interval", "0",
                                 (Computer() / "X.MID").string(), (Computer() / "Y.MID").string(),
                                 (Computer() / "Z.MID").string(), "0:"};
  // The pointers point into words, which must outlive posix_spawn; execution wants a null pointer
  // at the end.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Passing environ hands the child the XDG_CONFIG_HOME and ASAN_OPTIONS set just above.
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // The instrument holds the second file after its third block; that is when Ctrl-C comes.
  const bool moving = vantrel::testing::WaitForFile(Card() / "Y.MID", 20000);
  ::kill(pid, SIGINT);
  // The child is signalled and reaped before any assertion, so a timed-out wait does not leave the
  // tool running.
  int status = 0;
  ::waitpid(pid, &status, 0);

  ASSERT_TRUE(moving);
  // WIFEXITED shows that the tool handled SIGINT and exited by itself, rather than being ended by
  // the signal.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kCardExitFailed);
  EXPECT_EQ(ReadComputerFile(Card() / "X.MID"), Content(3000, 'X'));
  EXPECT_FALSE(fs::exists(Card() / "Y.MID"));
  EXPECT_FALSE(fs::exists(Card() / "Z.MID"));
}

// The tool asks whether to overwrite only on a terminal, so it runs under a pseudo-terminal, and
// the test reads the question and answers it with Ctrl-C.
TEST_F(CardToolIntegrationTest, CtrlCAtTheOverwriteQuestionEndsTheToolAndKeepsTheFile) {
  const fs::path tool = fs::path(VANTREL_BIN_DIR) / "vantrel-cli";
  if (!fs::exists(tool)) GTEST_SKIP() << "vantrel-cli not built";
  WriteComputerFile(Card() / "X.MID", Content(3000, 'X'));
  WriteComputerFile(Computer() / "X.MID", Content(40, 'Y'));
  Start();
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);

  std::vector<std::string> words{tool.string(), "get", "--port", kInstrumentName, "0:\\X.MID",
                                 Computer().string()};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // A terminal on standard input and standard error, so that the tool asks.
  int terminal = -1;
  // In the child, the new terminal is standard input, output and error.
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  // The child execs the tool; _exit(127) ends a failed exec without running the test process's
  // exit handlers in the copy.
  if (pid == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Reads what the tool writes until `until` appears or the tool's side closes; false on the
  // deadline.
  std::string shown;
  // With an empty until, it reads until read returns 0 or an error, meaning the tool's side
  // closed, and then reports true. A poll timeout or error only loops back to check the deadline
  // again.
  auto readUntil = [&](std::string_view until, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (until.empty() || shown.find(until) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{terminal, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char bytes[256];
      const ssize_t n = ::read(terminal, bytes, sizeof bytes);
      if (n <= 0) return until.empty();
      shown.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
  };
  // Up to 20 s for the overwrite question to appear on the terminal.
  const bool asked = readUntil("[y/n/a/q]", 20000);
  ::kill(pid, SIGINT);
  const bool ended = readUntil("", 10000);
  // SIGKILL makes sure the following waitpid cannot hang on a tool that ignored the Ctrl-C.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(terminal);

  ASSERT_TRUE(asked) << shown;
  EXPECT_TRUE(ended) << "one Ctrl-C at the question did not end the tool: " << shown;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kCardExitFailed);
  // The computer file keeps its 40 bytes; the card's 3000 never replaced it.
  EXPECT_EQ(ReadComputerFile(Computer() / "X.MID"), Content(40, 'Y'));
}

// --- The first Ctrl-C stops whatever the tool waits for ---

using vantrel::testing::WaitForText;

// One way the tool can be left waiting, given as a fault for the instrument process, a command,
// and a logged line that marks the moment to press Ctrl-C.
struct CtrlCCase {
  const char* name;
  std::vector<std::string> fault;
  std::vector<std::string> command;  // "FILE" stands for a computer file to put
  const char* waitingAt;             // the log line's bytes after which Ctrl-C comes
  bool cancelsATransfer;             // HsCancel goes to the instrument

  friend void PrintTo(const CtrlCCase& c, std::ostream* out) { *out << c.name; }
};

// Reuses the fixture's folders and instrument process for each case.
class CtrlCIntegrationTest : public CardToolIntegrationTest, public ::testing::WithParamInterface<CtrlCCase> {};

TEST_P(CtrlCIntegrationTest, EndsTheToolWithinASecondAndTakesTheInstrumentOutOfRemoteMode) {
  const CtrlCCase& c = GetParam();
  const fs::path tool = fs::path(VANTREL_BIN_DIR) / "vantrel-cli";
  if (!fs::exists(tool)) GTEST_SKIP() << "vantrel-cli not built";
  // Large enough that a wait asked for after the second block comes while blocks still go.
  WriteComputerFile(Computer() / "X.MID", Content(100000, 'X'));
  const fs::path log = folder.Path() / "instrument.log";
  std::vector<std::string> options = c.fault;
  // The instrument process writes its exchange to this log; WaitForText watches it, and the checks
  // read it afterwards.
  options.insert(options.end(), {"--log", log.string()});
  Start(options);
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string sanitizerOptions = std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
  ::setenv("ASAN_OPTIONS", sanitizerOptions.c_str(), 1);

  // Builds the same argument order Run uses, then the rest of the command with "FILE" replaced by
  // the computer file's path.
  std::vector<std::string> words{tool.string(), c.command.front(), "--port", kInstrumentName, "--interval", "0"};
  for (std::size_t i = 1; i < c.command.size(); ++i) {
    words.push_back(c.command[i] == "FILE" ? (Computer() / "X.MID").string() : c.command[i]);
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  const bool waiting = WaitForText(log, c.waitingAt, 20000);
  const auto pressed = std::chrono::steady_clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Measured from sending SIGINT until waitpid returns, so it covers the tool's whole shutdown.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);

  ASSERT_TRUE(waiting) << "the instrument never got to " << c.waitingAt;
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kCardExitFailed);
  EXPECT_LT(took.count(), 1000);
  std::ifstream in(log);
  const std::string exchange((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searches start at the waiting point, so traffic from before the Ctrl-C does not count.
  const std::size_t cut = exchange.find(c.waitingAt);
  // Whether this line appears after the cut must match cancelsATransfer.
  EXPECT_EQ(exchange.find("in  F0 43 50 00 03 04 F7", cut) != std::string::npos, c.cancelsATransfer) << exchange;
  // This line must appear after the cut in every case; its absence is reported as remote mode
  // staying on.
  EXPECT_NE(exchange.find("in  F0 43 50 00 00 01 00 00 F7", cut), std::string::npos) << "remote mode stays on";
}

// Probe and Listing wait with no transfer under way; the four put cases wait inside a transfer.
// The last argument names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Waits, CtrlCIntegrationTest,
    ::testing::Values(
        CtrlCCase{"Probe", {"--fault", "silence:on=ProbeRequest,n=all"}, {"ls"}, "in  F0 43 50 00 00 00 01 F7", false},
        CtrlCCase{"Listing", {"--fault", "silence:on=ListFirstRequest"}, {"ls"}, "in  F0 43 50 00 01 04 00", false},
        CtrlCCase{"TransmitRequestWait", {"--fault", "wait:at=request"}, {"put", "FILE", "0:"},
                  "out F0 43 50 00 03 01 F7", true},
        CtrlCCase{"EndWait", {"--fault", "wait:at=end"}, {"put", "FILE", "0:"}, "out F0 43 50 00 03 01 F7", true},
        CtrlCCase{"EndlessWaits", {"--fault", "wait:at=end,again=300"}, {"put", "FILE", "0:"},
                  "out F0 43 50 00 03 01 F7", true},
        CtrlCCase{"BlockWait", {"--fault", "wait:at=block,block=2"}, {"put", "FILE", "0:"},
                  "out F0 43 50 00 03 01 F7", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::cli
