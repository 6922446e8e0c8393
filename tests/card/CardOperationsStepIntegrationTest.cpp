// The card operations as card steps on a worker (given a wait window), against the stand-in's
// session in process with its fault rules, on a fake clock that stalls where the card is silent:
// what a Cancel leaves of a listing and of a change, and an operation asked for from an event
// handled while a step runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

class CardOperationsStepIntegrationTest : public ::testing::Test {
 protected:
  // Connects with `faults`; from then on a silent card keeps the step waiting until Cancel,
  // which the wait window, shown at once, gets once the step is stuck on the silent card.
  void Connect(const std::vector<std::string>& faults) {
    card.MakeFile("A.MID");
    card.MakeFile("B.MID");
    card.MakeFile("C.MID");
    ASSERT_EQ(card.Connect(faults), "");
    card.clock.SetStalled(true);
    StepTiming timing;
    timing.tick = 1ms;
    timing.windowDelay = 0ms;
    operations = std::make_unique<CardOperations>(tree, card.Engine(), scripted, &face.wait, timing);
    scripted.OnWaitTick([this] { CancelOnceStuck(); });
  }
  void CancelOnceStuck() {
    if (card.clock.StalledWaits() > stalls_) {
      stalls_ = card.clock.StalledWaits();
      scripted.CancelWaitAtQuery(1);
    }
  }
  std::vector<std::string> Names(NameTreeNode* folder) const {
    std::vector<std::string> names;
    for (NameTreeNode* n = tree.FirstChild(folder); n != nullptr; n = tree.NextSibling(n)) {
      names.emplace_back(tree.Name(n));
    }
    return names;
  }

  testing::StandInCard card;
  CCardFolderTree tree;
  ScriptedUserInterface scripted;
  UserInterface face = scripted.Interface();
  std::unique_ptr<CardOperations> operations;
  int stalls_ = 0;
};

TEST_F(CardOperationsStepIntegrationTest, ACancelledListingKeepsWhatArrivedAndIsCutShort) {
  Connect({"silence:on=ListNextRequest,n=2"});
  std::uint32_t received = 0;
  const ListingResult listing = operations->ListFolder(nullptr, &received);
  EXPECT_TRUE(listing.Cancelled());
  EXPECT_FALSE(listing.Complete());
  EXPECT_EQ(ListingMessage(listing), kMessageListingIncomplete);
  EXPECT_EQ(received, 2u);
  EXPECT_EQ(Names(tree.CardRoot()), (std::vector<std::string>{"A.MID", "B.MID"}));
  EXPECT_FALSE(card.Engine().StepCancelled());
}

TEST_F(CardOperationsStepIntegrationTest, ACancelledChangeIsUncertainButNotReported) {
  Connect({"silence:on=RenameRequest"});
  ASSERT_TRUE(operations->ListFolder(nullptr).Complete());
  NameTreeNode* a = operations->FindNodeByPath("0:\\A.MID");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(operations->RenameEntry(a, "D.MID"));
  EXPECT_EQ(operations->LastResult(), TxCancelled);
  // The window lists the folder again, as after a card that did not answer, and says nothing.
  EXPECT_TRUE(CardDidNotAnswer(operations->LastResult()));
  EXPECT_EQ(FailureMessage(operations->LastResult(), kMessageCardFull), 0);
  EXPECT_EQ(tree.Name(a), "A.MID");
  EXPECT_EQ(scripted.BusyDepth(), 0);

  // The next step is not cancelled. Time runs again: it first waits out the cancelled rename's
  // late answer.
  card.clock.SetStalled(false);
  EXPECT_TRUE(operations->DeleteEntry(a));
  EXPECT_EQ(operations->LastResult(), TxOk);
  EXPECT_FALSE(std::filesystem::exists(card.HostPath("A.MID")));
}

// One thing the user asked for may take several steps: after its Cancel the card is asked
// nothing more for it (a second silent step would need a second Cancel), until it is over.
TEST_F(CardOperationsStepIntegrationTest, OneCancelEndsEveryStepOfTheUsersRequest) {
  Connect({"silence:on=ListFirstRequest,n=all"});
  {
    CardOperations::UserRequest opening(*operations);
    EXPECT_TRUE(operations->ListFolder(nullptr).Cancelled());
    EXPECT_EQ(operations->OpenPath("0:"), nullptr);
    NameTreeNode* folder = operations->CreateFolder(tree.CardRoot(), "NEW");
    EXPECT_EQ(folder, nullptr);
    EXPECT_EQ(operations->LastResult(), TxCancelled);
  }
  EXPECT_EQ(scripted.MessageNumbers().size(), 0u);
  const std::vector<std::string> events = scripted.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "wait cancel"), 1);
  EXPECT_FALSE(std::filesystem::exists(card.HostPath("NEW")));

  // The request is over: the next one asks the card again.
  card.clock.SetStalled(false);
  EXPECT_NE(operations->CreateFolder(tree.CardRoot(), "NEW"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(card.HostPath("NEW")));
}

TEST_F(CardOperationsStepIntegrationTest, AnOperationAskedForWhileAStepRunsTouchesNeitherCardNorModel) {
  Connect({"silence:on=ListFirstRequest,n=2"});
  ASSERT_TRUE(operations->ListFolder(nullptr).Complete());
  NameTreeNode* b = operations->FindNodeByPath("0:\\B.MID");
  ASSERT_NE(b, nullptr);
  // Forget the listing so that the card is asked again, and stays silent.
  tree.SetValue(tree.CardRoot(), kCardRootUnlisted);

  std::vector<std::string> nested;
  scripted.OnWaitTick([&] {
    CancelOnceStuck();
    if (!nested.empty()) return;
    nested.push_back(operations->StepRunning() ? "running" : "idle");
    nested.push_back(operations->DeleteEntry(b) ? "deleted" : "refused");
    nested.push_back(operations->LastResult() == TxCancelled ? "cancelled" : "other");
    nested.push_back(operations->ListFolder(nullptr).Cancelled() ? "listing cancelled" : "listed");
    nested.push_back(operations->OpenPath("0:") == nullptr ? "no path" : "path");
  });
  const ListingResult listing = operations->ListFolder(nullptr);
  EXPECT_EQ(nested, (std::vector<std::string>{"running", "refused", "cancelled", "listing cancelled", "no path"}));
  EXPECT_TRUE(listing.Cancelled());
  EXPECT_TRUE(std::filesystem::exists(card.HostPath("B.MID")));
  EXPECT_EQ(operations->FindNodeByPath("0:\\B.MID"), b);
  EXPECT_FALSE(operations->StepRunning());
}

}  // namespace
}  // namespace vantrel
