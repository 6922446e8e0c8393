// The card operations against a card scripted in the test, on the fake clock.

#include <gtest/gtest.h>

#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/CaseName.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel {
namespace {

using testing::ScriptedInstrument;
using protocol::Bytes;
using protocol::MessageKind;
using Request = ScriptedInstrument::Request;

// One entry as the card lists it; attribute and size go into the list reply unchanged.
struct CardEntry {
  std::string name;
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
};

// A card as the instrument lists it: folder path -> entries in the card's own order. A folder
// that is not in the map is refused. Changes are answered by `changes` (Ack or Nak).
class ScriptedCard {
 public:
  // Every request the engine sends is answered by Answer; a test that later calls
  // instrument.OnRequest itself replaces this card's answers.
  explicit ScriptedCard(ScriptedInstrument& instrument) : instrument_(instrument) {
    instrument_.OnRequest([this](const Request& r) { Answer(r); });
  }

  std::map<std::string, std::vector<CardEntry>> folders;
  bool acceptChanges = true;
  bool endListingWithAck = false;
  // Each change request's paths with the request name put first, for example {"Rename", old path,
  // new path}.
  std::vector<std::vector<std::string>> changePaths;  // paths of each change request
  // Added to the delay of every answer.
  std::uint32_t slowness = 0;
  // The request of this number (counted from 1 over the whole test) is answered only `lateBy`
  // after it, with what it would have been answered with.
  std::size_t lateRequest = 0;
  std::uint32_t lateBy = 0;

 private:
  // A ListFirst names a pattern ending in "\*"; cutting those two characters gives the folder,
  // whose entries then go out one per request from index 0. A folder missing from the map leaves
  // listing_ at end, so the very first reply is already the listing's end.
  void Answer(const Request& r) {
    if (r.name == "ListFirst") {
      auto paths = protocol::RequestPaths(MessageKind::ListFirstRequest, r.bytes);
      std::string pattern = paths ? paths->front() : "";
      EXPECT_TRUE(pattern.ends_with("\\*")) << pattern;
      listing_ = folders.find(pattern.substr(0, pattern.size() - 2));
      next_ = 0;
      SendEntry(true);
    } else if (r.name == "ListNext") {
      SendEntry(false);
    } else if (r.name == "Rename" || r.name == "CreateFolder" || r.name == "DeleteFile" ||
               r.name == "DeleteFolder") {
      MessageKind kind = r.name == "Rename"         ? MessageKind::RenameRequest
                         : r.name == "CreateFolder" ? MessageKind::CreateFolderRequest
                         : r.name == "DeleteFile"   ? MessageKind::DeleteFileRequest
                                                    : MessageKind::DeleteFolderRequest;
      // A request whose paths cannot be read is still recorded with an empty path list, so each
      // change request adds one entry to changePaths.
      changePaths.push_back(protocol::RequestPaths(kind, r.bytes).value_or(std::vector<std::string>{}));
      changePaths.back().insert(changePaths.back().begin(), r.name);
      // Every change gets the same answer, acceptance or refusal, after a usual delay of 2.
      instrument_.Reply(acceptChanges ? protocol::BuildCommandAck(0) : protocol::BuildCommandNak(0), Delay(2));
    }
  }
  // Past the last entry, or with no folder found, the listing ends with a Nak, or with an Ack when
  // endListingWithAck is set; otherwise the next entry goes out, marked first only when answering
  // ListFirst.
  void SendEntry(bool first) {
    if (listing_ == folders.end() || next_ >= listing_->second.size()) {
      instrument_.Reply(endListingWithAck ? protocol::BuildCommandAck(0) : protocol::BuildCommandNak(0), Delay(1));
      return;
    }
    const CardEntry& e = listing_->second[next_++];
    instrument_.Reply(protocol::BuildListReply(0, first, e.attribute, e.size, e.name), Delay(1));
  }
  // Compared with the count of requests received so far, so the request numbered lateRequest gets
  // lateBy alone, without slowness added.
  std::uint32_t Delay(std::uint32_t usual) const {
    return instrument_.Requests().size() == lateRequest ? lateBy : usual + slowness;
  }

  ScriptedInstrument& instrument_;
  // Together with next_, carries the folder being listed from its ListFirst to the ListNext
  // requests that follow.
  std::map<std::string, std::vector<CardEntry>>::iterator listing_ = folders.end();
  std::size_t next_ = 0;
};

class CardOperationsTest : public ::testing::Test {
 protected:
  // The root mixes folders and files in the card's own order, "0:\SONGS" begins with the "." and
  // ".." entries, and "0:\SONGS\OLD" lists its file under a full path, for the tests that check
  // these are skipped and cut.
  CardOperationsTest() {
    card.folders["0:"] = {{"SONGS", 0x10, 0}, {"dir", 0x10, 0}, {"B.MID", 0, 20}, {"A.MID", 0x01, 10}};
    card.folders["0:\\SONGS"] = {{".", 0x10, 0}, {"..", 0x10, 0}, {"OLD", 0x10, 0}, {"X.MID", 0, 5}};
    card.folders["0:\\SONGS\\OLD"] = {{"0:\\SONGS\\OLD\\Y.MID", 0, 7}};
  }

  std::vector<std::string> Names(NameTreeNode* folder) const {
    std::vector<std::string> names;
    for (auto* n = tree.FirstChild(folder); n != nullptr; n = tree.NextSibling(n))
      names.emplace_back(tree.Name(n));
    return names;
  }
  // The pattern of each ListFirst sent, in order, which shows which folders were asked for and how
  // many times.
  std::vector<std::string> ListedPatterns() const {
    std::vector<std::string> patterns;
    for (const auto& r : instrument.Requests()) {
      if (r.name == "ListFirst")
        patterns.push_back(protocol::RequestPaths(MessageKind::ListFirstRequest, r.bytes)->front());
    }
    return patterns;
  }

  // Members are built in declaration order, so the instrument, engine, card and operations each
  // find what they are given already built.
  FakeClock clock;
  ScriptedInstrument instrument{clock};
  TransactionEngine engine{instrument, clock};
  ScriptedCard card{instrument};
  ScriptedUserInterface ui;
  CCardFolderTree tree;
  CardOperations operations{tree, engine, ui};
};

// Folders first, then names ignoring case: dir comes before SONGS although the card listed SONGS
// first, and A.MID, with attribute 0x01, is read-only with size 10.
TEST_F(CardOperationsTest, ListingFillsTheFolderInOrderAndMarksItListed) {
  ASSERT_TRUE(operations.ListFolder(nullptr).Complete());
  EXPECT_EQ(Names(tree.CardRoot()), (std::vector<std::string>{"dir", "SONGS", "A.MID", "B.MID"}));
  EXPECT_EQ(tree.GetNodeKind(tree.CardRoot()), kCardRootListed);
  NameTreeNode* a = operations.FindNodeByPath("0:\\A.MID");
  EXPECT_TRUE(tree.IsReadOnly(a));
  EXPECT_EQ(tree.GetEntrySize(a), 10);
  EXPECT_TRUE(tree.CheckInvariants());
}

// SONGS keeps its attribute 0x10 above the listed kind; "." and ".." are skipped, and OLD's
// full-path entry is cut to "Y.MID".
TEST_F(CardOperationsTest, ListingSkipsDotEntriesAndCutsPaths) {
  ASSERT_TRUE(operations.ListFolder(nullptr).Complete());
  NameTreeNode* songs = operations.FindNodeByPath("0:\\SONGS");
  ASSERT_TRUE(operations.ListFolder(songs).Complete());
  EXPECT_EQ(Names(songs), (std::vector<std::string>{"OLD", "X.MID"}));
  EXPECT_EQ(tree.GetNodeKind(songs), kFolderListed);
  EXPECT_EQ(tree.Value(songs) >> 16, 0x10u);
  NameTreeNode* old = operations.FindNodeByPath("0:\\SONGS\\OLD");
  ASSERT_TRUE(operations.ListFolder(old).Complete());
  EXPECT_EQ(Names(old), std::vector<std::string>{"Y.MID"});
}

// A refused listing still marks the root listed, so the second ListFolder answers TxOk from the
// model and sends nothing.
TEST_F(CardOperationsTest, RefusedListingLeavesTheFolderEmptyAndListedOnce) {
  card.folders.clear();
  EXPECT_EQ(operations.ListFolder(nullptr), TxRefused);
  EXPECT_TRUE(Names(tree.CardRoot()).empty());
  EXPECT_EQ(tree.GetNodeKind(tree.CardRoot()), kCardRootListed);
  const std::size_t sent = instrument.Requests().size();
  EXPECT_EQ(operations.ListFolder(nullptr), TxOk);  // listed already: not asked
  EXPECT_EQ(instrument.Requests().size(), sent);
}

TEST_F(CardOperationsTest, ListingThatStopsKeepsWhatArrived) {
  instrument.OnRequest([&](const Request& r) {
    if (r.name == "ListFirst") instrument.Reply(protocol::BuildListReply(0, true, 0, 1, "A.MID"), 1);
  });  // ListNext goes unanswered
  const ListingResult listing = operations.ListFolder(nullptr);
  EXPECT_FALSE(listing.Complete());
  EXPECT_FALSE(listing.NotAnswered());
  EXPECT_EQ(ListingMessage(listing), kMessageListingIncomplete);
  EXPECT_EQ(Names(tree.CardRoot()), std::vector<std::string>{"A.MID"});
  EXPECT_EQ(tree.GetNodeKind(tree.CardRoot()), kCardRootListed);
  // Then a while more for a late answer, which must not answer the next request.
  EXPECT_EQ(clock.Passed(), 1u + 2001u + 2001u);
}

// A card that never ends a listing (one that starts its folder over, say) must not hold the
// program for ever nor grow the model without end; the walk is told the listing failed.
TEST_F(CardOperationsTest, ListingThatNeverEndsStopsAtWhatAFolderCanHold) {
  constexpr std::uint32_t kRunaway = kMostFolderEntries + 1000;
  std::uint32_t sent = 0;
  instrument.OnRequest([&](const Request& r) {
    if (sent == kRunaway) return instrument.Reply(protocol::BuildCommandNak(0), 1);
    // Each name sorts before the last, so the model inserts at the front.
    std::string name = std::to_string(99999999 - sent++) + ".MID";
    instrument.Reply(protocol::BuildListReply(0, r.name == "ListFirst", 0, 1, name), 1);
  });
  const ListingResult listing = operations.ListFolder(nullptr);
  EXPECT_EQ(listing, TxTimeout);
  EXPECT_TRUE(listing.capped);
  EXPECT_EQ(ListingMessage(listing), kMessageListingIncomplete);
  EXPECT_EQ(tree.ChildCount(tree.CardRoot()), kMostFolderEntries);
  EXPECT_EQ(tree.GetNodeKind(tree.CardRoot()), kCardRootListed);
}

// A card that does not answer a listing has not said that the folder is empty: what the model
// held stays, and so does the card path a window opens again.
TEST_F(CardOperationsTest, AListingNotAnsweredKeepsWhatTheModelHeld) {
  // Opening SONGS lists the root first, so the model holds the root's entries; OnRequest(nullptr)
  // then leaves every later request unanswered.
  ASSERT_NE(operations.OpenPath("0:\\SONGS"), nullptr);
  const std::vector<std::string> before = Names(tree.CardRoot());
  ASSERT_FALSE(before.empty());
  instrument.OnRequest(nullptr);

  ListingResult listed;
  EXPECT_EQ(operations.OpenPath("0:\\SONGS", &listed), nullptr);

  EXPECT_TRUE(listed.NotAnswered());
  EXPECT_EQ(ListingMessage(listed), kMessageNoInstrument);
  EXPECT_EQ(Names(tree.CardRoot()), before);
  EXPECT_NE(operations.FindNodeByPath("0:\\SONGS"), nullptr);
}

// Four entries then an Ack: the Ack ends the listing without adding a fifth entry.
TEST_F(CardOperationsTest, ListingEndedByAnAcknowledgementDoesNotRepeatItsLastEntry) {
  card.endListingWithAck = true;
  EXPECT_TRUE(operations.ListFolder(nullptr).Complete());
  EXPECT_EQ(Names(tree.CardRoot()).size(), 4u);
}

// One ListFirst per level from the root down, all inside a single busy span.
TEST_F(CardOperationsTest, OpenPathListsEveryFolderAlongThePath) {
  NameTreeNode* old = operations.OpenPath("0:\\SONGS\\OLD");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(tree.GetNodePath(old), "0:\\SONGS\\OLD");
  EXPECT_EQ(ListedPatterns(), (std::vector<std::string>{"0:\\*", "0:\\SONGS\\*", "0:\\SONGS\\OLD\\*"}));
  EXPECT_EQ(ui.Events(), (std::vector<std::string>{"busy begin", "busy end"}));
}

TEST_F(CardOperationsTest, OpenPathOfTheRootListsItAndReturnsIt) {
  EXPECT_EQ(operations.OpenPath("0:"), tree.CardRoot());
  EXPECT_EQ(ListedPatterns(), std::vector<std::string>{"0:\\*"});
}

// The card names in Shift_JIS, where a two-byte character may end in 0x5C, the backslash's
// code (as "\x83\x5C" does): such a byte separates nothing, in a listing or along a path.
TEST_F(CardOperationsTest, TwoByteCharacterEndingInTheBackslashCodeStaysInItsName) {
  const std::string so = "\x83\x5C";
  // The root also lists a file under a full path that contains the byte, so cutting the path to
  // its last name must not stop at that byte either.
  card.folders["0:"] = {{so + "NG", 0x10, 0}, {"0:\\" + so + ".MID", 0, 3}};
  card.folders["0:\\" + so + "NG"] = {{"A" + so + ".MID", 0, 4}};
  NameTreeNode* folder = operations.OpenPath("0:\\" + so + "NG");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(Names(tree.CardRoot()), (std::vector<std::string>{so + "NG", so + ".MID"}));
  EXPECT_EQ(Names(folder), std::vector<std::string>{"A" + so + ".MID"});
  EXPECT_EQ(operations.FindNodeByPath("0:\\" + so + "NG\\A" + so + ".MID"), tree.FirstChild(folder));
  ASSERT_TRUE(operations.RenameEntry(tree.FirstChild(folder), "B.MID"));
  EXPECT_EQ(card.changePaths.back(), (std::vector<std::string>{"Rename", "0:\\" + so + "NG\\A" + so + ".MID",
                                                               "0:\\" + so + "NG\\B.MID"}));
}

// The second OpenPath lists the root again although it is already listed, which is how NEW.MID is
// found: four ListFirst requests in all, two per call.
TEST_F(CardOperationsTest, OpenPathStartsAfreshFromTheCardRoot) {
  ASSERT_NE(operations.OpenPath("0:\\SONGS"), nullptr);
  card.folders["0:"].push_back({"NEW.MID", 0, 1});
  ASSERT_NE(operations.OpenPath("0:\\SONGS"), nullptr);
  EXPECT_NE(operations.FindNodeByPath("0:\\NEW.MID"), nullptr);
  EXPECT_EQ(ListedPatterns().size(), 4u);
}

struct PathCase {
  const char* path;
  bool opened;  // OpenPath finds it (letter case counts)
  bool found;   // FindNodeByPath finds it after the root is listed (letter case ignored)
};

// Lets gtest print a case as its quoted path in failure messages.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class PathTest : public CardOperationsTest, public ::testing::WithParamInterface<PathCase> {};

// Only "0:\dir" opens, because OpenPath matches the card's exact name and never opens a file;
// FindNodeByPath, run on a fresh model with only the root listed, ignores case and finds files as
// well.
TEST_P(PathTest, OpenPathMatchesCaseWhereFindNodeByPathDoesNot) {
  EXPECT_EQ(operations.OpenPath(GetParam().path) != nullptr, GetParam().opened);
  // The busy span is expected to close in each of these cases, including a failed open.
  EXPECT_EQ(ui.BusyDepth(), 0);
  CCardFolderTree fresh;
  // A second CardOperations on the same engine but with its own tree, so the first OpenPath leaves
  // nothing in it.
  CardOperations other{fresh, engine, ui};
  ASSERT_TRUE(other.ListFolder(nullptr).Complete());
  EXPECT_EQ(other.FindNodeByPath(GetParam().path) != nullptr, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest,
                         ::testing::Values(PathCase{"0:\\DIR", false, true},
                                           PathCase{"0:\\dir", true, true},
                                           PathCase{"0:\\songs", false, true},
                                           PathCase{"0:\\A.MID", false, true},  // a file, not a folder
                                           PathCase{"0:\\NONE", false, false},
                                           PathCase{"0:\\", false, false},
                                           PathCase{"", false, false},
                                           PathCase{"1:", false, false}),
                         [](const auto& info) { return testing::CaseName(info.index, info.param.path); });

// A fresh model holds only the root, so SONGS is not found until a listing adds it, and no request
// goes out.
TEST_F(CardOperationsTest, FindNodeByPathNeverAsksTheCard) {
  EXPECT_EQ(operations.FindNodeByPath("0:"), tree.CardRoot());
  EXPECT_EQ(operations.FindNodeByPath("0:\\SONGS"), nullptr);
  EXPECT_TRUE(instrument.Requests().empty());
}

// X.MID renamed to A.MID stays after OLD, folders still first; when the card refuses the next
// rename, the model keeps the name A.MID.
TEST_F(CardOperationsTest, RenameSendsBothPathsAndRenamesInPlace) {
  ASSERT_NE(operations.OpenPath("0:\\SONGS"), nullptr);
  NameTreeNode* x = operations.FindNodeByPath("0:\\SONGS\\X.MID");
  ASSERT_TRUE(operations.RenameEntry(x, "A.MID"));
  EXPECT_EQ(card.changePaths.back(),
            (std::vector<std::string>{"Rename", "0:\\SONGS\\X.MID", "0:\\SONGS\\A.MID"}));
  EXPECT_EQ(Names(operations.FindNodeByPath("0:\\SONGS")), (std::vector<std::string>{"OLD", "A.MID"}));

  card.acceptChanges = false;
  EXPECT_FALSE(operations.RenameEntry(x, "B.MID"));
  EXPECT_EQ(tree.Name(x), "A.MID");
}

// The new folder gets attribute 0x10 with an unlisted kind and goes into its sorted place: MIDI
// between dir and SONGS when case is ignored.
TEST_F(CardOperationsTest, CreateFolderAddsAnUnlistedFolderInOrder) {
  ASSERT_NE(operations.OpenPath("0:"), nullptr);
  NameTreeNode* made = operations.CreateFolder(tree.CardRoot(), "MIDI");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(card.changePaths.back(), (std::vector<std::string>{"CreateFolder", "0:\\MIDI"}));
  EXPECT_EQ(tree.GetNodeKind(made), kFolderUnlisted);
  EXPECT_EQ(tree.Value(made) >> 16, 0x10u);
  EXPECT_EQ(Names(tree.CardRoot()), (std::vector<std::string>{"dir", "MIDI", "SONGS", "A.MID", "B.MID"}));
  EXPECT_EQ(ui.BusyDepth(), 0);
  EXPECT_TRUE(tree.CheckInvariants());
}

TEST_F(CardOperationsTest, RefusedChangesLeaveTheModelAlone) {
  ASSERT_NE(operations.OpenPath("0:"), nullptr);
  card.acceptChanges = false;
  EXPECT_EQ(operations.CreateFolder(tree.CardRoot(), "MIDI"), nullptr);
  NameTreeNode* a = operations.FindNodeByPath("0:\\A.MID");
  EXPECT_FALSE(operations.DeleteEntry(a));
  EXPECT_EQ(Names(tree.CardRoot()).size(), 4u);
}

// The request follows the entry's kind, DeleteFile for B.MID and DeleteFolder for SONGS, and each
// accepted delete also removes the node from the model.
TEST_F(CardOperationsTest, DeleteSendsTheRequestOfTheEntrysKind) {
  ASSERT_NE(operations.OpenPath("0:\\SONGS"), nullptr);
  ASSERT_TRUE(operations.DeleteEntry(operations.FindNodeByPath("0:\\B.MID")));
  ASSERT_TRUE(operations.DeleteEntry(operations.FindNodeByPath("0:\\SONGS")));
  EXPECT_EQ(card.changePaths, (std::vector<std::vector<std::string>>{{"DeleteFile", "0:\\B.MID"},
                                                                     {"DeleteFolder", "0:\\SONGS"}}));
  EXPECT_EQ(Names(tree.CardRoot()), (std::vector<std::string>{"dir", "A.MID"}));
  EXPECT_TRUE(tree.CheckInvariants());
}

// Both the root node and nullptr are refused before any request is sent.
TEST_F(CardOperationsTest, TheCardRootIsNeverRenamedNorDeleted) {
  ASSERT_NE(operations.OpenPath("0:"), nullptr);
  for (NameTreeNode* node : {tree.CardRoot(), static_cast<NameTreeNode*>(nullptr)}) {
    EXPECT_FALSE(operations.RenameEntry(node, "X"));
    EXPECT_FALSE(operations.DeleteEntry(node));
  }
  EXPECT_TRUE(card.changePaths.empty());
  EXPECT_EQ(Names(tree.CardRoot()).size(), 4u);
  EXPECT_EQ(tree.Name(tree.CardRoot()), "0:");
}

// An operation to run against a silent card and the wait limit it is expected to use.
struct LimitCase {
  const char* name;
  std::function<void(CardOperations&, CCardFolderTree&)> run;
  std::uint64_t limit;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class CardLimitTest : public CardOperationsTest, public ::testing::WithParamInterface<LimitCase> {};

// The expected time is limit + 1 and then kCommandLimit + 1 more; for Delete, with limit 2000,
// that is 2001 + kCommandLimit + 1.
TEST_P(CardLimitTest, WaitsForTheInstrumentAsLongAsTheOperationAllows) {
  ASSERT_NE(operations.OpenPath("0:"), nullptr);
  instrument.OnRequest(nullptr);
  const std::uint64_t before = clock.Passed();
  GetParam().run(operations, tree);
  // Then a while more for a late answer, which must not answer the next request.
  EXPECT_EQ(clock.Passed() - before, GetParam().limit + 1 + kCommandLimit + 1);
  EXPECT_TRUE(CardDidNotAnswer(operations.LastResult()));
  // A result from a card that did not answer maps to kMessageNoInstrument rather than to the
  // kMessageCardFull passed in.
  EXPECT_EQ(FailureMessage(operations.LastResult(), kMessageCardFull), kMessageNoInstrument);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, CardLimitTest,
    ::testing::Values(
        LimitCase{"CreateFolder", [](auto& o, auto& t) { EXPECT_EQ(o.CreateFolder(t.CardRoot(), "D"), nullptr); }, 10000},
        LimitCase{"Delete", [](auto& o, auto& t) { EXPECT_FALSE(o.DeleteEntry(t.FirstChild(t.CardRoot()))); }, 2000},
        LimitCase{"Rename", [](auto& o, auto& t) { EXPECT_FALSE(o.RenameEntry(t.FirstChild(t.CardRoot()), "X")); }, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

// A card that answers a listing request only after its time-out: that answer belongs to the
// listing given up on, and must not answer the request that follows at once (the next folder of
// a path or a walk, or a change), nor end it, nor add to it.
enum class Next { kOpenSongs, kListSongs, kRename, kNewFolder };

// Which request the card answers late, how slow all other answers are, and what the test does
// next.
struct LateListingCase {
  const char* name;
  std::size_t lateRequest;  // the root's listing takes requests 1 to 5 (four entries and its end)
  std::uint32_t slowness;   // of every other answer
  Next next;
};

void PrintTo(const LateListingCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class LateListingTest : public CardOperationsTest, public ::testing::WithParamInterface<LateListingCase> {};

TEST_P(LateListingTest, TheNextRequestGetsItsOwnAnswer) {
  const LateListingCase& c = GetParam();
  card.folders["0:\\dir"] = {{"D.MID", 0, 3}};
  card.slowness = c.slowness;
  card.lateRequest = c.lateRequest;
  // Past the listing's limit, and while the request after it waits for its own answer.
  card.lateBy = kCommandLimit + 100;
  const std::vector<std::string> songs{"OLD", "X.MID"};
  switch (c.next) {
    case Next::kOpenSongs: {
      // The root's listing times out; the same step goes on into SONGS.
      ListingResult root;
      NameTreeNode* opened = operations.OpenPath("0:\\SONGS", &root);
      // SONGS is the root's first entry, so it reaches the model before any late answer and the
      // path still opens.
      EXPECT_EQ(root, TxTimeout);
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(Names(opened), songs);
      break;
    }
    case Next::kListSongs: {
      // dir's listing is not answered at all; SONGS is listed next.
      ASSERT_TRUE(operations.ListFolder(nullptr).Complete());
      // The root took requests 1 to 5, so request 6 is dir's ListFirst, answered only after the
      // listing has given up.
      EXPECT_TRUE(operations.ListFolder(operations.FindNodeByPath("0:\\dir")).NotAnswered());
      NameTreeNode* folder = operations.FindNodeByPath("0:\\SONGS");
      EXPECT_TRUE(operations.ListFolder(folder).Complete());
      EXPECT_EQ(Names(folder), songs);
      break;
    }
    case Next::kRename: {
      // The listing's late end is an acknowledgement; the card refuses the rename.
      card.endListingWithAck = true;
      card.acceptChanges = false;
      // The root's end comes late, so the listing times out with its four entries already in the
      // model and A.MID can still be found.
      EXPECT_EQ(operations.ListFolder(nullptr), TxTimeout);
      NameTreeNode* a = operations.FindNodeByPath("0:\\A.MID");
      EXPECT_FALSE(operations.RenameEntry(a, "C.MID"));
      EXPECT_EQ(operations.LastResult(), TxRefused);
      EXPECT_EQ(tree.Name(a), "A.MID");
      break;
    }
    case Next::kNewFolder: {
      // The listing's late end is a refusal; the card makes the folder.
      EXPECT_EQ(operations.ListFolder(nullptr), TxTimeout);
      EXPECT_NE(operations.CreateFolder(tree.CardRoot(), "MIDI"), nullptr);
      EXPECT_EQ(operations.LastResult(), TxOk);
      break;
    }
  }
  EXPECT_TRUE(tree.CheckInvariants());
}

// Slowness shifts the following request's answers so that the late one lands on a different answer
// of the next folder or change, as each case name says.
INSTANTIATE_TEST_SUITE_P(
    LateListingAnswers, LateListingTest,
    ::testing::Values(LateListingCase{"RootsEndTakenForTheNextFoldersFirstEntry", 5, 300, Next::kOpenSongs},
                      LateListingCase{"RootsEndTakenForTheNextFoldersSecondEntry", 5, 50, Next::kOpenSongs},
                      LateListingCase{"RootsEntryTakenForTheNextFoldersSecondEntry", 2, 50, Next::kOpenSongs},
                      LateListingCase{"FolderStartTakenForTheNextFoldersFirstEntry", 6, 300, Next::kListSongs},
                      LateListingCase{"ListingsEndTakenForTheRenamesAnswer", 5, 300, Next::kRename},
                      LateListingCase{"ListingsEndTakenForTheNewFoldersAnswer", 5, 300, Next::kNewFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// A name and whether the card accepts it as a file name and as a folder name.
struct NameCase {
  const char* name;
  bool file;
  bool folder;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class CardNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CardNameTest, FollowsTheCardsNameRules) {
  EXPECT_EQ(IsValidFileName(GetParam().name), GetParam().file) << GetParam().name;
  EXPECT_EQ(IsValidFolderName(GetParam().name), GetParam().folder) << GetParam().name;
}

// The cases show a base of one to eight characters, for files one optional dot with up to three
// characters after it, and for folders no dot at all; space, plus, backslash and the bytes of the
// last case are refused, while the listed punctuation is allowed.
INSTANTIATE_TEST_SUITE_P(Names, CardNameTest,
                         ::testing::Values(NameCase{"SONG.MID", true, false},
                                           NameCase{"A", true, true},
                                           NameCase{"A.", true, false},
                                           NameCase{"", false, false},
                                           NameCase{".MID", false, false},
                                           NameCase{"A.B.C", false, false},
                                           NameCase{"LONGNAME9.MID", false, false},
                                           NameCase{"LONGNAM9", true, true},
                                           NameCase{"SONG.MIDI", false, false},
                                           NameCase{"A-B_C~1.TXT", true, false},
                                           NameCase{"A B.TXT", false, false},
                                           NameCase{"DIR.1", true, false},
                                           NameCase{"$&#%'()-", true, true},
                                           NameCase{"@_^{}~!", true, true},
                                           NameCase{"A+B", false, false},
                                           NameCase{"A\\B", false, false},
                                           NameCase{"\xB1\xB2", false, false}),
                         [](const auto& info) { return testing::CaseName(info.index, info.param.name); });

}  // namespace
}  // namespace vantrel
