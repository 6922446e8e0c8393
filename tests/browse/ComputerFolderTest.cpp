/*
 * Tests the folder listing behind a file browser. ListComputerFolder builds CFolderItem rows for a
 * plain folder, the Desktop or the volume list, and each row gets a name, an icon slot, three text
 * columns, a modification time and a format-1 flag. SortFolderItems returns an index order over
 * those rows and updates a SortState the caller carries between clicks. The fixture pins the
 * language to English and TZ to UTC so texts and dates are stable, writes files into a temporary
 * folder and sets their times by hand. Further tests cover size and date texts, the header probe,
 * mount-table parsing and the desktop-folder lookup.
 */
#include "browse/ComputerFolder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "browse/ComputerVolumes.h"
#include "browse/DesktopFolder.h"
#include "browse/FolderColumns.h"
#include "browse/SmfProbe.h"
#include "shell/Language.h"
#include "smf/SmfHeader.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The first 14 bytes of a Standard MIDI File of the given format.
std::string SmfHeader(int format) {
  // The format goes in byte 9; explicit lengths keep the embedded zero bytes, which a plain
  // literal would cut off at the first NUL.
  return std::string("MThd\0\0\0\6\0", 9) + static_cast<char>(format) + std::string("\0\1\1\xe0", 4);
}

// Row names in listing order, so a whole listing compares in one EXPECT_EQ.
std::vector<std::string> Names(const std::vector<CFolderItem>& items) {
  std::vector<std::string> names;
  for (const CFolderItem& item : items) names.push_back(item.name);
  return names;
}

// Names in the order SortFolderItems returns; at() throws on an index outside items instead of
// reading past the end.
std::vector<std::string> NamesInOrder(const std::vector<CFolderItem>& items, const std::vector<int>& order) {
  std::vector<std::string> names;
  for (int index : order) names.push_back(items.at(static_cast<std::size_t>(index)).name);
  return names;
}

// First row with exactly that name, or nullptr when none matches.
const CFolderItem* Find(const std::vector<CFolderItem>& items, const std::string& name) {
  for (const CFolderItem& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

class ComputerFolderTest : public ::testing::Test {
 protected:
  // The previous TZ is kept so TearDown can restore it, or unset it when it was absent; tzset
  // makes the C library reread TZ at once.
  void SetUp() override {
    SetLanguage(kLanguageEnglish);
    // Dates are shown in local time; the tests read them in UTC.
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Restores TZ and resets the language with -1 so later tests inherit neither.
  void TearDown() override {
    if (savedTz_) {
      ::setenv("TZ", savedTz_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    SetLanguage(-1);
  }

  // Creates or overwrites a file under the temporary folder with exactly these bytes, in binary
  // mode so nothing is translated, and returns its path.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A file whose last write was `unixSeconds`.
  void Touch(const fs::path& path, std::time_t unixSeconds) {
    // Access and modification times are both set; AT_SYMLINK_NOFOLLOW changes a link itself rather
    // than what it leads to.
    const timespec times[2] = {{unixSeconds, 0}, {unixSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Lists the temporary folder as a plain folder; allFiles true admits every file, false only
  // those the filter accepts.
  std::vector<CFolderItem> List(bool allFiles) {
    return ListComputerFolder(FolderLevel::Folder, folder_.Path().string(), allFiles);
  }

  testing::TemporaryFolder folder_;
  // TZ as it was before SetUp, or nullopt when it was unset.
  std::optional<std::string> savedTz_;
};

// With allFiles false only names ending in .mid, in any case, are admitted; song.midi and
// notes.txt appear only with true. Names compare without case and '.' sorts before letters, so
// ".quiet.mid" leads "A.MID".
TEST_F(ComputerFolderTest, FoldersComeFirstThenAdmittedFilesEachInCaseInsensitiveOrder) {
  fs::create_directory(folder_ / "beta");
  fs::create_directory(folder_ / "Alpha");
  fs::create_directory(folder_ / ".config");  // dot-folders are never listed
  Write("b.mid", "");
  Write("A.MID", "");
  Write("c.Mid", "");
  Write("song.midi", "");
  Write("notes.txt", "");
  Write(".quiet.mid", "");  // a hidden file is listed like any other
  ASSERT_EQ(::mkfifo((folder_ / "pipe.mid").c_str(), 0644), 0);  // never opened, never listed

  // Folders come before all files whatever their names.
  EXPECT_EQ(Names(List(false)),
            (std::vector<std::string>{"Alpha", "beta", ".quiet.mid", "A.MID", "b.mid", "c.Mid"}));
  EXPECT_EQ(Names(List(true)), (std::vector<std::string>{"Alpha", "beta", ".quiet.mid", "A.MID", "b.mid",
                                                         "c.Mid", "notes.txt", "song.midi"}));

  const std::vector<CFolderItem> items = List(false);
  // Folders leave the size column empty and read "Folder"; a file's type is its extension
  // upper-cased with "File" appended.
  EXPECT_EQ(items[0].iconSlot, kListSlotFolder);
  EXPECT_EQ(items[0].column1, "");
  EXPECT_EQ(items[0].column2, "Folder");
  EXPECT_EQ(items[3].iconSlot, kListSlotFile);
  EXPECT_EQ(items[3].column2, "MIDFile");
}

TEST_F(ComputerFolderTest, ReadOnlyFilesAreNotListed) {
  // The 0444 .mid and the 0400 .txt are both left out even with allFiles, while the writable
  // SONG.MID stays, so the permission decides, not the extension.
  chmod(Write("song.mid", "").c_str(), 0444);
  Write("SONG.MID", "");
  chmod(Write("kept.txt", "").c_str(), 0400);

  EXPECT_EQ(Names(List(true)), (std::vector<std::string>{"SONG.MID"}));
}

TEST_F(ComputerFolderTest, MissingOrUnreadableFolderListsNothing) {
  // A path that does not exist and a path naming a regular file both give an empty list rather
  // than an error.
  EXPECT_TRUE(ListComputerFolder(FolderLevel::Folder, (folder_ / "gone").string(), true).empty());
  Write("file.mid", "");
  EXPECT_TRUE(ListComputerFolder(FolderLevel::Folder, (folder_ / "file.mid").string(), true).empty());
}

TEST_F(ComputerFolderTest, NamesThatAreNotUtf8KeepTheirBytesAndComeAfterLetters) {
  // Not valid UTF-8; the listing keeps these raw bytes in the name instead of replacing them.
  const std::string odd = "\xff\xfe name.mid";
  Write(odd, "");
  Write("\xc3\xa9t\xc3\xa9.mid", "");  // été
  Write("zed.mid", "");
  // Plain ASCII first, the UTF-8 accented name next, the invalid bytes last.
  EXPECT_EQ(Names(List(false)), (std::vector<std::string>{"zed.mid", "\xc3\xa9t\xc3\xa9.mid", odd}));
}

TEST_F(ComputerFolderTest, EntriesCarryTheirSizeDateAndLastWriteTime) {
  // 1500 bytes round up to 2KB in the size column.
  const fs::path song = Write("song.mid", std::string(1500, 'x'));
  Touch(song, 1797527100);  // 2026-12-17 17:05 UTC
  fs::create_directory(folder_ / "Songs");
  Touch(folder_ / "Songs", 946684800);  // 2000-01-01 00:00 UTC

  const std::vector<CFolderItem> items = List(false);
  ASSERT_EQ(items.size(), 2u);
  // Date text is two-digit year, month and day, two spaces, then hour and minute, read in UTC
  // because of SetUp.
  EXPECT_EQ(items[0].column3, "00/01/01  00:00");
  EXPECT_EQ(items[0].modified, FileTimeFromUnix(946684800, 0));
  EXPECT_EQ(items[1].column1, "2KB");
  EXPECT_EQ(items[1].column3, "26/12/17  17:05");
  // Modified counts 100-ns ticks: (1797527100 + 11644473600) s × 10^7 = 134420007000000000.
  EXPECT_EQ(items[1].modified, 134420007000000000u);
}

// A byte count and the text FileSizeText should give for it.
struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};

// Built on the full fixture so each case can also write a real file.
class FileSizeTextTest : public ComputerFolderTest, public ::testing::WithParamInterface<SizeCase> {};

// Bytes are divided by 1024 and rounded up: 1025 gives 2KB, while 0 stays 0KB.
TEST_P(FileSizeTextTest, RoundsUpToWholeKilobytes) {
  EXPECT_EQ(FileSizeText(GetParam().bytes), GetParam().text);
  // Only small sizes are written to disk; the 5000000000000-byte case is checked through the text
  // alone.
  if (GetParam().bytes <= 4096) {
    Write("f.mid", std::string(GetParam().bytes, 'x'));
    const std::vector<CFolderItem> items = List(false);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].column1, GetParam().text);
  }
}

// 5000000000000 / 1024 = 4882812500 exactly, so the 64-bit size must not be cut to 32 bits; each
// case is named by its byte count.
INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTextTest,
                         ::testing::Values(SizeCase{0, "0KB"}, SizeCase{1, "1KB"}, SizeCase{1024, "1KB"},
                                           SizeCase{1025, "2KB"},
                                           SizeCase{5000000000000, "4882812500KB"}),
                         [](const auto& info) { return std::to_string(info.param.bytes) + "Bytes"; });

// VolumeSizeText takes kilobytes: under 1024 stays KB, otherwise whole MB rounded down, so 1535
// gives 1MB and 4000000000 gives 3906250MB. The flag turns zero into a "0 byte" text in the
// current language and leaves non-zero values alone.
TEST_F(ComputerFolderTest, VolumeSizeTexts) {
  EXPECT_EQ(VolumeSizeText(1023, false), "1023KB");
  EXPECT_EQ(VolumeSizeText(1024, false), "1MB");
  EXPECT_EQ(VolumeSizeText(1535, false), "1MB");
  EXPECT_EQ(VolumeSizeText(0, false), "0KB");
  EXPECT_EQ(VolumeSizeText(0, true), "0 byte");
  EXPECT_EQ(VolumeSizeText(5, true), "5KB");
  EXPECT_EQ(VolumeSizeText(4000000000, false), "3906250MB");
  SetLanguage(kLanguageJapanese);
  EXPECT_EQ(VolumeSizeText(0, true), "0 ﾊﾞｲﾄ");
}

// label names the test case; format1 is the expected verdict for the bytes.
struct HeaderCase {
  const char* label;
  std::string bytes;
  bool format1;
};

class SmfFormat1Test : public ComputerFolderTest, public ::testing::WithParamInterface<HeaderCase> {};

// The two probes and the listing's isSmfFormat1, stored as 1 or 0, must agree on each header.
TEST_P(SmfFormat1Test, FlagFollowsTheHeader) {
  const fs::path path = Write("song.mid", GetParam().bytes);
  EXPECT_EQ(IsSmfFormat1File(path.string()), GetParam().format1);
  EXPECT_EQ(SmfFormat1OfFile(path.string()), std::optional<bool>(GetParam().format1));
  const std::vector<CFolderItem> items = List(false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].isSmfFormat1, GetParam().format1 ? 1 : 0);
}

// A header needs all 14 bytes and the four-byte magic; highFormatByte still counts as format 1, so
// the expectations look only at byte 9 for the format.
INSTANTIATE_TEST_SUITE_P(
    Headers, SmfFormat1Test,
    ::testing::Values(HeaderCase{"format1", SmfHeader(1), true},
                      HeaderCase{"format1WithTracks", SmfHeader(1) + "MTrk\0\0\0\0", true},
                      HeaderCase{"format0", SmfHeader(0), false},
                      HeaderCase{"format2", SmfHeader(2), false},
                      HeaderCase{"short", SmfHeader(1).substr(0, 13), false},
                      HeaderCase{"empty", "", false},
                      HeaderCase{"otherMagic", "MThx" + SmfHeader(1).substr(4), false},
                      HeaderCase{"highFormatByte", std::string("MThd\0\0\0\6\1\1\0\1\1\xe0", 14), true}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

// Directories, fifos and missing paths are refused before any read; the fifo case would otherwise
// block waiting for a writer.
TEST_F(ComputerFolderTest, FormatTestReadsNothingThatIsNoRegularFile) {
  fs::create_directory(folder_ / "dir.mid");
  ASSERT_EQ(::mkfifo((folder_ / "pipe.mid").c_str(), 0644), 0);
  EXPECT_FALSE(IsSmfFormat1File((folder_ / "dir.mid").string()));
  EXPECT_FALSE(IsSmfFormat1File((folder_ / "pipe.mid").string()));  // returns at once: no writer
  EXPECT_FALSE(IsSmfFormat1File((folder_ / "missing.mid").string()));
  // The converter tells "cannot find" from "not format 1" by these.
  EXPECT_EQ(SmfFormat1OfFile((folder_ / "dir.mid").string()), std::nullopt);
  EXPECT_EQ(SmfFormat1OfFile((folder_ / "pipe.mid").string()), std::nullopt);
  EXPECT_EQ(SmfFormat1OfFile((folder_ / "missing.mid").string()), std::nullopt);
  const std::string header = SmfHeader(1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
  // Thirteen bytes are one short of a header, so the span must hold all 14; an empty span is false
  // too.
  EXPECT_FALSE(IsSmfFormat1Header(std::span<const std::uint8_t>(bytes, 13)));
  EXPECT_TRUE(IsSmfFormat1Header(std::span<const std::uint8_t>(bytes, 14)));
  EXPECT_FALSE(IsSmfFormat1Header({}));
}

TEST_F(ComputerFolderTest, ShortcutsAreAdmittedByTheirTargets) {
  fs::create_directory(folder_ / "real");
  Write("real/a.mid", SmfHeader(1));
  Write("real/notes.txt", "");
  chmod(Write("real/locked.mid", "").c_str(), 0444);
  ASSERT_EQ(::mkfifo((folder_ / "real/pipe.mid").c_str(), 0644), 0);
  fs::create_directory(folder_ / "lists");
  const fs::path lists = folder_ / "lists";
  fs::create_symlink("../real/a.mid", lists / "to-song");       // target decides, not the name
  fs::create_directory_symlink("../real", lists / "to-folder");  // folders pass either filter
  fs::create_directory_symlink("/", lists / "to-root");          // a volume passes either filter
  fs::create_symlink("../real/notes.txt", lists / "to-notes.mid");
  fs::create_symlink("../real/locked.mid", lists / "to-locked.mid");
  fs::create_symlink("../real/pipe.mid", lists / "to-pipe.mid");

  const std::string path = lists.string();
  // With the filter, links pass by what they reach: to-song reaches a .mid and folders and the
  // root always pass; to-notes.mid leads to text, to-locked.mid to a read-only file, to-pipe.mid
  // to a fifo.
  EXPECT_EQ(Names(ListComputerFolder(FolderLevel::Folder, path, false)),
            (std::vector<std::string>{"to-folder", "to-root", "to-song"}));
  // allFiles adds to-notes.mid, but the read-only and fifo targets stay out.
  const std::vector<CFolderItem> all = ListComputerFolder(FolderLevel::Folder, path, true);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"to-folder", "to-notes.mid", "to-root", "to-song"}));

  const CFolderItem* song = Find(all, "to-song");
  ASSERT_NE(song, nullptr);
  // The link keeps the shortcut icon, while its format flag comes from the target's header.
  EXPECT_EQ(song->iconSlot, kListSlotShortcut);
  EXPECT_EQ(song->isSmfFormat1, 1);
  // Its own data: the link is as long as the text it holds.
  EXPECT_EQ(song->column1, "1KB");
  // "../real/a.mid" is 13 bytes, hence 1KB; the type comes from the link's own name, which has no
  // dot, so it reads "File".
  EXPECT_EQ(song->column2, "File");
  EXPECT_EQ(Find(all, "to-folder")->iconSlot, kListSlotShortcut);
  EXPECT_EQ(Find(all, "to-folder")->isSmfFormat1, 0);
  // What each leads to is known from the listing, so drawing its icon asks nothing again.
  EXPECT_TRUE(Find(all, "to-folder")->shortcutToFolder);
  EXPECT_TRUE(Find(all, "to-root")->shortcutToFolder);
  EXPECT_FALSE(song->shortcutToFolder);
  EXPECT_FALSE(Find(all, "to-notes.mid")->shortcutToFolder);
}

// A link to a missing target, a link to itself and a two-link loop cannot be resolved, so each is
// listed by its own name under the plain file icon with format flag 0.
TEST_F(ComputerFolderTest, LinksThatLeadNowhereAreListedAsPlainEntries) {
  fs::create_symlink(folder_ / "gone.mid", folder_ / "dangling.mid");
  fs::create_symlink("dangling.txt", folder_ / "dangling.txt");
  fs::create_symlink("loop-b.mid", folder_ / "loop-a.mid");
  fs::create_symlink("loop-a.mid", folder_ / "loop-b.mid");

  const std::vector<CFolderItem> items = List(false);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"dangling.mid", "loop-a.mid", "loop-b.mid"}));
  for (const CFolderItem& item : items) {
    EXPECT_EQ(item.iconSlot, kListSlotFile) << item.name;
    EXPECT_EQ(item.isSmfFormat1, 0) << item.name;
  }
  // allFiles adds dangling.txt, giving four rows.
  EXPECT_EQ(Names(List(true)).size(), 4u);
}

TEST_F(ComputerFolderTest, LargeFolderIsListedOnHelperThreadsWithEachEntryItsOwnData) {
  // Enough files for the look-ups to be shared out; each file's data tell its number.
  constexpr int kFiles = 1500;
  std::vector<std::string> expected;
  // Every file with i % 7 == 3 is made read-only and so dropped; the rest are expected in creation
  // order, which the zero-padded names make equal to sorted order.
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "song%04d.mid", i);
    // File i holds 14 header bytes plus i filler bytes with format i % 2; song0005, for example,
    // is 19 bytes, format 1, shown as 1KB.
    const fs::path path = Write(name, SmfHeader(i % 2) + std::string(static_cast<std::size_t>(i), 'x'));
    if (i % 7 == 3) {
      chmod(path.c_str(), 0444);
    } else {
      expected.push_back(name);
    }
  }
  const std::vector<CFolderItem> items = List(false);
  ASSERT_EQ(Names(items), expected);
  for (const CFolderItem& item : items) {
    // The digits after "song" give back i, so each row is checked against its own file and not a
    // neighbour's.
    const int i = std::stoi(item.name.substr(4, 4));
    SCOPED_TRACE(item.name);
    EXPECT_EQ(item.isSmfFormat1, i % 2);
    EXPECT_EQ(item.column1, FileSizeText(14u + static_cast<std::uint64_t>(i)));
  }
}

// Type names whose order differs when letter case counts: "MIDI sequence" < "data" < "text".
class FixedTypes : public FileTypeNames {
 public:
  // With no dot rfind gives npos, and npos + 1 wraps to 0, so the whole name is taken; the lowered
  // extension picks one of three names, and each call bumps asked.
  std::string TypeName(std::string_view fileName) override {
    std::string extension(fileName.substr(fileName.rfind('.') + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ++asked;
    return extension == "mid" ? "MIDI sequence" : extension == "dat" ? "data" : "text";
  }
  int IconSlot(std::string_view) override { return 14; }
  // Counts TypeName calls so the fixture can check the listing asks once per extension.
  int asked = 0;
};

class ComputerFolderSortTest : public ComputerFolderTest {
 protected:
  // Two folders and four files with fixed sizes and times, listed through FixedTypes; the assert
  // pins the natural order every sort test starts from.
  void SetUp() override {
    ComputerFolderTest::SetUp();
    fs::create_directory(folder_ / "b-folder");
    fs::create_directory(folder_ / "a-folder");
    // Folders: a-folder 2000, b-folder 1000; files get 500, 300, 400 and 400, so three.dat and
    // four.Mid tie.
    Touch(folder_ / "a-folder", 2000);
    Touch(folder_ / "b-folder", 1000);
    Touch(Write("one.txt", std::string(3000, 'x')), 500);
    Touch(Write("two.MID", std::string(10, 'x')), 300);
    Touch(Write("three.dat", std::string(1025, 'x')), 400);
    Touch(Write("four.Mid", std::string(2048, 'x')), 400);
    ComputerPlaces places;
    places.fileTypes = &types_;
    items_ = ListComputerFolder(FolderLevel::Folder, folder_.Path().string(), true, places);
    ASSERT_EQ(Names(items_), (std::vector<std::string>{"a-folder", "b-folder", "four.Mid", "one.txt",
                                                       "three.dat", "two.MID"}));
    // Once per extension: .Mid and .MID share theirs.
    EXPECT_EQ(types_.asked, 3);
  }
  // Sorts by a column as a header click would, carrying state_ between calls, and returns the
  // names in the resulting order.
  std::vector<std::string> Click(int column) {
    return NamesInOrder(items_, SortFolderItems(FolderLevel::Folder, items_, column, state_));
  }

  FixedTypes types_;
  std::vector<CFolderItem> items_;
  // 0 right after a listing; the tests show it as the column plus 4 when descending, so 7 is
  // column 3 reversed.
  SortState state_ = 0;
};

// A fresh listing already counts as name ascending, so the first click on Name reverses it to
// state 4, and a second click brings back the natural order and state 0.
TEST_F(ComputerFolderSortTest, FirstClickOnNameAfterAListingIsDescending) {
  EXPECT_EQ(Click(0), (std::vector<std::string>{"two.MID", "three.dat", "one.txt", "four.Mid", "b-folder",
                                                "a-folder"}));
  EXPECT_EQ(state_, 4);
  EXPECT_EQ(Click(0), Names(items_));
  EXPECT_EQ(state_, 0);
}

TEST_F(ComputerFolderSortTest, SizeKeepsFoldersFirstAndReverseTurnsEverythingRound) {
  // Sizes: four 2KB, one 3KB, three 2KB, two 1KB; equal sizes keep their natural order.
  EXPECT_EQ(Click(1), (std::vector<std::string>{"a-folder", "b-folder", "two.MID", "four.Mid", "three.dat",
                                                "one.txt"}));
  // Column 1 ascending.
  EXPECT_EQ(state_, 1);
  // Descending is the exact reverse of ascending, ties and folders included, so the folders end up
  // last.
  EXPECT_EQ(Click(1), (std::vector<std::string>{"one.txt", "three.dat", "four.Mid", "two.MID", "b-folder",
                                                "a-folder"}));
  EXPECT_EQ(state_, 5);
}

TEST_F(ComputerFolderSortTest, TypeComparesCaseSensitively) {
  // Case counts: "MIDI sequence" < "data" < "text" because capitals sort before lower-case
  // letters; folders still lead.
  EXPECT_EQ(Click(2), (std::vector<std::string>{"a-folder", "b-folder", "four.Mid", "two.MID", "three.dat",
                                                "one.txt"}));
  EXPECT_EQ(state_, 2);
}

TEST_F(ComputerFolderSortTest, ModifiedOrdersFoldersAndFilesEachAmongThemselves) {
  // Folders sort among themselves, b-folder at 1000 before a-folder at 2000, then files at 300,
  // 400, 400, 500; the 400 tie keeps four.Mid ahead of three.dat.
  EXPECT_EQ(Click(3), (std::vector<std::string>{"b-folder", "a-folder", "two.MID", "four.Mid", "three.dat",
                                                "one.txt"}));
  // Another column after a descending sort starts ascending again.
  EXPECT_EQ(Click(3)[0], "one.txt");
  // 7 is column 3 plus 4 for descending; the click on column 1 that follows starts ascending at 1.
  EXPECT_EQ(state_, 7);
  Click(1);
  EXPECT_EQ(state_, 1);
}

// Columns -1 and 4 give back the natural order, and state 5 is untouched.
TEST_F(ComputerFolderSortTest, ColumnBeyondTheFourLeavesOrderAndStateAlone) {
  state_ = 5;
  EXPECT_EQ(Click(4), Names(items_));
  EXPECT_EQ(Click(-1), Names(items_));
  EXPECT_EQ(state_, 5);
}

TEST_F(ComputerFolderSortTest, LargeListingSortsInStableOrder) {
  // Many equal keys: a stable sort keeps them in natural order.
  std::vector<CFolderItem> items(5000);
  // Even indices get "1KB", odd ones "2KB".
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].name = std::to_string(i);
    items[i].column1 = i % 2 == 0 ? "1KB" : "2KB";
  }
  SortState state = 0;
  const std::vector<int> order = SortFolderItems(FolderLevel::Folder, items, 1, state);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const bool sameKey = items[static_cast<std::size_t>(order[i])].column1 ==
                         items[static_cast<std::size_t>(order[i - 1])].column1;
    if (sameKey) {
      EXPECT_LT(order[i - 1], order[i]);
    }
  }
  // Ascending by size puts all even indices first, starting at 0, and the odd ones after, ending
  // at 4999.
  EXPECT_EQ(order.front(), 0);
  EXPECT_EQ(order.back(), 4999);
}

// Lines in Linux mountinfo form: mount id, parent, major:minor, root within the file system, mount
// point, options, then after " - " the file system type and source. The table mixes disk, network,
// optical and pseudo file systems, a bind of a subfolder, an escaped space, a repeated mount point
// and two lines with no separator.
constexpr const char* kMountInfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "24 22 0:22 / /sys rw,nosuid shared:2 - sysfs sysfs rw\n"
    "25 22 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw\n"
    "26 22 0:25 / /run rw,nosuid shared:5 - tmpfs tmpfs rw\n"
    "27 24 0:26 / /sys/fs/cgroup rw shared:9 - cgroup2 cgroup2 rw\n"
    "28 22 259:1 / /boot/efi rw,relatime shared:29 - vfat /dev/nvme0n1p1 rw\n"
    "29 22 8:17 / /srv/stick rw,relatime shared:30 - vfat /dev/sdb1 rw\n"
    "30 22 0:50 / /srv/share rw shared:31 - nfs4 server:/export rw\n"
    "31 22 11:0 / /media/cdrom ro shared:32 - iso9660 /dev/sr0 ro\n"
    "32 22 8:33 / /media/my\\040songs rw shared:33 - exfat /dev/sdc1 rw\n"
    "33 22 259:2 /home/data /data rw shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "34 22 0:60 / /snap/core/1 ro shared:34 - squashfs /dev/loop0 ro\n"
    "35 22 0:61 / /home/me/remote rw shared:35 - fuse.sshfs me@host: rw\n"
    "36 22 0:62 / /srv/stick rw shared:36 - ext4 /dev/sdd1 rw\n"
    "garbage line\n"
    "37 22 0:63 / /broken rw no-dash-here ext4\n";

// Pseudo file systems, the squashfs image, the /data mount whose root is a subfolder and the
// malformed lines are all dropped; the rest come sorted by mount point with \040 decoded to a
// space.
TEST_F(ComputerFolderTest, MountTableGivesTheVolumesWithRealFileSystems) {
  // Only device 8:17, the first /srv/stick, counts as removable here.
  const auto removable = [](unsigned major, unsigned minor) { return major == 8 && minor == 17; };
  const std::vector<ComputerVolume> volumes = ParseMountTable(kMountInfo, removable);
  std::map<std::string, int> slots;
  std::vector<std::string> points;
  for (const ComputerVolume& volume : volumes) {
    points.push_back(volume.mountPoint);
    slots[volume.mountPoint] = volume.iconSlot;
  }
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/boot/efi", "/home/me/remote", "/media/cdrom",
                                              "/media/my songs", "/srv/share", "/srv/stick"}));
  EXPECT_EQ(slots["/"], kListSlotLocalDrive);
  EXPECT_EQ(slots["/boot/efi"], kListSlotLocalDrive);
  EXPECT_EQ(slots["/home/me/remote"], kListSlotNetworkDrive);
  EXPECT_EQ(slots["/media/cdrom"], kListSlotCdRomDrive);
  // Removable although the callback answers no for its device 8:33.
  EXPECT_EQ(slots["/media/my songs"], kListSlotRemovableDrive);
  EXPECT_EQ(slots["/srv/share"], kListSlotNetworkDrive);
  // The later mount at /srv/stick (not removable) hides the removable one.
  EXPECT_EQ(slots["/srv/stick"], kListSlotLocalDrive);
  // Without a removable callback the same number of volumes is found.
  EXPECT_EQ(ParseMountTable(kMountInfo, nullptr).size(), volumes.size());
}

// At this level column 1 is the type, column 2 the total and column 3 the free space.
TEST_F(ComputerFolderTest, MyComputerListsVolumesWithTypeAndSizeTexts) {
  ComputerPlaces places;
  places.mountTable = [] {
    return std::string(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:17 / /run/media/me/STICK rw - vfat /dev/sdb1 rw\n"
        "3 1 11:0 / /media/cd ro - udf /dev/sr0 ro\n"
        "4 1 0:40 / /net rw - cifs //host/share rw\n"
        "5 1 0:41 / /gone rw - ext4 /dev/sdz1 rw\n");
  };
  // No device is reported removable, yet the vfat volume under /run/media still comes back as
  // Removable Disk below.
  places.isRemovableDevice = [](unsigned, unsigned) { return false; };
  // "/" has 2048 MB total and 1023 KB free; the CD has 1023 bytes over 1023 KB, rounded down to
  // 1023KB; "/gone" answers nothing, so its size texts stay empty.
  places.volumeSpace = [](const std::string& mountPoint) -> std::optional<VolumeSpace> {
    if (mountPoint == "/") return VolumeSpace{2048ull * 1024 * 1024, 1023ull * 1024};
    if (mountPoint == "/run/media/me/STICK") return VolumeSpace{1535ull * 1024, 0};
    if (mountPoint == "/media/cd") return VolumeSpace{1023ull * 1024 + 1023, 0};
    if (mountPoint == "/net") return VolumeSpace{1024ull * 1024, 1024ull * 1024};
    return std::nullopt;
  };
  const std::vector<CFolderItem> items = ListComputerFolder(FolderLevel::MyComputer, "", true, places);
  // Sorted by mount point, including "/gone", whose space could not be read.
  ASSERT_EQ(Names(items), (std::vector<std::string>{"/", "/gone", "/media/cd", "/net", "/run/media/me/STICK"}));
  struct Row {
    int slot;
    const char* type;
    const char* total;
    const char* free;
  };
  const Row rows[] = {{kListSlotLocalDrive, "Local Disk", "2048MB", "1023KB"},
                      {kListSlotLocalDrive, "Local Disk", "", ""},
                      {kListSlotCdRomDrive, "CD-ROM Disc", "1023KB", "0 byte"},
                      {kListSlotNetworkDrive, "System Folder", "1MB", "1MB"},
                      {kListSlotRemovableDrive, "Removable Disk", "1MB", "0 byte"}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].name);
    EXPECT_EQ(items[i].iconSlot, rows[i].slot);
    EXPECT_EQ(items[i].column1, rows[i].type);
    EXPECT_EQ(items[i].column2, rows[i].total);
    EXPECT_EQ(items[i].column3, rows[i].free);
    EXPECT_EQ(items[i].modified, 0u);
    EXPECT_EQ(items[i].isSmfFormat1, 0);
  }

  SortState state = 0;
  // Type order "CD-ROM Disc" < "Local Disk" twice, in natural order, < "Removable Disk" < "System
  // Folder".
  EXPECT_EQ(NamesInOrder(items, SortFolderItems(FolderLevel::MyComputer, items, 1, state)),
            (std::vector<std::string>{"/media/cd", "/", "/gone", "/run/media/me/STICK", "/net"}));
  // A new column after state 1 starts ascending; totals compare by size with empty first, and the
  // two 1MB volumes keep their natural order.
  EXPECT_EQ(NamesInOrder(items, SortFolderItems(FolderLevel::MyComputer, items, 2, state)),
            (std::vector<std::string>{"/gone", "/media/cd", "/net", "/run/media/me/STICK", "/"}));
  // Free space: empty and "0 byte" count as nothing; 1023KB is less than 1MB.
  EXPECT_EQ(NamesInOrder(items, SortFolderItems(FolderLevel::MyComputer, items, 3, state)),
            (std::vector<std::string>{"/gone", "/media/cd", "/run/media/me/STICK", "/", "/net"}));
  // Clicking column 3 again reverses the whole order, so the two "0 byte" volumes swap as well.
  EXPECT_EQ(NamesInOrder(items, SortFolderItems(FolderLevel::MyComputer, items, 3, state)),
            (std::vector<std::string>{"/net", "/", "/run/media/me/STICK", "/media/cd", "/gone"}));
}

// Reads the machine's real mount table and the root's space; a path that does not exist gives no
// space.
TEST_F(ComputerFolderTest, TheSystemsOwnVolumesIncludeTheRoot) {
  bool root = false;
  for (const ComputerVolume& volume : ListComputerVolumes()) root = root || volume.mountPoint == "/";
  EXPECT_TRUE(root);
  const std::optional<VolumeSpace> space = QueryVolumeSpace("/");
  ASSERT_TRUE(space.has_value());
  EXPECT_GT(space->totalBytes, 0u);
  EXPECT_FALSE(QueryVolumeSpace((folder_ / "nowhere").string()).has_value());
}

TEST_F(ComputerFolderTest, DesktopStartsWithMyComputer) {
  const std::vector<CFolderItem> empty =
      ListComputerFolder(FolderLevel::Desktop, folder_.Path().string(), false);
  ASSERT_EQ(empty.size(), 1u);
  // The computer row has no size or date text, only the system-folder type.
  EXPECT_EQ(empty[0].name, "My Computer");
  EXPECT_EQ(empty[0].iconSlot, kListSlotComputer);
  EXPECT_EQ(empty[0].column1, "");
  EXPECT_EQ(empty[0].column2, "System Folder");
  EXPECT_EQ(empty[0].column3, "");

  // A desktop folder nobody made lists My Computer all the same.
  EXPECT_EQ(Names(ListComputerFolder(FolderLevel::Desktop, (folder_ / "none").string(), false)),
            (std::vector<std::string>{"My Computer"}));
  EXPECT_EQ(Names(ListComputerFolder(FolderLevel::Desktop, "", true)), (std::vector<std::string>{"My Computer"}));

  fs::create_directory(folder_ / "Songs");
  Write("a.mid", "");
  // After that row come the desktop's own folders, then its files, as in a plain listing.
  EXPECT_EQ(Names(ListComputerFolder(FolderLevel::Desktop, folder_.Path().string(), false)),
            (std::vector<std::string>{"My Computer", "Songs", "a.mid"}));

  // Row texts follow the language set when the listing is made.
  SetLanguage(kLanguageJapanese);
  const std::vector<CFolderItem> japanese =
      ListComputerFolder(FolderLevel::Desktop, folder_.Path().string(), false);
  EXPECT_EQ(japanese[0].name, "ﾏｲｺﾝﾋﾟｭｰﾀ");
  EXPECT_EQ(japanese[0].column2, "ｼｽﾃﾑﾌｫﾙﾀﾞ");
  EXPECT_EQ(japanese[1].column2, "ﾌｫﾙﾀﾞ");
  EXPECT_EQ(japanese[2].column2, "MIDﾌｧｲﾙ");
}

// Only a double-quoted value that is absolute or starts with "$HOME/" is taken. Comment lines and
// leading spaces are skipped, a trailing slash is dropped, \" becomes a quote, and the last
// assignment wins. Anything else, "$HOMEWORK" included, an unclosed quote or a bare value falls
// back to HOME plus /Desktop.
TEST_F(ComputerFolderTest, DesktopFolderFromTheUserDirectories) {
  const std::string home = "/home/me";
  struct Case {
    const char* text;
    const char* desktop;
  };
  const Case cases[] = {
      {"", "/home/me/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "/home/me/Schreibtisch"},
      {"# comment\nXDG_MUSIC_DIR=\"$HOME/Music\"\n  XDG_DESKTOP_DIR=\"/data/desk/\"\n", "/data/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "/home/me"},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", "/home/me/My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", "/home/me/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEWORK/desk\"\n", "/home/me/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", "/home/me/Desktop"},
      {"XDG_DESKTOP_DIR=$HOME/bare\n", "/home/me/Desktop"},
      {"XDG_DESKTOP_DIR=\"/a\"\nXDG_DESKTOP_DIR=\"/b\"\n", "/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(DesktopFolderPathFrom(c.text, home), c.desktop) << c.text;
}

// The path comes from user-dirs.dirs under XDG_CONFIG_HOME; without that file the default Desktop
// under HOME is returned, and the named folder is returned without being created.
TEST_F(ComputerFolderTest, DesktopFolderReadsTheConfigurationOfTheUser) {
  const char* savedHome = std::getenv("HOME");
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string oldHome = savedHome != nullptr ? savedHome : "";
  const std::string oldConfig = savedConfig != nullptr ? savedConfig : "";
  ::setenv("HOME", folder_.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);

  EXPECT_EQ(DesktopFolderPath(), (folder_ / "Desktop").string());
  fs::create_directory(folder_ / "config");
  Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  EXPECT_EQ(DesktopFolderPath(), (folder_ / "Bureau").string());
  EXPECT_FALSE(fs::exists(folder_ / "Bureau"));

  if (savedHome != nullptr) ::setenv("HOME", oldHome.c_str(), 1);
  if (savedConfig != nullptr) {
    ::setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(ComputerFolderTest, ColumnsAndTheirHeadings) {
  const auto folder = FolderColumns(FolderLevel::Folder);
  EXPECT_EQ(folder[0].width, 196);
  // In a folder the size column is right-aligned; at My Computer column 1 holds the type text and
  // aligns left, while both size columns align right.
  EXPECT_EQ(folder[1].width, 72);
  EXPECT_TRUE(folder[1].alignRight);
  EXPECT_EQ(folder[3].width, 104);
  const auto computer = FolderColumns(FolderLevel::MyComputer);
  EXPECT_EQ(computer[1].width, 144);
  EXPECT_FALSE(computer[1].alignRight);
  EXPECT_TRUE(computer[2].alignRight);
  EXPECT_TRUE(computer[3].alignRight);

  std::vector<std::string> headings;
  // Desktop headings match a plain folder; at My Computer column 3 reads "Free Space", and a
  // column past the last has no heading.
  for (int c = 0; c < kFolderColumnCount; ++c) headings.push_back(FolderColumnHeading(FolderLevel::Desktop, c));
  EXPECT_EQ(headings, (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));
  EXPECT_EQ(FolderColumnHeading(FolderLevel::MyComputer, 3), "Free Space");
  EXPECT_EQ(FolderColumnHeading(FolderLevel::MyComputer, 4), "");
  SetLanguage(kLanguageJapanese);
  EXPECT_EQ(FolderColumnHeading(FolderLevel::Folder, 3), "更新日時");
  EXPECT_EQ(FolderColumnHeading(FolderLevel::MyComputer, 2), "合計ｻｲｽﾞ");
}

TEST_F(ComputerFolderTest, DefaultTypeNamesAndTimes) {
  DefaultFileTypeNames types;
  // The type is the text after the last dot of the base name, upper-cased with "File" appended, or
  // "File" alone when there is none; a dot in a folder name does not count.
  EXPECT_EQ(types.TypeName("song.mid"), "MIDFile");
  EXPECT_EQ(types.TypeName("a.b.TxT"), "TXTFile");
  EXPECT_EQ(types.TypeName("README"), "File");
  EXPECT_EQ(types.TypeName("dir.d/README"), "File");
  EXPECT_EQ(types.IconSlot("song.mid"), kListSlotFile);

  // Unix 0 is 11644473600 s × 10^7 ticks; nanoseconds add in 100-ns steps, so 999999999 ns adds
  // 9999999; a time before tick 0 clamps to 0.
  EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000u);
  EXPECT_EQ(FileTimeFromUnix(1, 999999999), 116444736019999999u);
  EXPECT_EQ(FileTimeFromUnix(-11644473601, 0), 0u);
  // The 59 extra seconds are dropped rather than rounded, so the minute matches the listing test.
  EXPECT_EQ(DateText(FileTimeFromUnix(1797527159, 0)), "26/12/17  17:05");
  EXPECT_EQ(DateText(0), "01/01/01  00:00");

  // An empty parent counts as the root, so the result is never relative and has no doubled slash.
  EXPECT_EQ(JoinFolderPath("/", "a"), "/a");
  EXPECT_EQ(JoinFolderPath("", "a"), "/a");
  EXPECT_EQ(JoinFolderPath("/home", "a"), "/home/a");
}

}  // namespace
}  // namespace vantrel
