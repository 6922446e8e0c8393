// The receive run against an in-memory card on the fake clock, with the scripted user interface.

#include "transfer/ReceiveRun.h"

#include "shell/StringNumbers.h"
#include "tests/support/CaseName.h"
#include "tests/support/RunFixture.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::Content;
using testing::FolderNames;
using testing::ReadComputerFile;
using testing::WriteComputerFile;
using Fault = testing::CardInstrument::Fault;

class ReceiveRunTest : public testing::RunFixture {
 protected:
  // Puts the files on the card, lists the card, and selects them in this order.
  void OnCard(const std::vector<std::pair<std::string, Bytes>>& files) {
    // Each file is added under the card's root before listing, so CardNode finds a node for it.
    // The selection follows the order given.
    for (const auto& [name, bytes] : files) card.AddFile("0:\\" + name, bytes);
    ListCard();
    for (const auto& [name, bytes] : files) selected.push_back(CardNode("0:\\" + name));
  }

  // Each call builds a new context, so a test can run Receive twice in a row.
  TransferReport Receive() {
    TransferContext context = Context();
    return ReceiveRun(context, ReceiveBatch{folder.Path().string(), &model, selected});
  }

  void ExpectReceived(const std::string& name) {
    EXPECT_EQ(ReadComputerFile(Computer(name)), card.Find("0:\\" + name)->bytes) << name;
  }

  // Other tests may append further nodes after OnCard.
  std::vector<NameTreeNode*> selected;
  const Bytes a = Content(1000, 0x11);
  const Bytes b = Content(3000, 0x22);
  const Bytes c = Content(500, 0x33);
  // Each buffer has its own size and fill value, so a file received under the wrong name shows.
  // old stands for what was on the computer before the run.
  const Bytes old = Content(77, 0x44);
};

TEST_F(ReceiveRunTest, AnsweringNoForTheExistingSecondFileReceivesTheOtherTwo) {
  OnCard({{"A.MID", a}, {"B.MID", b}, {"C.MID", c}});
  WriteComputerFile(Computer("B.MID"), old);
  // This single No answers the one question, the one about B.MID.
  scripted.QueueAnswer(kBoxNo);

  EXPECT_EQ(Receive().outcome, TransferOutcome::kCompleted);

  ASSERT_EQ(scripted.Messages().size(), 2u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageOverwrite);
  EXPECT_EQ(scripted.Messages()[0].argument, "B.MID");
  EXPECT_EQ(scripted.Messages()[1].number, kMessageReceived);
  ExpectReceived("A.MID");
  ExpectReceived("C.MID");
  EXPECT_EQ(ReadComputerFile(Computer("B.MID")), old);
  // The card's size is asked only for A and C, so a declined file never reaches the card.
  EXPECT_EQ(card.Count("FileSize"), 2u);
  // The progress total counts only the files that move: 1000 + 500 = 1500 bytes.
  EXPECT_EQ(engine.Progress().totalBytes.load(), a.size() + c.size());
  const std::vector<int> positions = scripted.Positions();
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  // Drawn positions never go back, and the last one is 100.
  EXPECT_EQ(positions.back(), 100);
  // After the run, the current folder is the destination.
  EXPECT_EQ(currentFolder, folder.Path().string());
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID", "B.MID", "C.MID"}));
}

TEST_F(ReceiveRunTest, YesToAllReplacesEveryLaterFileWithoutAsking) {
  OnCard({{"A.MID", a}, {"B.MID", b}, {"C.MID", c}});
  for (const char* name : {"A.MID", "B.MID", "C.MID"}) WriteComputerFile(Computer(name), old);
  // The first question's Yes to All covers B and C too, so only one Overwrite message appears.
  scripted.QueueAnswer(kBoxYesToAll);

  EXPECT_EQ(Receive().filesMoved, 3u);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageReceived}));
  for (const char* name : {"A.MID", "B.MID", "C.MID"}) ExpectReceived(name);
}

TEST_F(ReceiveRunTest, AnsweringNoForEveryFileDoesNothingAndSaysNothingMore) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  for (const char* name : {"A.MID", "B.MID"}) WriteComputerFile(Computer(name), old);
  // The count is taken after the listing, so the later check sees only requests made during the
  // run.
  const std::size_t listingRequests = card.RequestNames().size();
  scripted.QueueAnswer(kBoxNo);
  scripted.QueueAnswer(kBoxNo);

  // Declining every file gives kNothingToDo, with no Received message and no progress window.
  EXPECT_EQ(Receive().outcome, TransferOutcome::kNothingToDo);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite, kMessageOverwrite}));
  EXPECT_EQ(card.RequestNames().size(), listingRequests);
  EXPECT_FALSE(scripted.ProgressOpen());
  EXPECT_EQ(ReadComputerFile(Computer("A.MID")), old);
}

TEST_F(ReceiveRunTest, CancelInTheQuestionReceivesNothing) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  WriteComputerFile(Computer("B.MID"), old);
  // Cancel at B's question also keeps A from moving. The questions come before any transfer.
  scripted.QueueAnswer(kBoxCancel);

  EXPECT_EQ(Receive().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageOverwrite}));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"B.MID"}));
}

TEST_F(ReceiveRunTest, AFolderWithAFileNameStopsTheBatchBeforeAnythingMoves) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  // A folder under the file's name cannot be replaced. The run refuses with NameUsed and sends no
  // request to the card.
  std::filesystem::create_directory(Computer("B.MID"));
  const std::size_t listingRequests = card.RequestNames().size();

  EXPECT_EQ(Receive().outcome, TransferOutcome::kRefused);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageNameUsed}));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"B.MID"}));
  EXPECT_EQ(card.RequestNames().size(), listingRequests);
}

// The folder as the system's own dialogs give it: named in Japanese, with the system's
// separators.
TEST_F(ReceiveRunTest, FilesLandInAFolderNamedInJapanese) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  // The name is built from a u8 literal. make_preferred gives the path with the system's own
  // separators, as a dialog would.
  const std::filesystem::path japanese = folder.Path() / std::filesystem::path(u8"\u53d7\u4fe1\u3057\u305f\u66f2");
  ASSERT_TRUE(std::filesystem::create_directory(japanese));
  const std::string given = std::filesystem::absolute(japanese).make_preferred().string();

  TransferContext context = Context();
  EXPECT_EQ(ReceiveRun(context, ReceiveBatch{given, &model, selected}).outcome, TransferOutcome::kCompleted);

  EXPECT_EQ(ReadComputerFile(japanese / "A.MID"), a);
  EXPECT_EQ(ReadComputerFile(japanese / "B.MID"), b);
  EXPECT_EQ(FolderNames(japanese), (std::vector<std::string>{"A.MID", "B.MID"}));
}

TEST_F(ReceiveRunTest, AReadOnlyFileThatIsReplacedEndsUpWritableWithItsOtherBits) {
  OnCard({{"A.MID", a}});
  WriteComputerFile(Computer("A.MID"), old);
  // The existing file is read-only; replacing it must still work and leave it writable.
  std::filesystem::permissions(Computer("A.MID"), std::filesystem::perms(0444));

  Receive();

  ExpectReceived("A.MID");
  // The bits as the system shows them for a file set to 0644 (one that knows no group or other
  // bits shows its own).
  testing::TemporaryFolder elsewhere;
  WriteComputerFile(elsewhere / "B.MID", old);
  std::filesystem::permissions(elsewhere / "B.MID", std::filesystem::perms(0644));
  EXPECT_EQ(std::filesystem::status(Computer("A.MID")).permissions(),
            std::filesystem::status(elsewhere / "B.MID").permissions());
}

TEST_F(ReceiveRunTest, EmptyFilesShowAFullBarAndComplete) {
  OnCard({{"A.MID", {}}, {"B.MID", {}}});

  Receive();

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageReceived}));
  const std::vector<int> positions = scripted.Positions();
  ASSERT_GE(positions.size(), 2u);
  // The window opens at 0; every position drawn after that is 100.
  EXPECT_TRUE(std::all_of(positions.begin() + 1, positions.end(), [](int p) { return p == 100; }));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID", "B.MID"}));
  // Empty files complete without any HsReady request to the card.
  EXPECT_EQ(card.Count("HsReady"), 0u);
}

TEST_F(ReceiveRunTest, ExactlyTheBatchsSizeFreeIsEnoughAndOneByteLessIsNot) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  // 1000 + 3000 - 1 = 3999 bytes free is refused with DiskFull, naming the first file. HsAbort is
  // sent once, and no size is asked.
  freeSpace = a.size() + b.size() - 1;
  EXPECT_EQ(Receive().outcome, TransferOutcome::kRefused);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageDiskFull);
  EXPECT_EQ(scripted.Messages()[0].argument, "A.MID");
  EXPECT_EQ(card.Count("HsAbort"), 1u);
  EXPECT_EQ(card.Count("FileSize"), 0u);
  EXPECT_TRUE(FolderNames(folder.Path()).empty());

  // 4000 bytes, exactly the batch's size, is enough.
  freeSpace = a.size() + b.size();
  EXPECT_EQ(Receive().outcome, TransferOutcome::kCompleted);
  ExpectReceived("A.MID");
  ExpectReceived("B.MID");
}

TEST_F(ReceiveRunTest, ADiskThatFillsDuringTheBatchStopsBeforeTheFileThatNoLongerFits) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  TransferContext context = Context();
  int asked = 0;
  // Room for the batch when it starts and for the first file; then something else fills the disk.
  context.computerFreeSpace = [&](const std::string&) -> std::optional<std::uint64_t> {
    // The first two calls, the batch check and A.MID's, see 4000 bytes. The third sees 2999, one
    // byte short of B.MID's 3000.
    return ++asked <= 2 ? a.size() + b.size() : b.size() - 1;
  };

  // kFailed rather than kRefused, because A.MID had already been written.
  EXPECT_EQ(ReceiveRun(context, ReceiveBatch{folder.Path().string(), &model, selected}).outcome,
            TransferOutcome::kFailed);

  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageDiskFull);
  EXPECT_EQ(scripted.Messages()[0].argument, "B.MID");
  ExpectReceived("A.MID");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID"}));
  EXPECT_EQ(card.Count("FileSize"), 1u);
  EXPECT_EQ(card.Count("HsAbort"), 1u);
}

TEST_F(ReceiveRunTest, CancelBetweenTwoFilesKeepsTheFirstAndSendsNoCancelToTheCard) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  card.afterAnswer = [&](const std::string& request) {
    // Cancel arrives right after A.MID's HsComplete is answered, while no file is in flight. That
    // is why neither HsCancel nor HsAbort is sent.
    if (request == "HsComplete") engine.CancelTransfer();
  };

  EXPECT_EQ(Receive().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageReceiveCancelled}));
  ExpectReceived("A.MID");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID"}));
  EXPECT_EQ(card.Count("FileSize"), 1u);
  EXPECT_EQ(card.Count("HsCancel"), 0u);
  EXPECT_EQ(card.Count("HsAbort"), 0u);
}

TEST_F(ReceiveRunTest, AWorkerThatCannotStartIsReportedAndLeavesNoWindow) {
  OnCard({{"A.MID", a}});
  TransferContext context = Context();
  // A worker that cannot start is reported as a memory overflow. The progress window is left
  // closed and no worker is counted as running.
  context.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };

  const TransferReport report = ReceiveRun(context, ReceiveBatch{folder.Path().string(), &model, selected});

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  EXPECT_EQ(Messages(), (std::vector<int>{kMessageMemoryOverflow}));
  EXPECT_FALSE(scripted.ProgressOpen());
  EXPECT_EQ(engine.Progress().workerRunning.load(), 0u);
  EXPECT_EQ(card.Count("FileSize"), 0u);
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(ReceiveRunTest, CancelDuringTheSecondFileKeepsTheFirstAndWritesNothingOfTheSecond) {
  OnCard({{"A.MID", b}, {"B.MID", b}, {"C.MID", b}});
  // A third of the batch is the first file: 40 is only reached inside the second, where the
  // card holds still at its sixth block until the Cancel has arrived.
  card.HoldUntilCancelIn("0:\\B.MID", 5);
  scripted.CancelAtPosition(40);

  EXPECT_EQ(Receive().outcome, TransferOutcome::kCancelled);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageReceiveCancelled}));
  ExpectReceived("A.MID");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID"}));
  // A cancel during a file sends one HsCancel. FileSize was asked for A and B only, and the engine
  // ends idle.
  EXPECT_EQ(card.Count("HsCancel"), 1u);
  EXPECT_EQ(card.Count("FileSize"), 2u);
  EXPECT_EQ(engine.Type(), TxIdle);
}

// --- The card refuses or falls silent during the second file ---

struct CardFailure {
  const char* name;
  // Sets up the card fault before the run; failure is the TxResult the report must carry.
  std::function<void(testing::CardInstrument&)> arrange;
  TxResult failure;

  // Gives gtest the case's name when it prints a failing parameter.
  friend void PrintTo(const CardFailure& failure, std::ostream* out) { *out << failure.name; }
};

class ReceiveCardFailureTest : public ReceiveRunTest, public ::testing::WithParamInterface<CardFailure> {};

TEST_P(ReceiveCardFailureTest, EndsWithReceptionFailedAndKeepsTheFilesBefore) {
  OnCard({{"A.MID", a}, {"B.MID", b}, {"C.MID", c}});
  GetParam().arrange(card);

  const TransferReport report = Receive();

  EXPECT_EQ(report.outcome, TransferOutcome::kFailed);
  EXPECT_EQ(report.failure, GetParam().failure);
  EXPECT_EQ(Messages(), (std::vector<int>{kMessageReceiveFailed}));
  ExpectReceived("A.MID");
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID"}));
  // At least one HsAbort; the test does not fix how many.
  EXPECT_GE(card.Count("HsAbort"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    SecondFile, ReceiveCardFailureTest,
    ::testing::Values(
        CardFailure{"SizeRefused", [](auto& card) { card.SetFault("FileSize", Fault::kRefuse, 1); }, TxRefused},
        CardFailure{"SizeUnanswered", [](auto& card) { card.SetFault("FileSize", Fault::kSilent, 1); }, TxTimeout},
        CardFailure{"BlocksStop", [](auto& card) { card.FallSilentIn("0:\\B.MID", 3); }, TxTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Names from the card never reach outside the destination ---

class ReceiveUnsafeNameTest : public ReceiveRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReceiveUnsafeNameTest, IsReportedAsAFileThatCannotBeCreated) {
  OnCard({{"A.MID", a}});
  const std::string name = GetParam();
  // The entry goes into the model only and is selected after A.MID, so A is received before the
  // unsafe name comes up.
  selected.push_back(model.AddCardEntry(name, nullptr, 0, 10));
  const std::filesystem::path destination = Computer("in");
  std::filesystem::create_directory(destination);
  TransferContext context = Context();

  EXPECT_EQ(ReceiveRun(context, ReceiveBatch{destination.string(), &model, selected}).outcome,
            TransferOutcome::kFailed);

  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kStringCannotCreate);
  EXPECT_EQ(scripted.Messages()[0].argument, name);
  EXPECT_EQ(FolderNames(destination), (std::vector<std::string>{"A.MID"}));
  // Nothing appears beside in, so the name did not reach outside the destination.
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"in"}));
  // Only A.MID's size was asked; the unsafe name never reached the card.
  EXPECT_EQ(card.Count("FileSize"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, ReceiveUnsafeNameTest,
                         ::testing::Values("..", ".", "..\\X.MID", "../X.MID", "C:X.MID", "/X.MID"),
                         [](const auto& info) { return testing::CaseName(info.index, info.param); });

// The missing gone folder makes the first file fail at creation. The failure is reported naming
// A.MID.
TEST_F(ReceiveRunTest, ADestinationThatCannotBeWrittenEndsTheBatchWithAReport) {
  OnCard({{"A.MID", a}, {"B.MID", b}});
  TransferContext context = Context();
  const ReceiveBatch batch{(folder.Path() / "gone").string(), &model, selected};

  EXPECT_EQ(ReceiveRun(context, batch).outcome, TransferOutcome::kFailed);

  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kStringCannotCreate);
  EXPECT_EQ(scripted.Messages()[0].argument, "A.MID");
  EXPECT_EQ(MessageText(kStringCannotCreate, "A.MID"), "Failed to create \"A.MID\".");
  // A.MID's size was asked before its file could not be created, and no other file's size was
  // asked.
  EXPECT_EQ(card.Count("FileSize"), 1u);
}

}  // namespace
}  // namespace vantrel
