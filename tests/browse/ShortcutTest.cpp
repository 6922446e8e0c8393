/*
 * Checks ResolveShortcut and IsShortcut against real symbolic links made in a temporary folder
 * that holds SONGS/A.MID. ResolveShortcut is expected to follow a chain of links, relative ones
 * from the link's own folder, to the canonical path of the final file or folder, and to give
 * nullopt for a broken chain, a loop, a plain entry or a missing path. IsShortcut reports whether
 * the entry itself is a link, including one that leads nowhere.
 */
#include "browse/Shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class ShortcutTest : public ::testing::Test {
 protected:
  // Every test starts with the folder SONGS holding one file; the file's content is never checked.
  void SetUp() override {
    fs::create_directory(folder_ / "SONGS");
    std::ofstream(folder_ / "SONGS" / "A.MID") << "MThd";
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Expected paths go through fs::canonical, so a temporary folder that is itself reached through
  // a link still compares equal to what ResolveShortcut returns.
  std::string Canonical(const char* name) const { return fs::canonical(folder_ / name).string(); }

  testing::TemporaryFolder folder_;
};

TEST_F(ShortcutTest, LeadsToTheFileOrFolderAtTheEndOfTheChain) {
  fs::create_symlink(folder_ / "SONGS" / "A.MID", folder_ / "file");
  fs::create_directory_symlink(folder_ / "SONGS", folder_ / "folder");
  // A relative target counts from the link's own folder, not from the working folder.
  fs::create_symlink("SONGS/A.MID", folder_ / "relative");
  fs::create_symlink("file", folder_ / "chain");

  EXPECT_EQ(ResolveShortcut(Path("file")), Canonical("SONGS/A.MID"));
  EXPECT_EQ(ResolveShortcut(Path("folder")), Canonical("SONGS"));
  EXPECT_EQ(ResolveShortcut(Path("relative")), Canonical("SONGS/A.MID"));
  EXPECT_EQ(ResolveShortcut(Path("chain")), Canonical("SONGS/A.MID"));
  EXPECT_TRUE(IsShortcut(Path("chain")));
}

TEST_F(ShortcutTest, BrokenOrLoopingChainsAndPlainEntriesLeadNowhere) {
  fs::create_symlink(folder_ / "GONE.MID", folder_ / "dangling");
  fs::create_symlink("dangling", folder_ / "to-dangling");
  fs::create_symlink("loop-b", folder_ / "loop-a");
  fs::create_symlink("loop-a", folder_ / "loop-b");
  fs::create_symlink("self", folder_ / "self");

  // SONGS and SONGS/A.MID are plain entries, not links, so they resolve to nothing as well;
  // to-dangling is a chain whose last link is broken.
  for (const char* name : {"dangling", "to-dangling", "loop-a", "self", "SONGS", "SONGS/A.MID", "missing"}) {
    EXPECT_EQ(ResolveShortcut(Path(name)), std::nullopt) << name;
  }
  EXPECT_TRUE(IsShortcut(Path("dangling")));
  EXPECT_TRUE(IsShortcut(Path("self")));
  EXPECT_FALSE(IsShortcut(Path("SONGS/A.MID")));
  EXPECT_FALSE(IsShortcut(Path("missing")));
}

TEST_F(ShortcutTest, ATargetBeyondTheOldPathLimitIsKeptWhole) {
  fs::path deep = folder_.Path();
  for (int i = 0; i < 30; ++i) deep /= "FOLDER" + std::to_string(i);
  fs::create_directories(deep);
  std::ofstream(deep / "A.MID") << "MThd";
  fs::create_symlink(deep / "A.MID", folder_ / "deep");
  // Thirty nested folder names push the path past 260 characters; the ASSERT makes sure the case
  // really crosses that length before the result is checked.
  ASSERT_GT((deep / "A.MID").string().size(), 260u);
  EXPECT_EQ(ResolveShortcut(Path("deep")), fs::canonical(deep / "A.MID").string());
}

}  // namespace
}  // namespace vantrel
