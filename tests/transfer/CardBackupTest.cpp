// The whole card to a computer folder and back, against an in-memory card on the fake clock.

#include "transfer/CardBackup.h"

#include "tests/support/RunFixture.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::Content;
using testing::FolderNames;
using testing::ReadComputerFile;
using testing::WriteComputerFile;
using Fault = testing::CardInstrument::Fault;

class CardBackupTest : public testing::RunFixture {
 protected:
  CardBackupTest() {
    card.AddFile("0:\\A.MID", Content(1000, 1));
    card.AddFile("0:\\EMPTY.TXT", {});
    card.AddFolder("0:\\SONGS");
    card.AddFile("0:\\SONGS\\B.MID", Content(5000, 2));
    card.AddFolder("0:\\SONGS\\OLD");
    card.AddFile("0:\\SONGS\\OLD\\C.MID", Content(300, 3));
    card.AddFolder("0:\\NOTHING");
  }

  std::map<std::string, Bytes> CardFiles(const testing::CardInstrument& from) const {
    std::map<std::string, Bytes> files;
    for (const char* path : {"0:\\A.MID", "0:\\EMPTY.TXT", "0:\\SONGS\\B.MID", "0:\\SONGS\\OLD\\C.MID"}) {
      if (const auto* file = from.Find(path)) files[path] = file->bytes;
    }
    return files;
  }
};

// Backs up the whole card, then restores that backup onto a second, blank instrument and compares
// each file's bytes. The result must also have every folder, including the empty one.
TEST_F(CardBackupTest, BackupAndRestoreGiveBackEveryFileByteForByte) {
  // The backup goes into a folder on the computer that does not exist yet.
  const std::string backup = Computer("backup").string();
  TransferContext context = Context();
  const WalkSummary saved = BackupCard(context, model, backup);

  EXPECT_TRUE(saved.problems.empty());
  EXPECT_FALSE(saved.cancelled);
  EXPECT_EQ(saved.files, 4u);
  EXPECT_EQ(saved.folders, 4u);
  EXPECT_EQ(ReadComputerFile(Computer("backup/SONGS/OLD/C.MID")), card.Find("0:\\SONGS\\OLD\\C.MID")->bytes);
  // The card's root shows up as these four entries in the backup folder. NOTHING is among them, so
  // a card folder with no files still becomes a folder on the computer.
  EXPECT_EQ(FolderNames(Computer("backup")), (std::vector<std::string>{"A.MID", "EMPTY.TXT", "NOTHING", "SONGS"}));

  // Onto an empty card of another instrument.
  FakeClock otherClock;
  // The second instrument gets its own clock, engine and model, so the restore's requests reach
  // only the blank card. The ui and currentFolder are still shared with the fixture.
  testing::CardInstrument other(otherClock);
  TransactionEngine otherEngine(other.Port(), otherClock);
  CCardFolderTree otherModel;
  TransferContext otherContext{otherEngine, ui, currentFolder};
  const WalkSummary restored = RestoreCard(otherContext, otherModel, backup, "0:");

  EXPECT_TRUE(restored.problems.empty());
  EXPECT_EQ(restored.files, 4u);
  // CardFiles leaves out paths the card does not have. So equal maps show that no file is missing
  // on either side and that no file's bytes differ.
  EXPECT_EQ(CardFiles(other), CardFiles(card));
  // Folders that hold no files are checked one by one, because CardFiles only sees files.
  EXPECT_TRUE(other.HasFolder("0:\\NOTHING"));
  EXPECT_TRUE(other.HasFolder("0:\\SONGS\\OLD"));
}

TEST_F(CardBackupTest, AListingTheCardStopsAnsweringIsReportedAndTheRestStillMoves) {
  card.SetFault("ListNext", Fault::kSilent, 1);  // the root's listing ends after two entries
  TransferContext context = Context();
  const WalkSummary saved = BackupCard(context, model, Computer("backup").string());

  // ASSERT stops the test before problems[0] is read from an empty list.
  ASSERT_FALSE(saved.problems.empty());
  EXPECT_EQ(saved.problems[0].kind, WalkProblemKind::kListingFailed);
  EXPECT_EQ(saved.problems[0].path, "0:");
  // The summary's failure carries the transaction result of the request that went silent: a
  // timeout, not a refusal.
  EXPECT_EQ(saved.failure, TxTimeout);
}

TEST_F(CardBackupTest, RestoreEndsAtAFolderTheCardNoLongerListsOnceItsFilesAreSent) {
  std::filesystem::create_directories(Computer("src/SUB"));
  WriteComputerFile(Computer("src/A.MID"), Content(10, 1));
  WriteComputerFile(Computer("src/SUB/B.MID"), Content(10, 2));
  // The folder's listing after its files have gone is never answered.
  card.afterAnswer = [&](const std::string& request) {
    if (request == "Transmit") card.SetFault("ListFirst", Fault::kSilent);
  };
  TransferContext context = Context();

  // The restore target is the card's empty folder, so SUB would have to be created below it.
  const WalkSummary summary = RestoreCard(context, model, Computer("src").string(), "0:\\NOTHING");

  EXPECT_EQ(summary.failure, TxTimeout);
  // Exactly one problem: the run stops at the failed listing and does not add further problems for
  // SUB.
  ASSERT_EQ(summary.problems.size(), 1u);
  EXPECT_EQ(summary.problems[0].kind, WalkProblemKind::kListingFailed);
  EXPECT_EQ(summary.problems[0].path, "0:\\NOTHING");
  // Nothing is made below a folder whose entries are not known.
  EXPECT_EQ(card.Count("CreateFolder"), 0u);
  EXPECT_FALSE(card.HasFolder("0:\\NOTHING\\SUB"));
}

// Long folder name, four-letter extension, and two names that differ only in letter case. Each
// must be refused before the card sees a single request.
TEST_F(CardBackupTest, RestoreChecksEveryNameBeforeSendingAnything) {
  std::filesystem::create_directories(Computer("src/GOODDIR/LONGFOLDERNAME"));
  WriteComputerFile(Computer("src/OK.MID"), Content(10, 1));
  WriteComputerFile(Computer("src/GOODDIR/SONG.MIDI"), Content(10, 2));
  WriteComputerFile(Computer("src/GOODDIR/a.mid"), Content(10, 3));
  WriteComputerFile(Computer("src/GOODDIR/A.MID"), Content(10, 4));
  TransferContext context = Context();

  const WalkSummary summary = RestoreCard(context, model, Computer("src").string(), "0:");

  std::vector<std::pair<WalkProblemKind, std::string>> problems;
  // The source prefix is cut off so the paths compare the same wherever the temporary folder lies.
  for (const auto& p : summary.problems) problems.emplace_back(p.kind, p.path.substr(Computer("src").string().size()));
  EXPECT_EQ(problems, (std::vector<std::pair<WalkProblemKind, std::string>>{
                          {WalkProblemKind::kNameRefused, "/GOODDIR/LONGFOLDERNAME"},
                          {WalkProblemKind::kNameRefused, "/GOODDIR/SONG.MIDI"},
                          {WalkProblemKind::kDuplicateName, "/GOODDIR/a.mid"},
                      }));
  // No request at all, not even a listing, reached the card. So the names were judged before
  // anything was sent.
  EXPECT_TRUE(card.RequestNames().empty());
}

TEST_F(CardBackupTest, RestoreIntoAFolderAsksAboutFilesThatAreThere) {
  std::filesystem::create_directories(Computer("src"));
  WriteComputerFile(Computer("src/B.MID"), Content(10, 9));
  // The queued No answers the overwrite question about B.MID, which already exists in SONGS.
  scripted.QueueAnswer(kBoxNo);
  TransferContext context = Context();

  const WalkSummary summary = RestoreCard(context, model, Computer("src").string(), "0:\\SONGS");

  EXPECT_TRUE(summary.problems.empty());
  EXPECT_EQ(summary.files, 0u);
  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite}));
  // The card still holds the 5000-byte B.MID from the fixture, not the 10 bytes from the computer.
  EXPECT_EQ(card.Find("0:\\SONGS\\B.MID")->bytes, Content(5000, 2));
}

}  // namespace
}  // namespace vantrel
