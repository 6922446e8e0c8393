/*
 * Exercises HostCardFolder, which shows a host folder as a card addressed by drive-prefixed
 * backslash paths such as 0:\SONGS\A.MID. The fixture creates a card folder inside a temporary
 * root for each test and opens the card over it; a test reopens it when it needs another capacity
 * or write protection. The helpers write patterned files and collect listed names. The tests cover
 * listing order and filtering, host permissions, capacity, write protection, the card's name rules
 * and confinement to the card folder.
 */
#include "emulator/HostCardFolder.h"

#include <sys/stat.h>

#include <filesystem>

#include "emulator/EmulatorTestSupport.h"

namespace vantrel::emulator {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

class HostCardFolderTest : public ::testing::Test {
 protected:
  // Reopening replaces card_ over the same folder, so a test can place files first and then choose
  // capacity or write protection.
  void Open(std::uint64_t capacity = kDefaultCardCapacity, bool writeProtected = false) {
    std::string error;
    card_ = HostCardFolder::Open({cardFolder_.string(), capacity, writeProtected}, error);
    ASSERT_TRUE(card_) << error;
  }
  void SetUp() override {
    cardFolder_ = root_.Path() / "card";
    fs::create_directories(cardFolder_);
    Open();
  }
  void WriteCardFile(const std::string& relative, std::size_t size) {
    root_.WriteFile("card/" + relative, testing::Pattern(size));
  }
  // Clears every write bit so the host reports the entry as unwritable, which the card then shows
  // as read-only.
  static void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // A failed listing yields an empty list here, so name checks also cover folders the card cannot
  // list.
  std::vector<std::string> Names(std::string_view folder) {
    std::vector<std::string> names;
    for (const CardEntry& entry : card_->List(folder, "*").value_or(std::vector<CardEntry>{})) {
      names.push_back(entry.name);
    }
    return names;
  }

  TempFolder root_;
  fs::path cardFolder_;
  std::unique_ptr<HostCardFolder> card_;
};

TEST_F(HostCardFolderTest, MissingFolderIsAClearError) {
  std::string error;
  EXPECT_FALSE(HostCardFolder::Open({(root_.Path() / "nowhere").string()}, error));
  EXPECT_NE(error.find("nowhere"), std::string::npos);
  root_.WriteFile("plain", "x");
  EXPECT_FALSE(HostCardFolder::Open({(root_.Path() / "plain").string()}, error));
}

TEST_F(HostCardFolderTest, ListsCardNamesOnlyInNameOrderWithDotsInSubFolders) {
  WriteCardFile("SONGS/b.mid", 5);
  WriteCardFile("SONGS/A.MID", 7);
  root_.MakeFolder("card/SONGS/Z");
  WriteCardFile("SONGS/long file name.txt", 1);  // not an 8.3 name: the card does not show it
  // A symbolic link inside the card is left out of the listing too, as the five expected entries
  // show.
  fs::create_symlink("A.MID", cardFolder_ / "SONGS" / "LINK.MID");
  root_.MakeFolder("card/EMPTY");

  // The root has no . or .. entries while subfolders begin with them, and entries sort by name
  // regardless of case: A.MID, b.mid, Z.
  EXPECT_EQ(Names("0:"), (std::vector<std::string>{"EMPTY", "SONGS"}));
  // Path components match regardless of case, so songs finds SONGS.
  const auto entries = card_->List("0:\\songs", "*");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 5u);
  const std::vector<std::tuple<std::string, std::uint8_t, std::uint32_t>> expected = {
      {".", kAttributeFolder, 0}, {"..", kAttributeFolder, 0}, {"A.MID", 0, 7},
      {"b.mid", 0, 5},            {"Z", kAttributeFolder, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*entries)[i].name, std::get<0>(expected[i]));
    EXPECT_EQ((*entries)[i].attribute, std::get<1>(expected[i]));
    EXPECT_EQ((*entries)[i].size, std::get<2>(expected[i]));
  }
  EXPECT_EQ(Names("0:\\EMPTY"), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(card_->List("0:\\SONGS", "*.MID")->size(), 2u);
  // Listing a missing folder or a file fails outright rather than returning an empty list.
  EXPECT_FALSE(card_->List("0:\\MISSING", "*"));
  EXPECT_FALSE(card_->List("0:\\SONGS\\A.MID", "*"));
}

TEST_F(HostCardFolderTest, EntriesWithoutWritePermissionAreReadOnly) {
  WriteCardFile("LOCKED.MID", 3);
  root_.MakeFolder("card/KEEP");
  MakeReadOnly(cardFolder_ / "LOCKED.MID");
  MakeReadOnly(cardFolder_ / "KEEP");

  const auto entries = card_->List("0:", "*");
  ASSERT_EQ(entries->size(), 2u);
  // A folder's attribute combines both bits, and KEEP sorts before LOCKED.MID by name.
  EXPECT_EQ((*entries)[0].attribute, kAttributeFolder | kAttributeReadOnly);
  EXPECT_EQ((*entries)[1].attribute, kAttributeReadOnly);

  // Every change to a read-only entry is refused with ReadOnly, including creating a folder inside
  // a read-only folder. The host entries stay in place.
  CardError error = CardError::None;
  EXPECT_EQ(card_->DeleteFile("0:\\LOCKED.MID"), CardError::ReadOnly);
  EXPECT_EQ(card_->Rename("0:\\LOCKED.MID", "0:\\OTHER.MID"), CardError::ReadOnly);
  EXPECT_FALSE(card_->OpenForWriting("0:\\LOCKED.MID", 1, error));
  EXPECT_EQ(error, CardError::ReadOnly);
  EXPECT_EQ(card_->DeleteFolder("0:\\KEEP"), CardError::ReadOnly);
  EXPECT_EQ(card_->CreateFolder("0:\\KEEP\\NEW"), CardError::ReadOnly);
  EXPECT_TRUE(root_.Exists("card/LOCKED.MID"));
  EXPECT_TRUE(root_.Exists("card/KEEP"));
  // Reading stays possible.
  EXPECT_TRUE(card_->OpenForReading("0:\\locked.mid"));
}

TEST_F(HostCardFolderTest, CapacityBoundsTheFreeSpace) {
  Open(1000);
  WriteCardFile("A.MID", 300);
  WriteCardFile("SUB/B.MID", 200);
  // Free space is the capacity minus the bytes of all files, subfolders included: 1000 - 300 - 200
  // = 500.
  EXPECT_EQ(card_->FreeBytes(), 500u);

  CardError error = CardError::None;
  // A new file one byte larger than the free space is refused with Full.
  EXPECT_FALSE(card_->OpenForWriting("0:\\NEW.MID", 501, error));
  EXPECT_EQ(error, CardError::Full);
  // Replacing a file gives its bytes back.
  EXPECT_TRUE(card_->OpenForWriting("0:\\A.MID", 800, error));
  // The 800 bytes fit because A.MID's 300 bytes count as free: 500 + 300 = 800.
  EXPECT_EQ(error, CardError::None);

  // Host files may exceed the capacity; free space then stays at zero instead of going negative,
  // and even a new empty folder is refused as Full.
  WriteCardFile("BIG.MID", 2000);
  EXPECT_EQ(card_->FreeBytes(), 0u);
  EXPECT_EQ(card_->CreateFolder("0:\\NEW"), CardError::Full);
}

TEST_F(HostCardFolderTest, WriteProtectionRefusesEveryChange) {
  WriteCardFile("A.MID", 3);
  root_.MakeFolder("card/EMPTY");
  // Protection is switched on after the files exist, so it covers what the card already holds.
  Open(kDefaultCardCapacity, true);
  CardError error = CardError::None;
  EXPECT_EQ(card_->CreateFolder("0:\\NEW"), CardError::WriteProtected);
  EXPECT_EQ(card_->DeleteFile("0:\\A.MID"), CardError::WriteProtected);
  EXPECT_EQ(card_->DeleteFolder("0:\\EMPTY"), CardError::WriteProtected);
  EXPECT_EQ(card_->Rename("0:\\A.MID", "0:\\B.MID"), CardError::WriteProtected);
  EXPECT_FALSE(card_->OpenForWriting("0:\\C.MID", 1, error));
  EXPECT_EQ(error, CardError::WriteProtected);
  // Nothing was created, removed or renamed by the refused calls.
  EXPECT_EQ(Names("0:"), (std::vector<std::string>{"A.MID", "EMPTY"}));
  EXPECT_TRUE(card_->OpenForReading("0:\\A.MID"));
}

TEST_F(HostCardFolderTest, ChangesFollowTheCardsRules) {
  WriteCardFile("DIR/OLD.MID", 3);
  WriteCardFile("DIR/TAKEN.MID", 3);
  WriteCardFile("FULL/X.MID", 1);
  WriteCardFile("HIDDEN/long name.txt", 1);

  EXPECT_EQ(card_->CreateFolder("0:\\NEW"), CardError::None);
  EXPECT_TRUE(fs::is_directory(cardFolder_ / "NEW"));
  // Names compare regardless of case, so new clashes with NEW.
  EXPECT_EQ(card_->CreateFolder("0:\\new"), CardError::Exists);
  // The card's name rules refuse DIR.1 as a folder name.
  EXPECT_EQ(card_->CreateFolder("0:\\DIR.1"), CardError::InvalidName);
  EXPECT_EQ(card_->CreateFolder("0:\\MISSING\\NEW"), CardError::NotFound);

  EXPECT_EQ(card_->Rename("0:\\dir\\old.mid", "0:\\DIR\\taken.MID"), CardError::Exists);
  // Moving to another folder is refused with InvalidName, even though the target folder exists and
  // the name is free there.
  EXPECT_EQ(card_->Rename("0:\\DIR\\OLD.MID", "0:\\FULL\\OLD.MID"), CardError::InvalidName);
  // TOOLONGNAME has eleven characters before the extension, more than an 8.3 name allows.
  EXPECT_EQ(card_->Rename("0:\\DIR\\OLD.MID", "0:\\DIR\\TOOLONGNAME.MID"), CardError::InvalidName);
  EXPECT_EQ(card_->Rename("0:\\DIR\\NONE.MID", "0:\\DIR\\NEW.MID"), CardError::NotFound);
  // Renaming to the same name in another case is allowed and changes the case of the host name.
  EXPECT_EQ(card_->Rename("0:\\DIR\\OLD.MID", "0:\\DIR\\old.mid"), CardError::None);
  EXPECT_TRUE(root_.Exists("card/DIR/old.mid"));
  // OLD.MID still finds the host file now named old.mid, because lookup ignores case.
  EXPECT_EQ(card_->Rename("0:\\DIR\\OLD.MID", "0:\\DIR\\NEW.MID"), CardError::None);
  EXPECT_TRUE(root_.Exists("card/DIR/NEW.MID"));

  // DeleteFile on a folder and DeleteFolder on a file both report NotFound.
  EXPECT_EQ(card_->DeleteFile("0:\\DIR"), CardError::NotFound);
  EXPECT_EQ(card_->DeleteFolder("0:\\DIR\\NEW.MID"), CardError::NotFound);
  EXPECT_EQ(card_->DeleteFolder("0:\\FULL"), CardError::NotEmpty);
  // Host files the card does not show still keep a folder from being removed.
  EXPECT_EQ(card_->DeleteFolder("0:\\HIDDEN"), CardError::NotEmpty);
  // A lower-case path finds X.MID, and once it is gone FULL can be removed.
  EXPECT_EQ(card_->DeleteFile("0:\\full\\x.mid"), CardError::None);
  EXPECT_EQ(card_->DeleteFolder("0:\\FULL"), CardError::None);
  EXPECT_FALSE(root_.Exists("card/FULL"));
}

// Whatever a message names, nothing outside the card folder is read, changed or created.
TEST_F(HostCardFolderTest, NoPathReachesOutsideTheCardFolder) {
  // The outside tree sits beside the card folder in the same root. It is reached through .. steps,
  // a linked folder, a linked file, another drive and a host absolute path, given both with and
  // without the drive prefix.
  root_.WriteFile("outside/VICTIM.TXT", "precious");
  root_.MakeFolder("outside/EMPTY");
  fs::create_symlink(root_.Path() / "outside", cardFolder_ / "LINK");
  fs::create_symlink(root_.Path() / "outside" / "VICTIM.TXT", cardFolder_ / "LINKF.TXT");
  const std::string absolute = (root_.Path() / "outside" / "VICTIM.TXT").string();

  for (const std::string& path :
       {std::string("0:\\..\\outside\\VICTIM.TXT"), std::string("0:\\..\\outside"),
        std::string("0:\\LINK\\VICTIM.TXT"), std::string("0:\\LINK\\EMPTY"), std::string("0:\\LINK"),
        std::string("0:\\LINKF.TXT"), std::string("1:\\VICTIM.TXT"), absolute,
        "0:\\" + absolute, std::string("0:\\LINK\\..\\..\\outside\\VICTIM.TXT")}) {
    SCOPED_TRACE(path);
    CardError error = CardError::None;
    // Each operation only has to report some error, because different paths fail for different
    // reasons.
    EXPECT_NE(card_->DeleteFile(path), CardError::None);
    EXPECT_NE(card_->DeleteFolder(path), CardError::None);
    EXPECT_NE(card_->Rename(path, "0:\\X.TXT"), CardError::None);
    EXPECT_NE(card_->CreateFolder(path + "\\NEW"), CardError::None);
    EXPECT_FALSE(card_->OpenForReading(path));
    EXPECT_FALSE(card_->OpenForWriting(path, 4, error));
    EXPECT_FALSE(card_->List(path, "*"));
  }
  // The outside file keeps its bytes, the outside tree gains no folder, and the card gains no
  // X.TXT from the renames.
  EXPECT_EQ(root_.ReadFile("outside/VICTIM.TXT"), testing::Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_TRUE(root_.Exists("outside/EMPTY"));
  EXPECT_FALSE(root_.Exists("outside/NEW"));
  EXPECT_FALSE(root_.Exists("card/X.TXT"));
  // The root lists nothing, so neither LINK nor LINKF.TXT is shown.
  EXPECT_EQ(Names("0:"), std::vector<std::string>{});
}

TEST_F(HostCardFolderTest, WrittenBytesStayWithinTheAnnouncedSize) {
  CardError error = CardError::None;
  // The announced size of 4 caps the total. Three bytes fit; another three would make six, so that
  // Append is refused.
  auto writer = card_->OpenForWriting("0:\\NEW.MID", 4, error);
  ASSERT_TRUE(writer);
  const testing::Bytes bytes = {1, 2, 3};
  EXPECT_TRUE(writer->Append(bytes));
  EXPECT_FALSE(writer->Append(bytes));
  // Finish stores only the accepted bytes; the refused Append left nothing behind.
  EXPECT_TRUE(writer->Finish());
  EXPECT_EQ(root_.ReadFile("card/NEW.MID"), bytes);

  auto reader = card_->OpenForReading("0:\\new.mid");
  ASSERT_TRUE(reader);
  // Size reports the 3 bytes stored, not the announced 4, and the second Read returns 0 at the end
  // of the file.
  EXPECT_EQ(reader->Size(), 3u);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(reader->Read(buffer), 3u);
  EXPECT_EQ(reader->Read(buffer), 0u);
}

}  // namespace
}  // namespace vantrel::emulator
