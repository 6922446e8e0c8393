// The conversion run on songs wherever the system may name them: a name in Japanese and a path
// written with the system's own separators convert in place to the very same bytes, and the
// working folder becomes the song's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/ScriptedUserInterface.h"
#include "smf/ConversionRun.h"
#include "tests/support/SmfFiles.h"

namespace vantrel {
namespace {

struct SongCase {
  const char* label;
  const char* name;  // UTF-8
  bool systemSeparators;
};

class ConversionRunNamesIntegration : public ::testing::TestWithParam<SongCase> {};

TEST_P(ConversionRunNamesIntegration, TheSongConvertsInPlaceAndItsFolderBecomesTheWorkingFolder) {
  test::TempFolder folder;
  const std::filesystem::path song =
      std::filesystem::absolute(folder.Path() / std::filesystem::path(std::u8string(
                                             reinterpret_cast<const char8_t*>(GetParam().name))));
  test::WriteFile(song, test::kTwoTrackSong);
  // Written with '/' throughout, or with the system's preferred separator throughout.
  std::filesystem::path given = song.generic_u8string();
  if (GetParam().systemSeparators) given.make_preferred();
  ScriptedUserInterface ui;
  std::string currentFolder;

  EXPECT_EQ(RunConversion(given.string(), ui, ui.Interface().progress, currentFolder, std::chrono::milliseconds(1)),
            kSmfOk);

  EXPECT_EQ(test::ReadFile(song), test::kTwoTrackSongConverted);
  EXPECT_EQ(ui.MessageNumbers(), std::vector<int>{23});
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{GetParam().name});
  const std::string path = given.string();
  EXPECT_EQ(currentFolder, path.substr(0, path.size() - std::string(GetParam().name).size()))
      << "the song's folder with its separator";
}

INSTANTIATE_TEST_SUITE_P(
    Names, ConversionRunNamesIntegration,
    ::testing::Values(SongCase{"Plain", "song.mid", false}, SongCase{"PlainWithSystemSeparators", "song.mid", true},
                      SongCase{"Japanese", "\xE6\x9B\xB2.mid", false},
                      SongCase{"JapaneseWithSystemSeparators", "\xE3\x81\x86\xE3\x81\x9F.MID", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vantrel
