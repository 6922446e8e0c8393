// The transmit run against an in-memory card on the fake clock, with the scripted user interface.

#include "transfer/TransmitRun.h"

#include "tests/support/RunFixture.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::Content;
using testing::WriteComputerFile;
using Fault = testing::CardInstrument::Fault;

// Transmits files from the computer to the in-memory card and checks what the card ends with.
// Files a, b and c differ by seed, so a mix-up shows, and old is what a card file held before the
// batch.
class TransmitRunTest : public testing::RunFixture {
 protected:
  // Writes the files on the computer and selects them in this order.
  void OnComputer(const std::vector<std::pair<std::string, Bytes>>& files) {
    // Each file is written before its path is added, so paths follow the selection order given.
    for (const auto& [name, bytes] : files) {
      WriteComputerFile(Computer(name), bytes);
      paths.push_back(Computer(name).string());
    }
  }

  // The card root is listed into the model first, since the run decides what exists on the card
  // from it. Each batch goes to "0:".
  TransferReport Transmit() {
    ListCard();
    TransferContext context = Context();
    return TransmitRun(context, TransmitBatch{folder.Path().string(), paths, "0:", &model});
  }

  // Finds the card file by its full card path. A missing file stops only this helper, not the
  // test.
  void ExpectSent(const std::string& name, const Bytes& bytes) {
    const auto* file = card.Find("0:\\" + name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->bytes, bytes) << name;
  }

  std::vector<std::string> paths;
  const Bytes a = Content(1000, 0x11);
  const Bytes b = Content(3000, 0x22);
  const Bytes c = Content(500, 0x33);
  const Bytes old = Content(77, 0x44);
};

// The files as the system's own dialogs give them: in a folder named in Japanese, with the
// system's separators.
TEST_F(TransmitRunTest, SendsFilesFromAFolderNamedInJapanese) {
  // The folder name is given as UTF-8 text, so its characters reach the file system as they are.
  const std::filesystem::path japanese = folder.Path() / std::filesystem::path(u8"\u9001\u308b\u66f2");
  ASSERT_TRUE(std::filesystem::create_directory(japanese));
  // An absolute path with the system's separators, as its dialogs give it; the run must reach the
  // files through this spelling.
  const std::filesystem::path given = std::filesystem::absolute(japanese).make_preferred();
  WriteComputerFile(japanese / "A.MID", a);
  WriteComputerFile(japanese / "B.MID", b);
  ListCard();

  TransferContext context = Context();
  const TransferReport report = TransmitRun(
      context, TransmitBatch{given.string(), {(given / "A.MID").string(), (given / "B.MID").string()}, "0:", &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
  ExpectSent("A.MID", a);
  ExpectSent("B.MID", b);
}

// Answering No keeps the card's old B.MID. Only A and C count toward the total, 1000 + 500 = 1500
// bytes, yet progress still ends at 100 and currentFolder becomes the batch's folder.
TEST_F(TransmitRunTest, AnsweringNoForTheExistingSecondFileSendsTheOtherTwo) {
  OnComputer({{"A.MID", a}, {"B.MID", b}, {"C.MID", c}});
  card.AddFile("0:\\B.MID", old);
  scripted.QueueAnswer(kBoxNo);

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kCompleted);

  ASSERT_EQ(scripted.Messages().size(), 2u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageOverwrite);
  EXPECT_EQ(scripted.Messages()[0].argument, "B.MID");
  EXPECT_EQ(scripted.Messages()[1].number, kMessageTransmitted);
  ExpectSent("A.MID", a);
  ExpectSent("B.MID", old);
  ExpectSent("C.MID", c);
  EXPECT_EQ(engine.Progress().totalBytes.load(), a.size() + c.size());
  EXPECT_EQ(scripted.Positions().back(), 100);
  EXPECT_EQ(currentFolder, folder.Path().string());
}

// The lower-case a.mid counts as A.MID: with it replaced, the card ends with two files, not three.
// Yes to all answers for both files at once. The first DeleteFile comes right after a file's HsEnd
// and right before its Rename, so the old copy goes only once the new one is whole.
TEST_F(TransmitRunTest, AReplacedFileIsDeletedOnlyOnceItsNewContentHasArrived) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  card.AddFile("0:\\a.mid", old);
  card.AddFile("0:\\B.MID", old);
  scripted.QueueAnswer(kBoxYesToAll);

  Transmit();

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageTransmitted}));
  ExpectSent("A.MID", a);
  ExpectSent("B.MID", b);
  const auto names = card.RequestNames();
  const auto deleteAt = std::find(names.begin(), names.end(), "DeleteFile");
  ASSERT_NE(deleteAt, names.end());
  EXPECT_EQ(*(deleteAt - 1), "HsEnd");
  EXPECT_EQ(*(deleteAt + 1), "Rename");
  EXPECT_EQ(card.FileCount(), 2u);
}

// With every file answered No, the run asks the card nothing: no FreeSpace, no Transmit, and no
// closing message.
TEST_F(TransmitRunTest, AnsweringNoForEveryFileSendsNothingAndSaysNothingMore) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  card.AddFile("0:\\A.MID", old);
  card.AddFile("0:\\B.MID", old);
  scripted.QueueAnswer(kBoxNo);
  scripted.QueueAnswer(kBoxNo);

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kNothingToDo);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageOverwrite}));
  EXPECT_EQ(card.Count("FreeSpace"), 0u);
  EXPECT_EQ(card.Count("Transmit"), 0u);
}

// A card folder with a file's name refuses the whole batch, including A.MID, before any transmit.
TEST_F(TransmitRunTest, AFolderWithAFileNameStopsTheBatchBeforeAnythingIsSent) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  card.AddFolder("0:\\B.MID");

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kRefused);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageNameUsed}));
  EXPECT_EQ(card.Count("Transmit"), 0u);
  EXPECT_EQ(card.FileCount(), 0u);
}

// Zero-byte files need no DataBlock requests, yet each ends on the card as an empty file.
TEST_F(TransmitRunTest, EmptyFilesSendNoBlocks) {
  OnComputer({{"A.MID", {}}, {"B.MID", {}}});

  Transmit();

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageTransmitted}));
  EXPECT_EQ(card.Count("DataBlock"), 0u);
  ExpectSent("A.MID", {});
  ExpectSent("B.MID", {});
}

// 130 000 capacity with 100 000 taken leaves 30 000 free, short of 120 000. Counting the old
// copy's 100 000 as room it gives back makes 130 000, enough, so the send goes ahead after the
// no-room-for-both message.
TEST_F(TransmitRunTest, AReplacedFileGivesItsRoomBack) {
  const Bytes bigger = Content(120'000, 0x55);
  OnComputer({{"A.MID", bigger}});
  card.AddFile("0:\\A.MID", Content(100'000, 0x66));
  card.capacity = 130'000;  // 30 000 free

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kCompleted);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageNoRoomForBoth, kMessageTransmitted}));
  ExpectSent("A.MID", bigger);
}

// Together the files need 1000 + 120 000 bytes against 30 000 of capacity. Nothing is sent, and
// the message's argument is A.MID.
TEST_F(TransmitRunTest, ABatchLargerThanTheCardsRoomSendsNothing) {
  OnComputer({{"A.MID", a}, {"B.MID", Content(120'000, 0x55)}});
  card.capacity = 30'000;

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kRefused);

  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageCardFull);
  EXPECT_EQ(scripted.Messages()[0].argument, "A.MID");
  EXPECT_EQ(card.Count("Transmit"), 0u);
}

TEST_F(TransmitRunTest, AFileTooLargeForTheCardsSizeFieldIsRefusedBeforeItsOldCopyIsDeleted) {
  // 2^28 bytes, sparse: no disk blocks behind it.
  std::ofstream(Computer("BIG.MID")).close();
  // resize_file sets the length to 2^28 = 268 435 456 bytes without writing them.
  std::filesystem::resize_file(Computer("BIG.MID"), std::uintmax_t{1} << 28);
  paths.push_back(Computer("BIG.MID").string());
  card.AddFile("0:\\BIG.MID", old);
  // The room it would take back counts: the card says it has room enough.
  card.capacity = protocol::kLargestNumber28 + static_cast<std::uint32_t>(old.size());
  // Should it be sent anyway, the card refuses at once rather than take 256 MiB of blocks.
  card.SetFault("Transmit", Fault::kRefuse);
  scripted.QueueAnswer(kBoxYes);

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kRefused);

  ASSERT_EQ(scripted.Messages().size(), 2u);
  EXPECT_EQ(scripted.Messages()[1].number, kMessageCardFull);
  EXPECT_EQ(scripted.Messages()[1].argument, "BIG.MID");
  ExpectSent("BIG.MID", old);
  EXPECT_EQ(card.Count("DeleteFile"), 0u);
  EXPECT_EQ(card.Count("Transmit"), 0u);
}

TEST_F(TransmitRunTest, CancelDuringTheSecondFileDeletesItsPartOnTheCard) {
  OnComputer({{"A.MID", b}, {"B.MID", b}, {"C.MID", b}});
  card.HoldUntilCancelIn("0:\\B.MID", 5);
  scripted.CancelAtPosition(40);

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageTransmitCancelled}));
  ExpectSent("A.MID", b);
  EXPECT_EQ(card.Find("0:\\B.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\C.MID"), nullptr);
  EXPECT_EQ(card.Count("HsCancel"), 1u);
  const auto names = card.RequestNames();
  EXPECT_EQ(names.back(), "DeleteFile");
}

// Cancel while a stored file is read back for verify: the file is on the card whole and in its
// place, so nothing of it is deleted; the batch ends as cancelled.
TEST_F(TransmitRunTest, CancelWhileVerifyingKeepsTheStoredFile) {
  // The card's old B.MID is answered Yes, so the new one is stored under a temporary name and then
  // renamed.
  OnComputer({{"B.MID", b}, {"C.MID", c}});
  card.AddFile("0:\\B.MID", old);
  scripted.QueueAnswer(kBoxYes);
  // The new B.MID arrives under a temporary name: only its reading back holds still.
  card.HoldUntilCancelIn("0:\\B.MID", 5);
  scripted.CancelAtPosition(50);  // B.MID sent is 43 %; its reading back goes on from there
  ListCard();
  TransferContext context = Context();

  // The trailing true in the batch turns on the read-back whose cancel this test checks.
  const TransferReport report = TransmitRun(context, TransmitBatch{folder.Path().string(), paths, "0:", &model, true});

  EXPECT_EQ(report.outcome, TransferOutcome::kCancelled);
  EXPECT_TRUE(report.differing.empty());
  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageTransmitCancelled}));
  // B.MID ends under its own name with its new content. The one DeleteFile was the old copy, and
  // differing stays empty because the cancelled read-back found no difference.
  ExpectSent("B.MID", b);
  EXPECT_EQ(card.Find("0:\\C.MID"), nullptr);
  const auto names = card.RequestNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "DeleteFile"), 1);  // the old B.MID, before the rename
}

// With no answer delay, the cancel comes just after the card answers A.MID's HsEnd. A stays on the
// card, B is never begun, so Transmit is counted once, with no HsCancel and no DeleteFile.
TEST_F(TransmitRunTest, CancelBetweenTwoFilesKeepsTheFirstAndSendsNoCancelToTheCard) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  // Cancel comes just as the first file is complete: the card's answer is already there.
  card.answerDelay = 0;
  card.afterAnswer = [&](const std::string& request) {
    if (request == "HsEnd") engine.CancelTransfer();
  };

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageTransmitCancelled}));
  ExpectSent("A.MID", a);
  EXPECT_EQ(card.Find("0:\\B.MID"), nullptr);
  EXPECT_FALSE(engine.Progress().partiallyWritten);
  EXPECT_EQ(card.Count("Transmit"), 1u);
  EXPECT_EQ(card.Count("HsCancel"), 0u);
  EXPECT_EQ(card.Count("DeleteFile"), 0u);
}

// A thread start that throws std::system_error must end the batch as failed. It shows
// kMessageMemoryOverflow, leaves no progress window open or worker counted, and sends nothing.
TEST_F(TransmitRunTest, AWorkerThatCannotStartIsReportedAndLeavesNoWindow) {
  OnComputer({{"A.MID", a}});
  ListCard();
  TransferContext context = Context();
  context.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };

  const TransferReport report = TransmitRun(context, TransmitBatch{folder.Path().string(), paths, "0:", &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  EXPECT_EQ(Messages(), (std::vector<int>{kMessageMemoryOverflow}));
  EXPECT_FALSE(scripted.ProgressOpen());
  EXPECT_EQ(engine.Progress().workerRunning.load(), 0u);
  EXPECT_EQ(card.Count("Transmit"), 0u);
}

// GONE.MID is never written. A.MID is sent first; then opening GONE.MID fails and two messages
// follow.
TEST_F(TransmitRunTest, AComputerFileThatCannotBeOpenedEndsTheBatch) {
  OnComputer({{"A.MID", a}});
  paths.push_back(Computer("GONE.MID").string());

  EXPECT_EQ(Transmit().outcome, TransferOutcome::kFailed);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageCannotOpen, kMessageTransmitFailed}));
  ExpectSent("A.MID", a);
}

// 1000 + 3000 fits 4000 exactly at the start. After A's HsEnd the capacity drops to 3500, which
// with A's 1000 bytes stored is too little for B's 3000, so B is named and never sent.
TEST_F(TransmitRunTest, ACardFullBeforeTheNextFileNamesItAndCountsTheFilesSentOnce) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  card.capacity = 4000;  // the batch fits when it starts
  // The card stores in whole clusters: the first file takes more room than its bytes.
  card.afterAnswer = [&](const std::string& request) {
    if (request == "HsEnd") card.capacity = 3500;
  };

  const TransferReport report = Transmit();

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageCardFull);
  EXPECT_EQ(scripted.Messages()[0].argument, "B.MID");
  ExpectSent("A.MID", a);
  EXPECT_EQ(card.Count("Transmit"), 1u);
  // 1000 of the batch's 4000 bytes moved.
  EXPECT_EQ(scripted.Positions().back(), 25);
}

// --- The card refuses or falls silent ---

struct CardFailure {
  // The case name gtest shows, the fault arranged on the card, the messages expected, the report's
  // failure code, and whether A.MID reached the card first.
  const char* name;
  std::function<void(testing::CardInstrument&)> arrange;
  std::vector<int> messages;
  TxResult failure;
  bool firstSent;

  // Prints only the name, so gtest does not dump the struct's bytes, std::function included.
  friend void PrintTo(const CardFailure& failure, std::ostream* out) { *out << failure.name; }
};

class TransmitCardFailureTest : public TransmitRunTest, public ::testing::WithParamInterface<CardFailure> {};

// B.MID is the file that fails in every case but the first, where the room check fails before
// anything is sent.
TEST_P(TransmitCardFailureTest, EndsWithTransmissionFailed) {
  OnComputer({{"A.MID", a}, {"B.MID", b}});
  GetParam().arrange(card);

  const TransferReport report = Transmit();

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  EXPECT_EQ(report.failure, GetParam().failure);
  EXPECT_EQ(Messages(), GetParam().messages);
  if (GetParam().firstSent) {
    ExpectSent("A.MID", a);
  } else {
    EXPECT_EQ(card.Count("Transmit"), 0u);
  }
}

// An unanswered room check before the batch shows two messages and times out. A refusal or silence
// later, at the room check or at B's transmit, shows one message, after A.MID has been sent.
INSTANTIATE_TEST_SUITE_P(
    Card, TransmitCardFailureTest,
    ::testing::Values(
        CardFailure{"RoomUnansweredBeforeTheBatch", [](auto& card) { card.SetFault("FreeSpace", Fault::kSilent); },
                    {kMessageTransmitFailed, kMessageCardFull}, TxTimeout, false},
        CardFailure{"RoomRefusedBeforeTheSecondFile",
                    [](auto& card) { card.SetFault("FreeSpace", Fault::kRefuse, 2); },
                    {kMessageTransmitFailed}, TxRefused, true},
        CardFailure{"SecondFileRefused", [](auto& card) { card.SetFault("Transmit", Fault::kRefuse, 1); },
                    {kMessageTransmitFailed}, TxRefused, true},
        CardFailure{"SecondFileUnanswered", [](auto& card) { card.SetFault("Transmit", Fault::kSilent, 1); },
                    {kMessageTransmitFailed}, TxTimeout, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel
