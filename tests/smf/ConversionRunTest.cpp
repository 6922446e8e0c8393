/*
 * Tests RunConversion end to end on a song in a temporary folder, checking the bytes left on disk,
 * the messages shown, the progress window's life and the working folder the run leaves. The
 * fixture runs each conversion through a ScriptedUserInterface, whose progress window records
 * positions and events and can request a cancel. The failure cases change the disk during the run,
 * either through a progress window wrapper that acts when Create is called or by capping the file
 * size with setrlimit so that writing fails. In the cancel and write-failure cases the song must
 * be left as it was.
 */
#include "smf/ConversionRun.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "shell/ScriptedUserInterface.h"
#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

using test::Bytes;


// The messages shown, each as its number and its argument if it had one.
std::vector<std::string> Shown(const ScriptedUserInterface& ui) {
  // One string per message: its number, then a space and the argument when there was one, as in
  // "11 song.mid".
  std::vector<std::string> shown;
  for (const auto& message : ui.Messages()) {
    shown.push_back(std::to_string(message.number) + (message.argument ? " " + *message.argument : ""));
  }
  return shown;
}

class ConversionRunIntegration : public ::testing::Test {
 protected:
  // The run uses the scripted interface's own progress window and writes the working folder into
  // currentFolder_.
  SmfError Run(const std::filesystem::path& path) {
    return RunConversion(path.string(), ui_, ui_.Interface().progress, currentFolder_, std::chrono::milliseconds(1));
  }

  test::TempFolder folder_;
  std::filesystem::path path_ = folder_ / "song.mid";
  ScriptedUserInterface ui_;
  // The folder starts somewhere else, so the tests can see the run replace it with the song's
  // folder and a trailing '/'.
  std::string currentFolder_ = "/elsewhere/";
};

TEST_F(ConversionRunIntegration, ConvertsInPlaceAndSays23) {
  test::WriteFile(path_, test::kTwoTrackSong);
  EXPECT_EQ(Run(path_), kSmfOk);
  EXPECT_EQ(test::ReadFile(path_), test::kTwoTrackSongConverted);
  EXPECT_EQ(Shown(ui_), std::vector<std::string>{"23"});
  EXPECT_EQ(currentFolder_, folder_.Path().string() + "/");
  EXPECT_EQ(ui_.ProgressMode(), kProgressConvert);
  EXPECT_FALSE(ui_.ProgressOpen());
  // Every position reported is a percentage between 0 and 100.
  for (int percent : ui_.Positions()) {
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
  // No other file is left beside the song.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"song.mid"});
}

// path_ was never written, so opening fails before any progress window is made, yet the working
// folder still moves to the song's folder.
TEST_F(ConversionRunIntegration, FileThatCannotBeOpenedSays10WithoutProgress) {
  EXPECT_EQ(Run(path_), kSmfCannotOpen);
  EXPECT_EQ(ui_.MessageNumbers(), std::vector<int>{10});
  EXPECT_EQ(ui_.ProgressMode(), 0);
  EXPECT_EQ(currentFolder_, folder_.Path().string() + "/");
}

TEST_F(ConversionRunIntegration, CancelLeavesTheFileAsItWasAndSaysNothing) {
  test::WriteFile(path_, test::kTwoTrackSong);
  ui_.CancelAtQuery(1);
  EXPECT_EQ(Run(path_), kSmfCancelled);
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(test::ReadFile(path_), test::kTwoTrackSong);
  // The window shows one position before the cancel is seen; how far the worker got by then
  // depends on the scheduler, so only the window's life is pinned.
  const std::vector<std::string> events = ui_.Events();
  // The events are the window's creation, one position and its destruction.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.front(), "progress create 3");
  EXPECT_EQ(ui_.Positions().size(), 1u);
  EXPECT_EQ(events.back(), "progress destroy");
}

// A progress window that does something to the disk while the conversion runs.
class ProgressWithHook final : public ProgressWindow {
 public:
  ProgressWithHook(ProgressWindow& inner, std::function<void()> onCreate)
      : inner_(inner), onCreate_(std::move(onCreate)) {}
  // The hook runs before Create is passed on; the other methods forward unchanged.
  bool Create(int mode) override {
    onCreate_();
    return inner_.Create(mode);
  }
  void SetPosition(int percent) override { inner_.SetPosition(percent); }
  bool CancelRequested() override { return inner_.CancelRequested(); }
  void Destroy() override { inner_.Destroy(); }

 private:
  ProgressWindow& inner_;
  std::function<void()> onCreate_;
};

TEST_F(ConversionRunIntegration, FolderGoneBeforeSavingSays11WithTheFileName) {
  test::WriteFile(path_, test::kTwoTrackSong);
  const auto moved = folder_ / "moved";
  // The folder of the song becomes a plain file after the song was read.
  const auto songFolder = folder_ / "songs";
  std::filesystem::create_directory(songFolder);
  // The song is moved into a folder of its own so that the whole folder can be swapped for a plain
  // file.
  std::filesystem::rename(path_, songFolder / "song.mid");
  ProgressWithHook progress(ui_.Interface().progress, [&] {
    std::filesystem::rename(songFolder, moved);
    // A plain file now carries the folder's name, so the save cannot land there, while the
    // original song stays under moved.
    test::WriteFile(songFolder, {});
  });
  EXPECT_EQ(RunConversion((songFolder / "song.mid").string(), ui_, progress, currentFolder_), kSmfCannotOpen);
  EXPECT_EQ(Shown(ui_), std::vector<std::string>{"11 song.mid"});
  EXPECT_EQ(test::ReadFile(moved / "song.mid"), test::kTwoTrackSong);
}

// Writing beyond a file size limit fails the way a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &former_);
    // SIGXFSZ is ignored, so writing past the limit makes the write fail instead of ending the
    // process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = former_;
    // Only the soft limit changes; the hard limit stays, so the destructor can raise it back.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &former_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit former_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(ConversionRunIntegration, FullDiskSays11AndLeavesTheFileAsItWas) {
  test::WriteFile(path_, test::kTwoTrackSong);
  {
    // The limit is one byte short of the converted size, so writing the result fails before it is
    // complete.
    FileSizeLimit limit(test::kTwoTrackSongConverted.size() - 1);
    EXPECT_EQ(Run(path_), kSmfWriteFailed);
  }
  EXPECT_EQ(Shown(ui_), std::vector<std::string>{"11 song.mid"});
  EXPECT_EQ(test::ReadFile(path_), test::kTwoTrackSong);
  // Nothing from the failed write is left in the folder.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"song.mid"});
}

TEST_F(ConversionRunIntegration, ReadOnlyFileIsConvertedAndEndsUpWritable) {
  test::WriteFile(path_, test::kTwoTrackSong);
  // Only owner and group read bits are set; no one may write the file.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(Run(path_), kSmfOk);
  EXPECT_EQ(test::ReadFile(path_), test::kTwoTrackSongConverted);
  // After the run the owner's write bit is set.
  EXPECT_NE(std::filesystem::status(path_).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
}

}  // namespace
}  // namespace vantrel
