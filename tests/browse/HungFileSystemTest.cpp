// The computer folder listing over a file system that stops answering: a volume whose size never
// comes, a folder whose read never ends, a look-up that hangs. The listing answers all the same,
// with such a volume not ready and such a folder empty; the hung calls end on their own once
// the test releases them. No real time passes: the deadlines run on a fake clock.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "browse/ComputerFolder.h"
#include "browse/ComputerVolumes.h"
#include "shell/Language.h"
#include "tests/support/FakeDeadlineClock.h"

namespace vantrel {
namespace {

using HungShare = testing::SilentShare;

class HungFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguage(kLanguageEnglish); }
  void TearDown() override {
    share->release.set_value();
    SetLanguage(-1);
  }

  // "/" and "/home" answer; "/net" is the share that hangs.
  ComputerPlaces Places() {
    ComputerPlaces places;
    places.clock = &clock;
    places.mountTable = [] {
      return std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                         "2 1 0:40 / /net rw - cifs //host/share rw\n"
                         "3 1 8:2 / /home rw - ext4 /dev/sda2 rw\n");
    };
    places.isRemovableDevice = [](unsigned, unsigned) { return false; };
    places.volumeSpace = [share = share](const std::string& mountPoint) -> std::optional<VolumeSpace> {
      if (mountPoint == "/net") share->Hang();
      return VolumeSpace{2048ull * 1024 * 1024, 1024ull * 1024 * 1024};
    };
    places.isFolder = [share = share](const std::string& path) {
      if (path.rfind("/net", 0) == 0) share->Hang();
      return true;
    };
    places.readFolder = [share = share](const std::string& path, bool) {
      if (path.rfind("/net", 0) == 0) share->Hang();
      FolderRead read;
      read.folders.push_back({"SONGS", false, false, 0, "", "", false});
      read.files.push_back({"A.MID", false, true, 0, "1KB", "", false});
      return read;
    };
    return places;
  }

  testing::FakeDeadlineClock clock;
  std::shared_ptr<HungShare> share = std::make_shared<HungShare>();
};

TEST_F(HungFileSystemTest, MyComputerShowsAVolumeThatDoesNotAnswerAsNotReady) {
  const std::vector<CFolderItem> items = ListComputerFolder(FolderLevel::MyComputer, "", true, Places());
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "/");
  EXPECT_EQ(items[0].column2, "2048MB");
  EXPECT_EQ(items[1].name, "/home");
  EXPECT_EQ(items[1].column3, "1024MB");
  // Listed with its kind, without sizes: not ready.
  EXPECT_EQ(items[2].name, "/net");
  EXPECT_EQ(items[2].iconSlot, kListSlotNetworkDrive);
  EXPECT_EQ(items[2].column2, "");
  EXPECT_EQ(items[2].column3, "");

  EXPECT_EQ(VolumeSpacesWithin({"/net", "/"}, Places())[0], std::nullopt);
  EXPECT_TRUE(VolumeSpacesWithin({"/net", "/"}, Places())[1].has_value());
}

TEST_F(HungFileSystemTest, ASilentVolumeIsNotAskedAgain) {
  // A folder on it has just not answered: it is not ready at once, and the others answer.
  ComputerPlaces places = Places();
  auto asked = std::make_shared<std::atomic<int>>(0);
  places.volumeSpace = [asked](const std::string&) -> std::optional<VolumeSpace> {
    ++*asked;
    return VolumeSpace{1024, 1024};
  };
  places.silentVolumes = {"/net"};
  const std::vector<std::optional<VolumeSpace>> spaces = VolumeSpacesWithin({"/", "/net", "/home"}, places);
  EXPECT_TRUE(spaces[0].has_value());
  EXPECT_EQ(spaces[1], std::nullopt);
  EXPECT_TRUE(spaces[2].has_value());
  EXPECT_EQ(asked->load(), 2);
}

TEST_F(HungFileSystemTest, AFolderThatDoesNotAnswerListsNothing) {
  const ComputerPlaces places = Places();
  EXPECT_TRUE(ListComputerFolder(FolderLevel::Folder, "/net/songs", true, places).empty());
  // The Desktop on the share still offers My Computer.
  const std::vector<CFolderItem> desktop = ListComputerFolder(FolderLevel::Desktop, "/net/Desktop", true, places);
  ASSERT_EQ(desktop.size(), 1u);
  EXPECT_EQ(desktop[0].iconSlot, kListSlotComputer);
  // A folder that answers is listed through the same read, its types named here.
  const std::vector<CFolderItem> home = ListComputerFolder(FolderLevel::Folder, "/home/me", true, places);
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(home[0].name, "SONGS");
  EXPECT_EQ(home[0].column2, "Folder");
  EXPECT_EQ(home[1].name, "A.MID");
  EXPECT_EQ(home[1].isSmfFormat1, 1);
}

TEST_F(HungFileSystemTest, ALookUpThatDoesNotAnswerFindsNoFolder) {
  EXPECT_FALSE(FolderAnswers("/net/songs", Places()));
  EXPECT_TRUE(FolderAnswers("/home/me", Places()));
}

}  // namespace
}  // namespace vantrel
