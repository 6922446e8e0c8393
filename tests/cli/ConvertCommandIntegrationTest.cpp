// Runs the built vantrel-cli on files in a temporary folder and checks what it prints, its exit
// status and what became of the files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/SmfFiles.h"


namespace vantrel {
namespace {

using test::Bytes;

// Built from a single note-on event, this is the song the tests expect the tool to reject with
// "Conversion failed." and to leave byte for byte as it was written.
const Bytes kNoEndOfTrack = test::Smf(1, {test::kNoteOn});

// status stays -1 when the tool could not be spawned or did not exit normally, so it can never
// match the expected 0, 1 or 2; out and err hold everything the tool wrote to standard output and
// standard error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class ConvertCommandIntegration : public ::testing::Test {
 protected:
  // Runs vantrel-cli with `arguments` in the locale `locale`, its output going to files.
  Outcome Run(const std::vector<std::string>& arguments, const std::string& locale = "C") {
    const std::string tool = std::string(VANTREL_BIN_DIR) + "/vantrel-cli";
    std::vector<std::string> args{tool};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers point into the strings held by args, so args must outlive posix_spawn and must
    // not grow after this loop.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child gets only this environment, not the caller's: LC_ALL chooses the language of the
    // messages (ja_JP.UTF-8 in the Japanese test), and PATH is fixed.
    std::vector<std::string> env{"LC_ALL=" + locale, "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // Output goes to files rather than pipes, so the parent needs no reading loop, and a child
    // that writes a lot cannot block on a full pipe.
    const std::string outPath = (output_ / "out.txt").string();
    const std::string errPath = (output_ / "err.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC makes each Run overwrite the text of the one before, which matters when one test
    // runs the tool several times.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    // posix_spawn returns an error number. On failure the outcome keeps status -1 and empty text,
    // and ADD_FAILURE fails the test without stopping it.
    if (spawned != 0) {
      ADD_FAILURE() << "cannot run " << tool;
      return outcome;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The files are read only after waitpid, when the child has finished writing them.
    const Bytes out = test::ReadFile(outPath);
    const Bytes err = test::ReadFile(errPath);
    outcome.out.assign(out.begin(), out.end());
    outcome.err.assign(err.begin(), err.end());
    return outcome;
  }

  // Returns the written path as a string, which serves both as the tool's argument and as the
  // prefix the tool prints before its message.
  std::string Song(const std::string& name, const Bytes& content) {
    const auto path = songs_ / name;
    test::WriteFile(path, content);
    return path.string();
  }

  test::TempFolder songs_;
  test::TempFolder output_;
};

TEST_F(ConvertCommandIntegration, ConvertsAGoodFileAndSaysSo) {
  const std::string song = Song("good.mid", test::kTwoTrackSong);
  const Outcome outcome = Run({"convert", song});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, song + ": Conversion has been completed.\n");
  EXPECT_EQ(outcome.err, "");
  // The song is converted in place: the same path now holds the converted bytes.
  EXPECT_EQ(test::ReadFile(song), test::kTwoTrackSongConverted);
}

TEST_F(ConvertCommandIntegration, OneBadFileMakesTheStatus1AndTheOthersAreStillConverted) {
  const std::string bad = Song("bad.mid", kNoEndOfTrack);
  const std::string good = Song("good.mid", test::kTwoTrackSong);
  const std::string missing = (songs_ / "missing.mid").string();
  // The bad file comes first, so the test shows that a failure does not stop the later files; each
  // stream lists its lines in argument order.
  const Outcome outcome = Run({"convert", bad, good, missing});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, good + ": Conversion has been completed.\n");
  EXPECT_EQ(outcome.err, bad + ": Conversion failed.\n" + missing + ": The file could not be opened.\n");
  // A failed conversion leaves the original file untouched.
  EXPECT_EQ(test::ReadFile(bad), kNoEndOfTrack);
  EXPECT_EQ(test::ReadFile(good), test::kTwoTrackSongConverted);
}

TEST_F(ConvertCommandIntegration, SpeaksJapaneseInAJapaneseLocale) {
  const std::string song = Song("good.mid", test::kTwoTrackSong);
  const Outcome outcome = Run({"convert", song}, "ja_JP.UTF-8");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, song + ": ファイルデータの変換が終了しました。\n");
}

TEST_F(ConvertCommandIntegration, HelpAndWrongArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string printedOut;  // a part of standard output
    std::string printedErr;  // a part of standard error
  };
  // Help exits 0 and usage errors exit 2; an empty expected text always matches, because find("")
  // returns 0.
  const Case cases[] = {
      {{"--help"}, 0, "convert FILE...", ""},
      {{"convert", "--help"}, 0, "Usage: vantrel-cli convert FILE...", ""},
      {{}, 2, "", "Usage: vantrel-cli COMMAND"},
      {{"convert"}, 2, "", "Usage: vantrel-cli convert FILE..."},
      {{"transmogrify"}, 2, "", "unknown command \"transmogrify\""},
  };
  for (const Case& c : cases) {
    // Failures are labelled with the first argument, or "(none)" when there are no arguments.
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.out.find(c.printedOut), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find(c.printedErr), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace vantrel
