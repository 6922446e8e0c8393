// The Control window's stored sizes: what a broken store reads as, what is written back, and
// how the sizes fit the screen the window opens on.

#include <gtest/gtest.h>

#include <string>

#include "shell/Settings.h"
#include "tests/support/StandInProcess.h"

namespace vantrel {
namespace {

// One stored profile text and the three sizes it must read as. A rejected value reads as the
// default 560, 320 or 176.
struct StoredSizeCase {
  const char* name;
  const char* store;
  int width;
  int height;
  int treeWidth;
};

class StoredControlSizeTest : public ::testing::TestWithParam<StoredSizeCase> {};

// A size no window can show reads as the default, and so does a number beyond int, which must
// not wrap into a plausible one.
TEST_P(StoredControlSizeTest, ReadsWithinBoundsOrAsTheDefault) {
  AppSettings settings;
  ReadUserSettings(ProfileFile::Parse(GetParam().store), settings);
  EXPECT_EQ(settings.ctrlDlgWidth, GetParam().width);
  EXPECT_EQ(settings.ctrlDlgHeight, GetParam().height);
  EXPECT_EQ(settings.ctrlDlgTreeWidth, GetParam().treeWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, StoredControlSizeTest,
    ::testing::Values(
        StoredSizeCase{"Kept", "[Settings]\nCtrlDlgWidth=700\nCtrlDlgHeight=500\nCtrlDlgTreeWidth=200\n", 700, 500, 200},
        StoredSizeCase{"IntLimits", "[Settings]\nCtrlDlgWidth=-2147483648\nCtrlDlgHeight=0\nCtrlDlgTreeWidth=2147483647\n",
                       560, 320, 176},
        StoredSizeCase{"Huge", "[Settings]\nCtrlDlgWidth=2147483647\nCtrlDlgHeight=32768\nCtrlDlgTreeWidth=-1\n",
                       560, 320, 176},
        StoredSizeCase{"WrapsInInt", "[Settings]\nCtrlDlgWidth=4294967896\nCtrlDlgHeight=4294967616\n", 560, 320, 176},
        StoredSizeCase{"JustBelowTheMinimum", "[Settings]\nCtrlDlgWidth=239\nCtrlDlgHeight=159\nCtrlDlgTreeWidth=39\n",
                       560, 320, 176},
        StoredSizeCase{"AtTheBounds", "[Settings]\nCtrlDlgWidth=240\nCtrlDlgHeight=32767\nCtrlDlgTreeWidth=40\n", 240,
                       32767, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// Out-of-range working values are written as the defaults. The second save writes 160 and 40,
// exactly the minimum height and tree width, and these come back unchanged through LoadSettings.
TEST(StoredControlSizeTest, AnOutOfRangeWorkingValueIsNeverWrittenBack) {
  testing::TemporaryFolder folder;
  const std::string path = (folder.Path() / "Vantrel.conf").string();
  AppSettings working;
  working.ctrlDlgWidth = -2147483647 - 1;
  working.ctrlDlgHeight = 0;
  working.ctrlDlgTreeWidth = 2147483647;
  ASSERT_TRUE(SaveWorkingSettings(path, working));
  const ProfileFile store = ProfileFile::Load(path);
  EXPECT_EQ(store.Get("Settings", "CtrlDlgWidth"), "560");
  EXPECT_EQ(store.Get("Settings", "CtrlDlgHeight"), "320");
  EXPECT_EQ(store.Get("Settings", "CtrlDlgTreeWidth"), "176");

  working.ctrlDlgWidth = 900;
  working.ctrlDlgHeight = 160;
  working.ctrlDlgTreeWidth = 40;
  ASSERT_TRUE(SaveWorkingSettings(path, working));
  const AppSettings settings = LoadSettings("", path);
  EXPECT_EQ(settings.ctrlDlgWidth, 900);
  EXPECT_EQ(settings.ctrlDlgHeight, 160);
  EXPECT_EQ(settings.ctrlDlgTreeWidth, 40);
}

struct FitCase {
  const char* name;
  ControlWindowSizes stored;
  int screenWidth;
  int screenHeight;
  ControlWindowSizes fitted;
};

class FittedControlSizeTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FittedControlSizeTest, StaysOnTheScreenAboveAUsableMinimum) {
  const FitCase& c = GetParam();
  const ControlWindowSizes fitted = FittedControlWindowSizes(c.stored, c.screenWidth, c.screenHeight);
  EXPECT_EQ(fitted.width, c.fitted.width);
  EXPECT_EQ(fitted.height, c.fitted.height);
  EXPECT_EQ(fitted.treeWidth, c.fitted.treeWidth);
}

// Width and height are capped by the screen and raised to 240 by 160, and the minimum wins on a
// smaller or sizeless screen. The tree width is at least 40 and leaves 49 pixels of the width:
// 1920 - 49 = 1871, and 800 - 49 = 751. A 65536 screen still caps both sides at 32767.
INSTANTIATE_TEST_SUITE_P(
    Screen, FittedControlSizeTest,
    ::testing::Values(FitCase{"Defaults", {560, 320, 176}, 1920, 1080, {560, 320, 176}},
                      FitCase{"NothingVisible", {-2147483647 - 1, 0, 176}, 1920, 1080, {240, 160, 176}},
                      FitCase{"LargerThanTheScreen", {2147483647, 2147483647, 2147483647}, 1920, 1080,
                              {1920, 1080, 1871}},
                      FitCase{"NoTree", {800, 600, 0}, 1920, 1080, {800, 600, 40}},
                      FitCase{"NoList", {800, 600, 792}, 1920, 1080, {800, 600, 751}},
                      FitCase{"ScreenSmallerThanTheMinimum", {560, 320, 176}, 200, 100, {240, 160, 176}},
                      FitCase{"ScreenWithoutASize", {560, 320, 176}, 0, 0, {240, 160, 176}},
                      FitCase{"BeyondAnyWindow", {40000, 40000, 176}, 65536, 65536, {32767, 32767, 176}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
