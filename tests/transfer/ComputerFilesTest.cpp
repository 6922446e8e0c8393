// Writing received files whole, and reading files to send, on a real folder.

#include "transfer/ComputerFiles.h"

#include "tests/support/RunFixture.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::FolderNames;
using testing::ReadComputerFile;
using testing::WriteComputerFile;

class ComputerFilesTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (folder.Path() / name).string(); }
  testing::TemporaryFolder folder;
  // 5000 bytes of one fill value, large enough to differ from anything else in the folder.
  const Bytes content = testing::Content(5000, 0x5A);
};

TEST_F(ComputerFilesTest, AFailedReplaceLeavesWhatWasThereAndNoTemporaryFile) {
  // A folder that has an entry and is named SONG.MID cannot be replaced by a file, so the write
  // has to fail.
  std::filesystem::create_directories(At("SONG.MID/inside"));

  EXPECT_EQ(WriteFileWhole(At("SONG.MID"), content), WriteResult::kWriteFailed);

  // Only SONG.MID is left, so no temporary file from the failed write stays beside it.
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"SONG.MID"}));
  EXPECT_TRUE(std::filesystem::is_directory(At("SONG.MID/inside")));
}

TEST_F(ComputerFilesTest, AFolderThatIsGoneCannotTakeAFile) {
  EXPECT_EQ(WriteFileWhole(At("gone/SONG.MID"), content), WriteResult::kCannotCreate);
}

TEST_F(ComputerFilesTest, ALinkIsReplacedItselfAndWhatItPointsToStaysAlone) {
  const Bytes elsewhere = testing::Content(10, 1);
  WriteComputerFile(At("TARGET"), elsewhere);
  std::filesystem::create_symlink(At("TARGET"), At("SONG.MID"));

  // Writing through the link's name replaces the link itself with a regular file.
  EXPECT_EQ(WriteFileWhole(At("SONG.MID"), content), WriteResult::kWritten);

  EXPECT_FALSE(std::filesystem::is_symlink(At("SONG.MID")));
  EXPECT_EQ(ReadComputerFile(At("SONG.MID")), content);
  EXPECT_EQ(ReadComputerFile(At("TARGET")), elsewhere);
}

TEST_F(ComputerFilesTest, ANewFileGetsThePermissionsTheUmaskAllows) {
  // With umask 027, group write and all bits for others are cleared; the expected result is 0640,
  // that is owner rw, group r, others nothing. The old mask is put back right after the write so
  // other tests run with it.
  const mode_t previous = ::umask(027);
  EXPECT_EQ(WriteFileWhole(At("SONG.MID"), content), WriteResult::kWritten);
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(At("SONG.MID").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ComputerFilesTest, ReadingRefusesAFileLargerThanItsRoom) {
  WriteComputerFile(At("SONG.MID"), content);
  // Room one byte short of the 5000-byte file gives kTooLarge. Room ten bytes larger gives kRead,
  // and size then reports 5000, not the room's length.
  Bytes room(content.size() - 1);
  std::uint32_t size = 0;
  EXPECT_EQ(ReadFileWhole(At("SONG.MID"), room, size), ReadResult::kTooLarge);
  room.resize(content.size() + 10);
  ASSERT_EQ(ReadFileWhole(At("SONG.MID"), room, size), ReadResult::kRead);
  EXPECT_EQ(size, content.size());
  EXPECT_TRUE(std::equal(content.begin(), content.end(), room.begin()));
  EXPECT_EQ(ReadFileWhole(At("NONE"), room, size), ReadResult::kCannotOpen);
}

TEST(ComputerFileNameTest, OnlyASingleEntryNameIsSafe) {
  for (const char* name : {"A.MID", "a b", "%s", "...", ".hidden"}) EXPECT_TRUE(IsSafeComputerFileName(name)) << name;
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:"}) EXPECT_FALSE(IsSafeComputerFileName(name)) << name;
  // A string_view is needed because a plain literal would end at the NUL.
  EXPECT_FALSE(IsSafeComputerFileName(std::string_view("a\0b", 3)));
  // A control character would reach a terminal that lists the folder.
  for (const char* name : {"\x1B]2;X\x07.MID", "A\nB.MID", "TAB\t", "DEL\x7F", "\x01"}) {
    // Only the first byte's code is printed, because the name itself would garble the test output.
    EXPECT_FALSE(IsSafeComputerFileName(name)) << static_cast<int>(name[0]);
  }
}

}  // namespace
}  // namespace vantrel
