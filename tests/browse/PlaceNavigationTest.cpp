// Where the SMF Convert dialog's navigation lands: a folder that exists, the first usable
// folder above one that does not, a volume's top, My Computer for what lies on no usable
// volume, and the Desktop. The computer is a fixture; a share that does not answer runs on a
// fake clock, so no real time passes.

#include "browse/PlaceNavigation.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/FakeDeadlineClock.h"

namespace vantrel {
namespace {

// Passed to each navigator as its Desktop and also listed among the computer's folders, so a
// navigation to the Desktop level finds a folder that exists.
constexpr const char* kDesktop = "/home/user/Desktop";

// The computer: "/" and "/home" are ready, "/media/cd" has no medium, "/net" is a share that
// has stopped answering: every question about it lets its deadline pass and then blocks until
// the test releases it.
struct Computer : testing::SilentShare {
  // isFolder answers yes only for an exact string in this set, so "/home//user" is a folder only
  // in that doubled form, and "/homework" shows that a name merely starting with "/home" is not on
  // the /home volume.
  std::set<std::string> folders{"/",          "/srv",       "/srv/music", "/home",       "/home/user",
                                kDesktop,     "/home/user/songs",         "/homework",   "/homework/x",
                                "/media/cd",  "/net",       "/net/share",
                                "/home//user"};  // as the system finds it
};

class PlaceNavigationTest : public ::testing::Test {
 protected:
  // Fulfils `release`, on which the computer's comment says questions about /net block, so a
  // question still waiting on the share is let go before the fixture is destroyed.
  void TearDown() override { computer_->release.set_value(); }

  // Both callbacks capture computer_ by shared_ptr rather than copying the folder set, so a folder
  // a test inserts later, as RetryAsksTheSameFolderAgain does, is seen by the next question.
  PlaceNavigator Navigator() {
    ComputerPlaces places;
    places.clock = &clock_;
    places.isFolder = [computer = computer_](const std::string& path) {
      // rfind with position 0 is a prefix test, so "/net/share/songs" hangs as well as "/net"
      // itself.
      if (path.rfind("/net", 0) == 0) computer->Hang();
      return computer->folders.count(path) != 0;
    };
    places.volumeSpace = [computer = computer_](const std::string& mountPoint) -> std::optional<VolumeSpace> {
      if (mountPoint == "/net") computer->Hang();
      // A volume with no space answer; the cases expect the navigator to leave it for My Computer
      // and report it among the silent volumes.
      if (mountPoint == "/media/cd") return std::nullopt;
      // Any other mount point answers with a space value, and having one is all these cases need
      // for the volume to count as usable.
      return VolumeSpace{1024 * 1024, 1024};
    };
    // "/" comes first in this list, yet "/home/user/songs" is expected on "/home", so the cases
    // rely on a path's volume being the longest mount point that contains it, not the first one
    // listed.
    return PlaceNavigator({"/", "/home", "/media/cd", "/net"}, kDesktop, places);
  }

  testing::FakeDeadlineClock clock_;
  // Outlives any single Navigator() call because the callbacks hold copies of this pointer.
  std::shared_ptr<Computer> computer_ = std::make_shared<Computer>();
};

// One navigation and where it must land: the level and path asked for, then the expected level,
// folder and volume, the folder names shown below the volume in the look-in list (empty at a
// volume's top) and the volumes found silent.
struct NavigationCase {
  const char* label;
  FolderLevel level;
  std::string path;
  FolderLevel expectedLevel;
  std::string folder;
  std::string volume;
  std::vector<std::string> lookInFolders;
  std::vector<std::string> silentVolumes;
};

class NavigateTest : public PlaceNavigationTest, public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigateTest, LandsOnTheFirstUsablePlace) {
  const NavigationCase& c = GetParam();
  PlaceNavigator navigator = Navigator();
  const NavigatedPlace place = navigator.Navigate(c.level, c.path);
  EXPECT_EQ(place.level, c.expectedLevel);
  EXPECT_EQ(place.folder, c.folder);
  EXPECT_EQ(place.volume, c.volume);
  EXPECT_EQ(place.lookInFolders, c.lookInFolders);
  EXPECT_EQ(place.silentVolumes, c.silentVolumes);
}

using L = FolderLevel;
using Names = std::vector<std::string>;

// The label names each generated test. For missingFoldersClimbToTheFirstThatExists,
// "/home/user/gone/deeper" and "/home/user/gone" are not in the set and "/home/user" is, so the
// place is "/home/user" on "/home" with look-in names {"user"}.
INSTANTIATE_TEST_SUITE_P(
    Places, NavigateTest,
    ::testing::Values(
        NavigationCase{"nestedFolder", L::Folder, "/home/user/songs", L::Folder, "/home/user/songs", "/home",
                       Names{"user", "songs"}, {}},
        NavigationCase{"folderOnTheRootVolume", L::Folder, "/srv/music", L::Folder, "/srv/music", "/",
                       Names{"srv", "music"}, {}},
        NavigationCase{"nameThatOnlyStartsLikeAVolume", L::Folder, "/homework/x", L::Folder, "/homework/x", "/",
                       Names{"homework", "x"}, {}},
        NavigationCase{"doubledSlashesMakeNoEmptyNames", L::Folder, "/home//user", L::Folder, "/home//user",
                       "/home", Names{"user"}, {}},
        NavigationCase{"missingFoldersClimbToTheFirstThatExists", L::Folder, "/home/user/gone/deeper", L::Folder,
                       "/home/user", "/home", Names{"user"}, {}},
        NavigationCase{"missingFolderClimbsToItsVolumesTop", L::Folder, "/home/nothing", L::Folder, "/home",
                       "/home", Names{}, {}},
        NavigationCase{"missingFolderClimbsToTheRoot", L::Folder, "/nothing/here", L::Folder, "/", "/", Names{},
                       {}},
        NavigationCase{"volumeTop", L::Folder, "/home", L::Folder, "/home", "/home", Names{}, {}},
        NavigationCase{"rootFolder", L::Folder, "/", L::Folder, "/", "/", Names{}, {}},
        NavigationCase{"volumeWithoutAMediumIsLeftForMyComputer", L::Folder, "/media/cd/songs", L::MyComputer, "",
                       "", Names{}, Names{"/media/cd"}},
        NavigationCase{"shareThatDoesNotAnswerIsLeftAtOnceAndMarkedSilent", L::Folder, "/net/share/songs",
                       L::MyComputer, "", "", Names{}, Names{"/net"}},
        NavigationCase{"relativePathIsNoFolder", L::Folder, "songs", L::MyComputer, "", "", Names{}, {}},
        NavigationCase{"emptyPathIsNoFolder", L::Folder, "", L::MyComputer, "", "", Names{}, {}},
        NavigationCase{"desktopShowsTheDesktopFolder", L::Desktop, "/srv", L::Desktop, kDesktop, "", Names{}, {}},
        NavigationCase{"myComputer", L::MyComputer, "/srv", L::MyComputer, "", "", Names{}, {}}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.label); });

// The navigator gets only an isFolder that says yes to everything and one volume, "/home";
// "/srv/music" lies on no volume, so it still lands on My Computer.
TEST_F(PlaceNavigationTest, APlaceOnNoVolumeIsMyComputer) {
  ComputerPlaces places;
  places.isFolder = [](const std::string&) { return true; };
  PlaceNavigator navigator({"/home"}, kDesktop, places);
  const NavigatedPlace place = navigator.Navigate(FolderLevel::Folder, "/srv/music");
  EXPECT_EQ(place.level, FolderLevel::MyComputer);
  EXPECT_EQ(place.folder, "");
  EXPECT_EQ(navigator.VolumeOf("/srv"), std::nullopt);
  EXPECT_EQ(navigator.VolumeOf("/home/user"), std::optional<std::string>("/home"));
  EXPECT_TRUE(navigator.IsVolumeRoot("/home"));
  EXPECT_FALSE(navigator.IsVolumeRoot("/home/user"));
}

// Navigate's third argument is asked about each missing folder before the navigator climbs past
// it, deepest first; returning false lets the climb go on, so "/home/user", which exists, is never
// asked about.
TEST_F(PlaceNavigationTest, OnlyNavigationsAfterTheFirstAskBeforeClimbing) {
  PlaceNavigator navigator = Navigator();
  std::vector<std::string> asked;
  const auto decline = [&asked](const std::string& path) {
    asked.push_back(path);
    return false;
  };
  EXPECT_EQ(navigator.Navigate(FolderLevel::Folder, "/home/user/gone", decline).folder, "/home/user");
  EXPECT_TRUE(asked.empty());

  EXPECT_EQ(navigator.Navigate(FolderLevel::Folder, "/home/user/gone/deeper", decline).folder, "/home/user");
  EXPECT_EQ(asked, (Names{"/home/user/gone/deeper", "/home/user/gone"}));
}

TEST_F(PlaceNavigationTest, RetryAsksTheSameFolderAgain) {
  // The Desktop navigation that follows only serves to make the next one a later navigation, which
  // asks before climbing.
  PlaceNavigator navigator = Navigator();
  (void)navigator.Navigate(FolderLevel::Desktop, "");
  std::vector<std::string> asked;
  // The folder appears while the question is open (a medium put in, a share back).
  const NavigatedPlace place =
      navigator.Navigate(FolderLevel::Folder, "/home/user/late", [&](const std::string& path) {
        asked.push_back(path);
        computer_->folders.insert("/home/user/late");
        // True asks for the same folder again rather than climbing, and the folder was inserted
        // just before, so the retry finds it and only one question is asked.
        return true;
      });
  EXPECT_EQ(asked, Names{"/home/user/late"});
  EXPECT_EQ(place.level, FolderLevel::Folder);
  EXPECT_EQ(place.folder, "/home/user/late");
  EXPECT_EQ(place.lookInFolders, (Names{"user", "late"}));
}

// The folder the dialog's opener hands in, and the level and path the first navigation must
// request.
struct FirstPlaceCase {
  const char* label;
  std::string initialFolder;
  FolderLevel level;
  std::string path;
};

class FirstPlaceTest : public PlaceNavigationTest, public ::testing::WithParamInterface<FirstPlaceCase> {};

TEST_P(FirstPlaceTest, OpensOnTheOpenersFolderOrTheDesktop) {
  const PlaceRequest first = Navigator().FirstPlace(GetParam().initialFolder);
  EXPECT_EQ(first.level, GetParam().level);
  EXPECT_EQ(first.path, GetParam().path);
}

// A trailing slash is dropped except on the root, where "/" stays "/"; the Desktop folder in
// either form, and an empty folder, both open on the Desktop level.
INSTANTIATE_TEST_SUITE_P(
    Openers, FirstPlaceTest,
    ::testing::Values(FirstPlaceCase{"none", "", L::Desktop, kDesktop},
                      FirstPlaceCase{"theDesktopFolder", kDesktop, L::Desktop, kDesktop},
                      FirstPlaceCase{"theDesktopFolderWithSlash", std::string(kDesktop) + "/", L::Desktop, kDesktop},
                      FirstPlaceCase{"aFolder", "/srv/music/", L::Folder, "/srv/music"},
                      FirstPlaceCase{"theRoot", "/", L::Folder, "/"}),
    [](const ::testing::TestParamInfo<FirstPlaceCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vantrel
