// The look-ups a batch makes on the computer before its worker starts, over a destination on a
// share that has stopped answering: the run answers all the same, refusing what it cannot look
// up and moving nothing it was not sure of. The share's calls block until the test ends; their
// deadlines pass on a fake clock, so nothing waits for real time.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FakeDeadlineClock.h"
#include "tests/support/RunFixture.h"
#include "transfer/ReceiveRun.h"
#include "transfer/TransmitRun.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using testing::Content;
using testing::FolderNames;
using testing::WriteComputerFile;

using HungShare = testing::SilentShare;

class HungComputerTest : public testing::RunFixture {
 protected:
  ~HungComputerTest() override { share->release.set_value(); }

  TransferContext HungContext() {
    TransferContext context = Context();
    context.computer.clock = &deadlines;
    return context;
  }

  TransferReport Receive(TransferContext& context, const std::vector<std::string>& names) {
    for (const std::string& name : names) card.AddFile("0:\\" + name, a);
    ListCard();
    std::vector<NameTreeNode*> selected;
    for (const std::string& name : names) selected.push_back(CardNode("0:\\" + name));
    return ReceiveRun(context, ReceiveBatch{folder.Path().string(), &model, selected});
  }

  testing::FakeDeadlineClock deadlines;
  std::shared_ptr<HungShare> share = std::make_shared<HungShare>();
  const Bytes a = Content(1000, 0x11);
};

TEST_F(HungComputerTest, ADestinationThatDoesNotAnswerIsNotFoundAndTheCardIsNotAsked) {
  TransferContext context = HungContext();
  context.computer.isFolder = [share = share](const std::string&) {
    share->Hang();
    return true;
  };

  const TransferReport report = Receive(context, {"A.MID"});

  EXPECT_EQ(report.outcome, TransferOutcome::kRefused);
  ASSERT_EQ(scripted.Messages().size(), 1u);
  EXPECT_EQ(scripted.Messages()[0].number, kMessageCannotFind);
  EXPECT_EQ(scripted.Messages()[0].argument, folder.Path().string());
  EXPECT_EQ(card.Count("FileSize"), 0u);
  EXPECT_FALSE(scripted.ProgressOpen());
}

TEST_F(HungComputerTest, ANameThatCannotBeLookedUpCountsAsTakenAndNothingMoves) {
  TransferContext context = HungContext();
  context.computer.entry = [share = share](const std::string& path) {
    if (path.ends_with("/B.MID")) share->Hang();
    return ComputerEntry::kNone;
  };

  EXPECT_EQ(Receive(context, {"A.MID", "B.MID"}).outcome, TransferOutcome::kRefused);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageNameUsed}));
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
  EXPECT_EQ(card.Count("FileSize"), 0u);
}

// Several paths asked together: one that hangs keeps no other from answering, all wait for one
// deadline, and thousands of names need only a few threads.
TEST_F(HungComputerTest, PathsAskedTogetherAnswerEachOnItsOwn) {
  ComputerLookUps computer;
  computer.clock = &deadlines;
  computer.kind = [share = share](const std::string& path) {
    if (path.starts_with("/net/")) share->Hang();
    return path.ends_with("/") ? ComputerKind::kFolder : ComputerKind::kFile;
  };
  EXPECT_EQ(computer.Kinds({"/home/A.MID", "/net/B.MID", "/home/songs/", "/net/C.MID"}),
            (std::vector<std::optional<ComputerKind>>{ComputerKind::kFile, std::nullopt, ComputerKind::kFolder,
                                                      std::nullopt}));
  EXPECT_TRUE(computer.Kinds({}).empty());

  struct Threads {
    std::mutex mutex;
    std::set<std::thread::id> seen;
  };
  auto threads = std::make_shared<Threads>();
  computer.entry = [threads](const std::string& path) {
    const std::lock_guard lock(threads->mutex);
    threads->seen.insert(std::this_thread::get_id());
    return path.ends_with("1") ? ComputerEntry::kFile : ComputerEntry::kNone;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 3000; ++i) many.push_back("/home/" + std::to_string(i));
  const std::vector<std::optional<ComputerEntry>> entries = computer.Entries(many);
  ASSERT_EQ(entries.size(), many.size());
  for (std::size_t i = 0; i < many.size(); ++i) {
    ASSERT_EQ(entries[i], many[i].ends_with("1") ? ComputerEntry::kFile : ComputerEntry::kNone) << many[i];
  }
  EXPECT_LE(threads->seen.size(), 64u);
}

TEST_F(HungComputerTest, RoomThatCannotBeToldDoesNotStopTheBatch) {
  TransferContext context = HungContext();
  // The look-up before the batch hangs; the worker's own, later, answers.
  auto calls = std::make_shared<std::atomic<int>>(0);
  context.computerFreeSpace = [share = share, calls](const std::string&) -> std::optional<std::uint64_t> {
    if (calls->fetch_add(1) == 0) share->Hang();
    return std::uint64_t{1} << 40;
  };

  EXPECT_EQ(Receive(context, {"A.MID"}).outcome, TransferOutcome::kCompleted);

  EXPECT_EQ(Messages(), (std::vector<int>{kMessageReceived}));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"A.MID"}));
}

TEST_F(HungComputerTest, AFileWhoseSizeDoesNotComeIsStillSentByTheWorker) {
  WriteComputerFile(Computer("A.MID"), a);
  WriteComputerFile(Computer("B.MID"), a);
  ListCard();
  TransferContext context = HungContext();
  context.computer.fileSize = [share = share](const std::string& path) -> std::optional<std::uint64_t> {
    if (path.ends_with("/B.MID")) share->Hang();
    return 1000;
  };

  const TransferReport report = TransmitRun(
      context, TransmitBatch{folder.Path().string(), {Computer("A.MID").string(), Computer("B.MID").string()}, "0:",
                             &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
  EXPECT_EQ(report.filesMoved, 2u);
  ASSERT_NE(card.Find("0:\\B.MID"), nullptr);
  EXPECT_EQ(card.Find("0:\\B.MID")->bytes, a);
}

TEST_F(HungComputerTest, TheSizesOfTheFilesToSendAreAskedTogether) {
  // Each size answers only once the other has been asked: asked one after another, the first
  // would wait in vain (and give up after a while, so the test fails instead of hanging).
  WriteComputerFile(Computer("A.MID"), a);
  WriteComputerFile(Computer("B.MID"), a);
  ListCard();
  TransferContext context = HungContext();
  struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    int asked = 0;
    bool missed = false;
  };
  auto meeting = std::make_shared<Meeting>();
  context.computer.fileSize = [meeting](const std::string&) -> std::optional<std::uint64_t> {
    std::unique_lock lock(meeting->mutex);
    ++meeting->asked;
    meeting->changed.notify_all();
    if (!meeting->changed.wait_for(lock, std::chrono::seconds(20), [&] { return meeting->asked == 2; })) {
      meeting->missed = true;
    }
    return 1000;
  };

  const TransferReport report = TransmitRun(
      context, TransmitBatch{folder.Path().string(), {Computer("A.MID").string(), Computer("B.MID").string()}, "0:",
                             &model});

  EXPECT_EQ(report.outcome, TransferOutcome::kCompleted);
  const std::lock_guard lock(meeting->mutex);
  EXPECT_FALSE(meeting->missed);
}

}  // namespace
}  // namespace vantrel
