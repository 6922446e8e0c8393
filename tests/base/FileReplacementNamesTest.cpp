// Replacing a file whole wherever the system may name it: names in any script, paths written
// with the system's own separators, and a target its owner made read-only. The same cases on
// every system the core builds for.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/FileReplacement.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

FileReplaceResult Replace(const std::string& path, const std::string& text) {
  return ReplaceFileWhole(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// A name and how the path to it is written.
struct NameCase {
  const char* label;
  const char* name;  // UTF-8
  bool systemSeparators;
};

class FileReplacementNamesTest : public ::testing::TestWithParam<NameCase> {
 protected:
  // The path as the core receives it: UTF-8, with '/' or, as the system's own calls return it,
  // with the system's preferred separator throughout.
  std::string PathTo(const fs::path& file) const {
    fs::path path = fs::absolute(file).generic_u8string();
    if (GetParam().systemSeparators) path.make_preferred();
    return path.string();
  }

  testing::TemporaryFolder folder;
};

TEST_P(FileReplacementNamesTest, AnExistingFileGetsTheNewBytesAndNothingIsLeftBeside) {
  const fs::path file = folder.Path() / fs::path(std::u8string(reinterpret_cast<const char8_t*>(GetParam().name)));
  // Line ends and a NUL: the content moves as bytes, never as text.
  const std::string content = std::string("MThd\r\n\x1a\n\0\r", 10);
  Write(file, "old");

  const FileReplaceResult result = Replace(PathTo(file), content);

  ASSERT_EQ(result.status, FileReplaceStatus::kReplaced) << "error " << result.error;
  EXPECT_EQ(Read(file), content);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{GetParam().name}) << "no temporary file is left behind";
}

TEST_P(FileReplacementNamesTest, ANewFileIsMadeWhereNoneWas) {
  const fs::path file = folder.Path() / fs::path(std::u8string(reinterpret_cast<const char8_t*>(GetParam().name)));

  ASSERT_EQ(Replace(PathTo(file), "new").status, FileReplaceStatus::kReplaced);

  EXPECT_EQ(Read(file), "new");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{GetParam().name});
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileReplacementNamesTest,
    ::testing::Values(NameCase{"Plain", "SONG.MID", false},
                      NameCase{"PlainWithSystemSeparators", "SONG.MID", true},
                      NameCase{"Japanese", "\xE6\x9B\xB2\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF.mid", false},
                      NameCase{"JapaneseWithSystemSeparators", "\xE3\x81\x86\xE3\x81\x9F 1.MID", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileReplacementTargetTest, AReadOnlyTargetIsReplacedAndEndsUpWritable) {
  testing::TemporaryFolder folder;
  const fs::path file = folder / "SONG.MID";
  Write(file, "old");
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  const FileReplaceResult result = Replace(file.string(), "new");

  ASSERT_EQ(result.status, FileReplaceStatus::kReplaced) << "error " << result.error;
  EXPECT_EQ(Read(file), "new");
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"SONG.MID"});
}

TEST(FileReplacementTargetTest, AMissingFolderIsReportedAsOneThatCannotTakeTheFile) {
  testing::TemporaryFolder folder;
  const fs::path file = folder / "missing" / "SONG.MID";

  const FileReplaceResult result = Replace(fs::absolute(file).make_preferred().string(), "new");

  EXPECT_EQ(result.status, FileReplaceStatus::kCannotCreate);
  EXPECT_EQ(result.error, ENOENT) << "not a full disk, nor any other cause";
}

}  // namespace
}  // namespace vantrel
