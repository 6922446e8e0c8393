// Saving a converted song in its file's place: the file keeps its Unix permission bits, owner
// and set-group bit, a link stays a link, and nothing is written without a conversion.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "smf/SmfConverter.h"
#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

using test::Bytes;

// Copies the converter's output into Bytes so that it compares directly with what ReadFile
// returns.
Bytes OutputOf(const CSmfConverter& converter) {
  return Bytes(converter.Output().begin(), converter.Output().end());
}

// Save and Restore put content in the file's place in one step.
class SmfConverterSave : public ::testing::Test {
 protected:
  // Each test starts with both the loaded input and the converted output in the converter; a
  // failed ASSERT here skips the test body.
  void SetUp() override {
    test::WriteFile(path_, input_);
    ASSERT_TRUE(converter_.Load(path_));
    ASSERT_TRUE(converter_.Convert());
  }
  // Masks with 07777 to keep the permission, set-id and sticky bits without the file-type bits.
  // The result of stat is ignored, so a failed call leaves info zeroed and gives 0.
  mode_t Mode() const {
    struct stat info {};
    ::stat(path_.c_str(), &info);
    return info.st_mode & 07777;
  }

  test::TempFolder folder_;
  // path_ depends on folder_, so folder_ must stay declared above it to be initialized first.
  std::filesystem::path path_ = folder_ / "song.mid";
  Bytes input_ = test::kTwoTrackSong;
  CSmfConverter converter_;
};

TEST_F(SmfConverterSave, ReplacesTheFileKeepingItsPermissions) {
  ::chmod(path_.c_str(), 0640);
  ASSERT_TRUE(converter_.Save(path_));
  EXPECT_EQ(test::ReadFile(path_), OutputOf(converter_));
  EXPECT_EQ(Mode(), 0640u);
  // Only song.mid is left, so no temporary or backup file remains beside it.
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"song.mid"});
  ASSERT_TRUE(converter_.Restore(path_));
  EXPECT_EQ(test::ReadFile(path_), input_);
}

TEST_F(SmfConverterSave, ReadOnlyFileEndsUpWritable) {
  ::chmod(path_.c_str(), 0444);
  ASSERT_TRUE(converter_.Save(path_));
  EXPECT_EQ(test::ReadFile(path_), OutputOf(converter_));
  // The read-only 0444 file is expected to come back as 0644, writable by its owner.
  EXPECT_EQ(Mode(), 0644u);
}

TEST_F(SmfConverterSave, KeepsTheOwnerAndTheSetGroupBit) {
  // Giving the file to uid and gid 4321 needs privileges, so the test skips when chown fails.
  if (::chown(path_.c_str(), 4321, 4321) != 0) GTEST_SKIP() << "only the superuser may give a file away";
  ::chmod(path_.c_str(), 02775);
  ASSERT_TRUE(converter_.Save(path_));
  struct stat info {};
  ::stat(path_.c_str(), &info);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4321u);
  EXPECT_EQ(info.st_mode & 07777, 02775u);
}

TEST_F(SmfConverterSave, SymbolicLinkStaysAndItsTargetIsConverted) {
  const auto link = folder_ / "link.mid";
  std::filesystem::create_symlink(path_, link);
  ASSERT_TRUE(converter_.Save(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadFile(path_), OutputOf(converter_));
}

TEST_F(SmfConverterSave, MissingFolderCannotBeWrittenTo) {
  // The save fails with kSmfCannotOpen and the original file keeps its bytes.
  EXPECT_FALSE(converter_.Save(folder_ / "missing" / "song.mid"));
  EXPECT_EQ(converter_.Error(), kSmfCannotOpen);
  EXPECT_EQ(test::ReadFile(path_), input_);
}

TEST_F(SmfConverterSave, NothingToSaveWithoutBuffers) {
  // A fresh converter has loaded and converted nothing, so both calls fail without touching the
  // file.
  CSmfConverter empty;
  EXPECT_FALSE(empty.Save(path_));
  EXPECT_EQ(empty.Error(), kSmfNothingToSave);
  EXPECT_FALSE(empty.Restore(path_));
  EXPECT_EQ(empty.Error(), kSmfNothingToSave);
  EXPECT_EQ(test::ReadFile(path_), input_);
}

}  // namespace
}  // namespace vantrel
