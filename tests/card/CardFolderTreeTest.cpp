/*
 * Exercises CCardFolderTree, the model of a card's folders: adding entries one at a time or as a
 * whole listing, the order of children, paths built under the "0:" card root, renaming, removal,
 * and CheckInvariants. Each node's Value packs the card's attribute byte at bit 16 and above and a
 * kind in the low 16 bits, as EntriesCarryKindAttributeAndSize checks. The tests build trees,
 * sometimes break that packing on purpose with SetValue, and expect CheckInvariants to notice.
 */
#include "card/CardFolderTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

// An attribute with no bits set; any attribute with the kFolder bit set is taken as a folder, as
// the 0xFF case below shows.
constexpr std::uint8_t kFile = 0x00;
constexpr std::uint8_t kFolder = kCardAttributeFolder;

struct Entry {
  std::string name;
  std::uint8_t attribute;
};

// Walks FirstChild and then NextSibling, so the names come out in the order the tree keeps its
// children, which is what the ordering cases compare.
std::vector<std::string> ChildNames(const CCardFolderTree& tree, NameTreeNode* parent) {
  std::vector<std::string> names;
  for (NameTreeNode* child = tree.FirstChild(parent); child; child = tree.NextSibling(child)) {
    names.emplace_back(tree.Name(child));
  }
  return names;
}

TEST(CardFolderTree, ChildrenAreFoldersFirstThenByNameIgnoringCase) {
  struct Case {
    const char* what;
    std::vector<Entry> added;  // in this order
    std::vector<std::string> expected;
  };
  // For the third case: the folders b, A and X sort among themselves as A, b, X and all come
  // before the files X and a, which sort as a, X.
  const Case cases[] = {
      {"folders before files, case ignored",
       {{"b.mid", kFile}, {"A.MID", kFile}, {"Z", kFolder}},
       {"Z", "A.MID", "b.mid"}},
      {"equal names go after the existing ones",
       {{"A.MID", kFile}, {"a.mid", kFile}, {"B.MID", kFile}, {"A.mid", kFile}},
       {"A.MID", "a.mid", "A.mid", "B.MID"}},
      {"a folder named like a file keeps to its group",
       {{"X", kFile}, {"b", kFolder}, {"a", kFile}, {"A", kFolder}, {"X", kFolder}},
       {"A", "b", "X", "a", "X"}},
      {"letters compare as lower case, so they sort after underscore",
       {{"A", kFile}, {"_", kFile}, {"[", kFile}},
       {"[", "_", "A"}},
      {"a prefix sorts first", {{"AB", kFile}, {"A", kFile}}, {"A", "AB"}},
      {"full-width letters fold, two-byte characters sort by their code",
       {{"\x83\x41", kFile}, {"\x82\x81", kFile}, {"\x82\x60", kFile}, {"\xB1", kFile}},
       {"\xB1", "\x82\x81", "\x82\x60", "\x83\x41"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCardFolderTree tree;
    for (const Entry& entry : c.added) {
      // Invariants are checked after every addition, so a misplaced entry fails on the addition
      // that caused it.
      ASSERT_NE(tree.AddCardEntry(entry.name, tree.CardRoot(), entry.attribute, 1), nullptr);
      ASSERT_TRUE(tree.CheckInvariants());
    }
    EXPECT_EQ(ChildNames(tree, tree.CardRoot()), c.expected);

    // One listing's entries put in place at once land where one by one they would.
    CCardFolderTree listed;
    std::vector<CCardFolderTree::ListedEntry> entries;
    for (const Entry& entry : c.added) entries.push_back({entry.name, entry.attribute, 1});
    listed.AddListedEntries(listed.CardRoot(), entries);
    EXPECT_TRUE(listed.CheckInvariants());
    EXPECT_EQ(ChildNames(listed, listed.CardRoot()), c.expected);
  }
}

TEST(CardFolderTree, CompareCardNamesKeepsTrailBytesApartFromLetters) {
  // The trail bytes 0x41 and 0x61 are not the letters A and a: these are two characters.
  EXPECT_NE(CompareCardNames("\x83\x41", "\x83\x61"), 0);
  EXPECT_EQ(CompareCardNames("SONG.MID", "song.mid"), 0);
  EXPECT_EQ(CompareCardNames("\x82\x60", "\x82\x81"), 0);
  // A lead byte cut off at the end of a name is a character of its own.
  EXPECT_LT(CompareCardNames("A\x83", "A\x83\x41"), 0);
  // "a" and "A" compare equal, so the extra lone lead byte decides: the longer name sorts after
  // the one it extends.
  EXPECT_GT(CompareCardNames("a\x83", "A"), 0);
}

TEST(CardFolderTree, EntriesCarryKindAttributeAndSize) {
  struct Case {
    std::uint8_t attribute;
    std::uint32_t size;
    std::uint32_t kind;
    bool readOnly;
    std::int32_t entrySize;
  };
  // Attributes 0x10, 0x11 and 0xFF give an unlisted folder whose size reads as -1 whatever size
  // was passed; every attribute here with bit 0 set is read-only, and a file keeps its size, up to
  // 0x0FFFFFFF in these cases.
  const Case cases[] = {
      {0x10, 99, kFolderUnlisted, false, -1},
      {0x11, 99, kFolderUnlisted, true, -1},
      {0x00, 0, kCardFile, false, 0},
      {0x01, 1234, kCardFile, true, 1234},
      {0x20, 0x0FFFFFFF, kCardFile, false, 0x0FFFFFFF},
      {0xFF, 5, kFolderUnlisted, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attribute));
    CCardFolderTree tree;
    NameTreeNode* node = tree.AddCardEntry("E", tree.CardRoot(), c.attribute, c.size);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(tree.Value(node), std::uint32_t{c.attribute} << 16 | c.kind);
    EXPECT_EQ(tree.GetNodeKind(node), c.kind);
    EXPECT_EQ(tree.IsReadOnly(node), c.readOnly);
    EXPECT_EQ(tree.GetEntrySize(node), c.entrySize);
    EXPECT_TRUE(tree.CheckInvariants());
  }
}

// The card root is the single top node: FirstChild(nullptr) returns it, it has no parent, a Value
// of 0 and no size.
TEST(CardFolderTree, CardRootAndPaths) {
  CCardFolderTree tree;
  NameTreeNode* root = tree.CardRoot();
  EXPECT_EQ(tree.FirstChild(nullptr), root);
  EXPECT_EQ(tree.Parent(root), nullptr);
  EXPECT_EQ(tree.Value(root), 0u);
  EXPECT_EQ(tree.GetEntrySize(root), -1);
  EXPECT_TRUE(tree.CheckInvariants());

  NameTreeNode* dir = tree.AddCardEntry("DIR", root, kFolder, 0);
  NameTreeNode* file = tree.AddCardEntry("X.MID", dir, kFile, 10);
  NameTreeNode* sub = tree.AddCardEntry("SUB", dir, kFolder, 0);
  NameTreeNode* deep = tree.AddCardEntry("D.TXT", sub, kFile, 1);
  EXPECT_EQ(tree.GetNodePath(root), "0:");
  EXPECT_EQ(tree.GetNodePath(nullptr), "0:");
  EXPECT_EQ(tree.GetNodePath(dir), "0:\\DIR");
  EXPECT_EQ(tree.GetNodePath(file), "0:\\DIR\\X.MID");
  EXPECT_EQ(tree.GetNodePath(deep), "0:\\DIR\\SUB\\D.TXT");
  // Depth counts the root as one level, so D.TXT under DIR\SUB is at depth 4.
  EXPECT_EQ(tree.Depth(deep), 4u);

  // An entry added with no parent belongs to the card root, not beside it.
  NameTreeNode* top = tree.AddCardEntry("TOP.MID", nullptr, kFile, 3);
  EXPECT_EQ(tree.GetNodePath(top), "0:\\TOP.MID");
  // A file has no entries.
  EXPECT_EQ(tree.AddCardEntry("IN", file, kFile, 1), nullptr);
  EXPECT_EQ(tree.GetEntrySize(file), 10);
  EXPECT_TRUE(tree.CheckInvariants());

  // Whatever bytes the card reports are kept as they came.
  const std::string odd = std::string(5000, '\x81') + "\\\0\xFF" + std::string(3, '\0');
  NameTreeNode* oddNode = tree.AddCardEntry(odd, dir, kFile, 1);
  ASSERT_NE(oddNode, nullptr);
  EXPECT_EQ(tree.GetNodePath(oddNode), "0:\\DIR\\" + odd);
  EXPECT_TRUE(tree.CheckInvariants());
}

// A rename leaves the node where it was: Z.MID stays before B.MID, which is why CheckInvariants
// accepts names out of order; renaming the card root is refused and its path stays "0:".
TEST(CardFolderTree, RenameKeepsThePlaceAndTheCardRootItsName) {
  CCardFolderTree tree;
  NameTreeNode* a = tree.AddCardEntry("A.MID", nullptr, kFile, 1);
  ASSERT_NE(tree.AddCardEntry("B.MID", nullptr, kFile, 1), nullptr);
  EXPECT_TRUE(tree.Rename(a, "Z.MID"));
  EXPECT_EQ(ChildNames(tree, tree.CardRoot()), (std::vector<std::string>{"Z.MID", "B.MID"}));
  EXPECT_EQ(tree.GetNodePath(a), "0:\\Z.MID");
  EXPECT_FALSE(tree.Rename(tree.CardRoot(), "1:"));
  EXPECT_EQ(tree.GetNodePath(nullptr), "0:");
  EXPECT_TRUE(tree.CheckInvariants());
}

class CardFolderTreeRemoval : public ::testing::Test {
 protected:
  // 0:  DIR (listed) { SUB { S.MID }, D.MID }, OTHER, T.MID
  void SetUp() override {
    root_ = tree_.CardRoot();
    // DIR is read-only as well as a folder, so the relisting test can check that the attribute
    // survives emptying.
    dir_ = tree_.AddCardEntry("DIR", root_, kFolder | kCardAttributeReadOnly, 0);
    // Keeps the attribute bits above bit 16 and swaps only the low 16-bit kind, here to listed.
    tree_.SetValue(dir_, (tree_.Value(dir_) & ~0xFFFFu) | kFolderListed);
    sub_ = tree_.AddCardEntry("SUB", dir_, kFolder, 0);
    ASSERT_NE(tree_.AddCardEntry("S.MID", sub_, kFile, 1), nullptr);
    ASSERT_NE(tree_.AddCardEntry("D.MID", dir_, kFile, 2), nullptr);
    ASSERT_NE(tree_.AddCardEntry("OTHER", root_, kFolder, 0), nullptr);
    ASSERT_NE(tree_.AddCardEntry("T.MID", root_, kFile, 3), nullptr);
    // The root's Value holds no attribute bits, only the kind, set once its entries are in place.
    tree_.SetValue(root_, kCardRootListed);
    ASSERT_TRUE(tree_.CheckInvariants());
  }

  CCardFolderTree tree_;
  NameTreeNode* root_ = nullptr;
  NameTreeNode* dir_ = nullptr;
  NameTreeNode* sub_ = nullptr;
};

TEST_F(CardFolderTreeRemoval, RemovingAFolderTakesWhatIsBelowIt) {
  tree_.Remove(sub_);
  EXPECT_TRUE(tree_.CheckInvariants());
  EXPECT_EQ(ChildNames(tree_, dir_), std::vector<std::string>{"D.MID"});
  tree_.Remove(dir_);
  EXPECT_TRUE(tree_.CheckInvariants());
  EXPECT_EQ(ChildNames(tree_, root_), (std::vector<std::string>{"OTHER", "T.MID"}));
}

// RemoveChildren drops the entries but not the node's Value, so setting the kind back to unlisted
// still leaves DIR read-only.
TEST_F(CardFolderTreeRemoval, EmptyingAFolderForRelistingKeepsItsAttributes) {
  tree_.RemoveChildren(dir_);
  tree_.SetValue(dir_, (tree_.Value(dir_) & ~0xFFFFu) | kFolderUnlisted);
  EXPECT_TRUE(tree_.CheckInvariants());
  EXPECT_EQ(tree_.FirstChild(dir_), nullptr);
  EXPECT_EQ(tree_.GetNodeKind(dir_), kFolderUnlisted);
  EXPECT_TRUE(tree_.IsReadOnly(dir_));
  EXPECT_EQ(ChildNames(tree_, root_), (std::vector<std::string>{"DIR", "OTHER", "T.MID"}));
}

// Removing the root, removing nullptr and emptying nullptr must each only empty the root, keeping
// the same root node and its "0:" path.
TEST_F(CardFolderTreeRemoval, TheCardRootIsEmptiedButNeverRemoved) {
  enum How { kRemoveNone, kRemoveCardRoot, kRemoveChildrenOfNone };
  for (How how : {kRemoveNone, kRemoveCardRoot, kRemoveChildrenOfNone}) {
    SCOPED_TRACE(how);
    SetUp();
    if (how == kRemoveNone) tree_.Remove(nullptr);
    if (how == kRemoveCardRoot) tree_.Remove(root_);
    if (how == kRemoveChildrenOfNone) tree_.RemoveChildren(nullptr);
    EXPECT_TRUE(tree_.CheckInvariants());
    EXPECT_EQ(tree_.CardRoot(), root_);
    EXPECT_EQ(tree_.FirstChild(nullptr), root_);
    EXPECT_EQ(tree_.FirstChild(root_), nullptr);
    EXPECT_EQ(tree_.GetNodePath(root_), "0:");
    // Setting the kind back makes the next listing fetch the root again.
    tree_.SetValue(root_, kCardRootUnlisted);
    EXPECT_TRUE(tree_.CheckInvariants());
  }
}

// Starts from a valid root holding folder F then file A, overwrites both Values with SetValue to
// make each shape, and expects only the consistent ones to pass.
TEST(CardFolderTree, CheckInvariantsCatchesABrokenModel) {
  // An unlisted folder's full Value: the folder attribute at bit 16 and above, the kind below it.
  constexpr std::uint32_t kFolderValue = std::uint32_t{kFolder} << 16 | kFolderUnlisted;
  struct Case {
    std::uint32_t first;  // value of the first child of the card root
    std::uint32_t second;
    bool consistent;
  };
  const Case cases[] = {
      {kFolderValue, kCardFile, true},
      {kCardFile, kCardFile, true},  // names out of order are allowed: a rename keeps places
      {kCardFile, kFolderValue, false},                 // a folder after a file
      {kFolderUnlisted, kCardFile, false},              // a folder without its attribute bit
      {kFolderValue, std::uint32_t{kFolder} << 16 | kCardFile, false},  // a file with it
      {kFolderValue, kCardRootListed, false},           // a second card root
      {kFolderValue, 0x01000004, false},                // attribute wider than a byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " " << c.second);
    CCardFolderTree tree;
    NameTreeNode* first = tree.AddCardEntry("F", nullptr, kFolder, 0);
    NameTreeNode* second = tree.AddCardEntry("A", nullptr, kFile, 0);
    ASSERT_TRUE(tree.CheckInvariants());
    tree.SetValue(first, c.first);
    tree.SetValue(second, c.second);
    EXPECT_EQ(tree.CheckInvariants(), c.consistent);
  }
}

}  // namespace
}  // namespace vantrel
