// Replacing a file whole under both link policies, on a real folder.

#include "base/FileReplacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode, so the bytes compared are exactly those on disk, with no line-end
// translation; a file that cannot be opened reads as an empty string.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of this statement, so the file is complete
// before the next step replaces or reads it.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every replace made through this helper asks for no mode on new files and keepOwner false, so the
// link policy is the only thing that varies between its calls.
FileReplaceResult Replace(const fs::path& path, const std::string& text, SymlinkPolicy links) {
  return ReplaceFileWhole(path.string(),
                          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                          {.links = links, .newFileMode = std::nullopt, .keepOwner = false});
}

// What a replace through a link leaves, for each policy.
struct LinkCase {
  const char* name;
  SymlinkPolicy links;
  // Whether the link path is still a symbolic link after the replace.
  bool linkStays;
  // What the original target holds afterwards: "old" when the link itself was swapped for a file,
  // "new" when the bytes went through it.
  const char* targetAfter;
};

class FileReplacementLinkTest : public ::testing::TestWithParam<LinkCase> {
 protected:
  testing::TemporaryFolder folder;
};

TEST_P(FileReplacementLinkTest, ALinkIsReplacedOrFollowedAsThePolicySays) {
  const LinkCase& c = GetParam();
  Write(folder / "target", "old");
  fs::create_symlink(folder / "target", folder / "link");

  ASSERT_EQ(Replace(folder / "link", "new", c.links).status, FileReplaceStatus::kReplaced);

  EXPECT_EQ(fs::is_symlink(folder / "link"), c.linkStays);
  // Reading through the link path gives "new" under both policies: either it is now a regular file
  // holding the bytes, or it still points at the target that was rewritten.
  EXPECT_EQ(Read(folder / "link"), "new");
  EXPECT_EQ(Read(folder / "target"), c.targetAfter);
  // Entries are sorted first because their order is not relied on; exactly these two names means
  // no temporary file from the replace remains.
  std::vector<std::string> left = folder.Entries();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link", "target"})) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Policies, FileReplacementLinkTest,
                         ::testing::Values(LinkCase{"ReplaceLink", SymlinkPolicy::kReplaceLink, false, "old"},
                                           LinkCase{"FollowLink", SymlinkPolicy::kFollowLink, true, "new"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileReplacementTest, AReplacedFileKeepsItsBitsAndBecomesWritableByItsOwner) {
  testing::TemporaryFolder folder;
  Write(folder / "song", "old");
  // 0440 gives read to owner and group and no write bit to anyone.
  ASSERT_EQ(::chmod((folder / "song").c_str(), 0440), 0);

  ASSERT_EQ(Replace(folder / "song", "new", SymlinkPolicy::kFollowLink).status, FileReplaceStatus::kReplaced);

  struct stat info {};
  ASSERT_EQ(::stat((folder / "song").c_str(), &info), 0);
  // Expects the old bits plus owner write: 0440 | 0200 = 0640, with group read kept and nothing
  // else added.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(folder / "song"), "new");
}

TEST(FileReplacementTest, ANewFileTakesTheModeAskedFor) {
  testing::TemporaryFolder folder;
  // With umask 077, a file created plainly with 0644 would end up 0600, so finding 0644 shows the
  // asked-for mode is applied despite the umask; the old mask is restored before any assertion can
  // return.
  const mode_t previous = ::umask(077);
  const std::string text = "x";
  const auto result = ReplaceFileWhole((folder / "new").string(),
                                       {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                       {.links = SymlinkPolicy::kFollowLink, .newFileMode = 0644, .keepOwner = true});
  ::umask(previous);
  ASSERT_EQ(result.status, FileReplaceStatus::kReplaced);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(FileReplacementTest, AFileWithTheLongestNameIsReplaced) {
  testing::TemporaryFolder folder;
  // 255 bytes is the longest single name Linux allows; the replace must still succeed at this
  // length and leave only this one entry.
  const fs::path path = folder / std::string(255, 'n');
  Write(path, "old");
  ASSERT_EQ(Replace(path, "new", SymlinkPolicy::kFollowLink).status, FileReplaceStatus::kReplaced);
  EXPECT_EQ(Read(path), "new");
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{std::string(255, 'n')}));
}

TEST(FileReplacementTest, FailuresLeaveWhatWasThereAndSayWhere) {
  testing::TemporaryFolder folder;
  // The parent folder "gone" does not exist, so nothing can be created there; this is reported as
  // kCannotCreate rather than as a failed write.
  EXPECT_EQ(Replace(folder / "gone/file", "x", SymlinkPolicy::kReplaceLink).status,
            FileReplaceStatus::kCannotCreate);

  // A folder with entries cannot be renamed over.
  fs::create_directories(folder / "busy/inside");
  // The target is a non-empty directory, so the final rename over it fails; the result is
  // kWriteFailed with a nonzero error, and the directory keeps its contents.
  const FileReplaceResult result = Replace(folder / "busy", "x", SymlinkPolicy::kReplaceLink);
  EXPECT_EQ(result.status, FileReplaceStatus::kWriteFailed);
  EXPECT_NE(result.error, 0);
  EXPECT_TRUE(fs::is_directory(folder / "busy/inside"));
  // Only "busy" remains: the failed attempt left no temporary file, and the first call made no
  // "gone" folder.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"busy"}));
}

}  // namespace
}  // namespace vantrel
