// The settings stores: the INI file's "Transmit" section and the per-user store.

#include "shell/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/CaseName.h"
#include "tests/support/StandInProcess.h"

namespace vantrel {
namespace {

// Both paths point into an empty temporary folder, so neither file exists and every field keeps
// its default.
TEST(SettingsTest, MissingFilesGiveTheDefaults) {
  testing::TemporaryFolder folder;
  const AppSettings settings = LoadSettings((folder.Path() / "none.ini").string(), (folder.Path() / "none.conf").string());
  EXPECT_EQ(settings.intervalTime, 100u);
  EXPECT_EQ(settings.intervalByteCount, 256u);
  EXPECT_TRUE(settings.fileTypes.empty());
  EXPECT_EQ(settings.inId, 0);
  EXPECT_EQ(settings.outId, 0);
  EXPECT_EQ(settings.currentFolder, "");
  EXPECT_EQ(settings.ctrlDlgWidth, 560);
  EXPECT_EQ(settings.ctrlDlgHeight, 320);
  EXPECT_EQ(settings.ctrlDlgTreeWidth, 176);
  EXPECT_FALSE(settings.verifyAfterTransmit);
}

struct FileTypeCase {
  const char* name;
  const char* section;
  // Each counted FileType entry adds two strings, the part before the separator and the rest, so N
  // entries give 2N strings.
  std::vector<std::string> fileTypes;
};

class FileTypeTest : public ::testing::TestWithParam<FileTypeCase> {};

TEST_P(FileTypeTest, SplitsEachEntryAtTheFirstSeparatorCharacter) {
  AppSettings settings;
  ReadIniSettings(ProfileFile::Parse(GetParam().section), settings);
  EXPECT_EQ(settings.fileTypes, GetParam().fileTypes);
}

// The default separator is ';'; with "|x" only the '|' counts; an empty FileTypeSeparate splits
// nothing and leaves the second part empty; section and key names match in any case; an entry
// counted but missing adds two empty strings.
INSTANTIATE_TEST_SUITE_P(
    Transmit, FileTypeTest,
    ::testing::Values(
        FileTypeCase{"TwoEntries", "[Transmit]\nFileTypeCount=2\nFileType1=SMF;*.mid\nFileType2=All\n",
                     {"SMF", "*.mid", "All", ""}},
        FileTypeCase{"FirstCharacterOnly", "[Transmit]\nFileTypeCount=1\nFileTypeSeparate=|x\nFileType1=a|b;c\n",
                     {"a", "b;c"}},
        FileTypeCase{"EmptySeparator", "[transmit]\nfiletypecount=1\nFileTypeSeparate=\nFileType1=SMF;*.mid\n",
                     {"SMF;*.mid", ""}},
        FileTypeCase{"MoreCountedThanPresent", "[Transmit]\nFileTypeCount=2\nFileType1=SMF;*.mid\n",
                     {"SMF", "*.mid", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
  const char* name;
  const char* section;
  std::uint32_t intervalTime;
  std::uint32_t intervalByteCount;
  // Expected number of strings in fileTypes, two per counted entry.
  std::size_t fileTypes;
};

class BoundedIniValueTest : public ::testing::TestWithParam<BoundCase> {};

// A hand-written INI file must not turn into a transfer that pauses for weeks or a start-up that
// reads file types until memory runs out.
TEST_P(BoundedIniValueTest, ValuesOutsideTheirRangeGiveTheDefault) {
  AppSettings settings;
  ReadIniSettings(ProfileFile::Parse(GetParam().section), settings);
  EXPECT_EQ(settings.intervalTime, GetParam().intervalTime);
  EXPECT_EQ(settings.intervalByteCount, GetParam().intervalByteCount);
  EXPECT_EQ(settings.fileTypes.size(), GetParam().fileTypes);
}

// Negative and overflowing values give the defaults. IntervalTime(msec) of 60000 is kept but 60001
// is not, an IntervalByteCount of 0 is kept, and FileTypeCount 256 gives 512 strings while 257
// gives none.
INSTANTIATE_TEST_SUITE_P(
    Transmit, BoundedIniValueTest,
    ::testing::Values(
        BoundCase{"Negative", "[Transmit]\nIntervalTime(msec)=-1\nIntervalByteCount=-256\nFileTypeCount=-3\n", 100, 256, 0},
        BoundCase{"Absurd", "[Transmit]\nIntervalTime(msec)=4294967295\nIntervalByteCount=99999999999\n"
                            "FileTypeCount=2147483647\n", 100, 256, 0},
        BoundCase{"BeyondLong", "[Transmit]\nIntervalTime(msec)=999999999999999999999999\n", 100, 256, 0},
        BoundCase{"Limits", "[Transmit]\nIntervalTime(msec)=60000\nIntervalByteCount=0\nFileTypeCount=256\n",
                  60000, 0, 512},
        BoundCase{"JustBeyond", "[Transmit]\nIntervalTime(msec)=60001\nFileTypeCount=257\n", 100, 256, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsTest, PacingComesFromTheTransmitSectionAndBadNumbersKeepTheDefault) {
  AppSettings settings;
  // Only [Transmit] counts, so the IntervalTime in [Other] is ignored; CRLF endings and blanks
  // around '=' are accepted, and "12x" is not a number, so the count keeps 256.
  ReadIniSettings(ProfileFile::Parse("; comment\n[Other]\nIntervalTime(msec)=1\n[Transmit]\r\n"
                                     "IntervalTime(msec) = 20\r\nIntervalByteCount=12x\r\n"),
                  settings);
  EXPECT_EQ(settings.intervalTime, 20u);
  EXPECT_EQ(settings.intervalByteCount, 256u);
}

class UserStoreTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME points at the temporary folder so that UserStorePath lands inside it; the
  // former value is kept so the destructor can restore it.
  UserStoreTest() {
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    if (previous != nullptr) previous_ = previous;
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  }
  // Restores the former value, or unsets the variable if it was unset, so later tests see the
  // original environment.
  ~UserStoreTest() override {
    if (previous_) {
      ::setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
  testing::TemporaryFolder folder;
  std::optional<std::string> previous_;
};

TEST_F(UserStoreTest, LivesUnderTheConfigFolderAndKeepsWhatItDoesNotKnow) {
  const std::string path = UserStorePath();
  EXPECT_EQ(path, (folder.Path() / "Zelmora/Vantrel.conf").string());
  // The store is written by two separate saves with a section appended by hand between them, and
  // the second save must keep both.
  ASSERT_TRUE(SaveMidiDevices(path, 3, 5));
  {
    std::ofstream out(path, std::ios::app);
    out << "[Extra]\nKey=kept\n";
  }
  AppSettings working;
  working.currentFolder = "/home/u/songs with = sign";
  working.ctrlDlgWidth = 700;
  ASSERT_TRUE(SaveWorkingSettings(path, working));

  // No INI file is given, so every value read back comes from the user store.
  const AppSettings settings = LoadSettings("", path);
  EXPECT_EQ(settings.inId, 3);
  EXPECT_EQ(settings.outId, 5);
  EXPECT_EQ(settings.currentFolder, "/home/u/songs with = sign");
  EXPECT_EQ(settings.ctrlDlgWidth, 700);
  EXPECT_EQ(ProfileFile::Load(path).Get("Extra", "Key"), "kept");
}

// Verify after Transmit is kept per user, off unless the store says exactly 1.
TEST_F(UserStoreTest, VerifyAfterTransmitReadsBackAsWrittenAndIsOffForAnythingElse) {
  const std::string path = UserStorePath();
  // Each save writes "1" or "0" and reads back the same value.
  for (const bool on : {true, false}) {
    AppSettings working;
    working.verifyAfterTransmit = on;
    ASSERT_TRUE(SaveWorkingSettings(path, working));
    EXPECT_EQ(ProfileFile::Load(path).Get("Settings", "VerifyAfterTransmit"), on ? "1" : "0");
    EXPECT_EQ(LoadSettings("", path).verifyAfterTransmit, on);
  }
  // Only the exact text "1" turns the setting on; these texts, empty and -1 included, leave it
  // off.
  for (const char* text : {"2", "yes", "", "-1"}) {
    ProfileFile store;
    store.Set("Settings", "VerifyAfterTransmit", text);
    AppSettings settings;
    ReadUserSettings(store, settings);
    EXPECT_FALSE(settings.verifyAfterTransmit) << text;
  }
}

// Values that a plain "Key=Value" line cannot hold as they stand come back exactly as written.
class StoredValueTest : public UserStoreTest, public ::testing::WithParamInterface<const char*> {};

// The devices are saved after the folder, so the folder's value must neither break that later save
// nor add keys of its own.
TEST_P(StoredValueTest, ACurrentFolderReadsBackAsWritten) {
  const std::string path = UserStorePath();
  AppSettings working;
  working.currentFolder = GetParam();
  working.ctrlDlgWidth = 640;
  ASSERT_TRUE(SaveWorkingSettings(path, working));
  ASSERT_TRUE(SaveMidiDevices(path, 2, 4));

  const AppSettings settings = LoadSettings("", path);
  EXPECT_EQ(settings.currentFolder, GetParam());
  // Whatever the folder's name holds, it cannot add or change another key.
  EXPECT_EQ(settings.inId, 2);
  EXPECT_EQ(settings.outId, 4);
  EXPECT_EQ(settings.ctrlDlgWidth, 640);
  // The height is never saved, so it stays at 320 even when the folder's text holds
  // "CtrlDlgHeight=1".
  EXPECT_EQ(settings.ctrlDlgHeight, 320);
}

// The folder names include newlines, a CR, blanks at both ends, quotes, backslashes and the empty
// string.
INSTANTIATE_TEST_SUITE_P(Folders, StoredValueTest,
                         ::testing::Values("/home/u/two\nlines", "/home/u/x\n[MidiDevice]\nInID=9\nCtrlDlgHeight=1",
                                           "/home/u/cr\r\nlf", " /home/u/blanks at both ends\t ", "\"quoted\"",
                                           "/home/u/back\\slash\\n not a break\\", "/plain/\"inside\"",
                                           ""),
                         [](const auto& info) { return testing::CaseName(info.index, info.param); });

// The enclosing double quotes are removed and the blanks inside them kept; backslashes in an
// unquoted value are read as plain characters, not escapes.
TEST(ProfileFileTest, AQuotedValueReadsWithoutItsQuotes) {
  const ProfileFile file = ProfileFile::Parse("[Transmit]\nFileType1=\" SMF;*.mid \"\nFileType2=C:\\new\\table\n");
  EXPECT_EQ(file.Get("Transmit", "FileType1"), " SMF;*.mid ");
  EXPECT_EQ(file.Get("Transmit", "FileType2"), "C:\\new\\table");
}

}  // namespace
}  // namespace vantrel
