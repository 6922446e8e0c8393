/*
 * Tests CNameTree, a tree of byte-string names, each carrying a 32-bit value, under a hidden root
 * that the tree keeps itself. Children are walked through FirstChild and NextSibling, and
 * ChildNames uses these to list them in order; a null parent stands for the hidden root. The tests
 * insert at positions, remove nodes with their subtrees, pass null and the root where a node is
 * expected, and call CheckInvariants after each change. This includes a chain deep enough that
 * walking it by recursion would be at risk.
 */
#include "base/NameTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel {
namespace {

std::vector<std::string> ChildNames(const CNameTree& tree, NameTreeNode* parent) {
  std::vector<std::string> names;
  for (NameTreeNode* child = tree.FirstChild(parent); child; child = tree.NextSibling(child)) {
    names.emplace_back(tree.Name(child));
  }
  return names;
}

TEST(NameTree, InsertPlacesAtClampedPosition) {
  struct Case {
    std::size_t position;
    std::vector<std::string> expected;
  };
  // Positions past the end clamp to appending: with three children, positions 3 and 4 both put x
  // last, the same as kAppend, while 1 puts it after "a".
  const Case cases[] = {
      {0, {"x", "a", "b", "c"}},
      {1, {"a", "x", "b", "c"}},
      {3, {"a", "b", "c", "x"}},
      {4, {"a", "b", "c", "x"}},
      {CNameTree::kAppend, {"a", "b", "c", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    CNameTree tree;
    NameTreeNode* parent = tree.Insert("p", nullptr, 0);
    // The third argument is the value; with no position given, each name goes last, giving a, b, c
    // in that order.
    for (const char* name : {"a", "b", "c"}) ASSERT_NE(tree.Insert(name, parent, 0), nullptr);
    NameTreeNode* x = tree.Insert("x", parent, 7, c.position);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(ChildNames(tree, parent), c.expected);
    EXPECT_EQ(tree.ChildCount(parent), 4u);
    EXPECT_EQ(tree.Value(x), 7u);
    EXPECT_TRUE(tree.CheckInvariants());
  }
}

TEST(NameTree, ParentAndDepthCountFromTheHiddenRoot) {
  CNameTree tree;
  NameTreeNode* top = tree.Insert("top", nullptr, 0);
  NameTreeNode* child = tree.Insert("child", top, 0);
  NameTreeNode* grandchild = tree.Insert("grandchild", child, 0);

  EXPECT_EQ(tree.FirstChild(nullptr), top);
  // Root() and nullptr both stand for the hidden root, so either lists the top-level nodes.
  EXPECT_EQ(tree.FirstChild(tree.Root()), top);
  EXPECT_EQ(tree.Parent(top), nullptr);
  EXPECT_EQ(tree.Parent(grandchild), child);
  EXPECT_EQ(tree.Parent(tree.Root()), nullptr);
  EXPECT_EQ(tree.NextSibling(top), nullptr);
  EXPECT_EQ(tree.NextSibling(tree.Root()), nullptr);
  // Depth counts steps down from the hidden root: root 0, top 1, child 2, grandchild 3.
  EXPECT_EQ(tree.Depth(tree.Root()), 0u);
  EXPECT_EQ(tree.Depth(top), 1u);
  EXPECT_EQ(tree.Depth(grandchild), 3u);
}

TEST(NameTree, RemovingANodeTakesItsWholeSubtree) {
  CNameTree tree;
  NameTreeNode* a = tree.Insert("a", nullptr, 0);
  NameTreeNode* a1 = tree.Insert("a1", a, 0);
  ASSERT_NE(tree.Insert("a11", a1, 0), nullptr);
  ASSERT_NE(tree.Insert("a12", a1, 0), nullptr);
  NameTreeNode* a2 = tree.Insert("a2", a, 0);
  ASSERT_NE(tree.Insert("b", nullptr, 0), nullptr);

  // Removing a1 also frees a11 and a12, leaving a2 as a's first and only child.
  tree.Remove(a1);
  EXPECT_TRUE(tree.CheckInvariants());
  EXPECT_EQ(ChildNames(tree, a), std::vector<std::string>{"a2"});
  EXPECT_EQ(tree.FirstChild(a), a2);

  ASSERT_NE(tree.Insert("a21", a2, 0), nullptr);
  // RemoveChildren empties a but keeps a itself among the top-level names.
  tree.RemoveChildren(a);
  EXPECT_TRUE(tree.CheckInvariants());
  EXPECT_EQ(tree.ChildCount(a), 0u);
  EXPECT_EQ(ChildNames(tree, nullptr), (std::vector<std::string>{"a", "b"}));

  tree.Remove(a);
  EXPECT_TRUE(tree.CheckInvariants());
  EXPECT_EQ(ChildNames(tree, nullptr), std::vector<std::string>{"b"});
}

TEST(NameTree, RemovingTheHiddenRootEmptiesTheTreeAndKeepsTheRoot) {
  // Remove is given both nullptr and Root(); either one clears every node but keeps the same root
  // object, so later inserts work.
  for (bool byNone : {true, false}) {
    SCOPED_TRACE(byNone);
    CNameTree tree;
    NameTreeNode* root = tree.Root();
    // The inner Insert makes "a" at top level and passes it as the parent of "x".
    ASSERT_NE(tree.Insert("x", tree.Insert("a", nullptr, 0), 0), nullptr);
    ASSERT_NE(tree.Insert("b", nullptr, 0), nullptr);
    tree.Remove(byNone ? nullptr : root);
    EXPECT_TRUE(tree.CheckInvariants());
    EXPECT_EQ(tree.Root(), root);
    EXPECT_EQ(tree.FirstChild(nullptr), nullptr);
    NameTreeNode* again = tree.Insert("c", nullptr, 0);
    EXPECT_EQ(tree.FirstChild(nullptr), again);
    EXPECT_TRUE(tree.CheckInvariants());
  }
}

TEST(NameTree, NoneAndValues) {
  CNameTree tree;
  NameTreeNode* node = tree.Insert("n", nullptr, 0x00110004);

  // SetValue returns the value it replaced; for a null node it returns nullopt, which is how a
  // stored 0xFFFFFFFF is told apart from a missing node.
  EXPECT_EQ(tree.SetValue(node, 3), std::optional<std::uint32_t>(0x00110004));
  EXPECT_EQ(tree.Value(node), 3u);
  // A stored all-ones value is not mistaken for "no node".
  tree.SetValue(node, 0xFFFFFFFF);
  EXPECT_EQ(tree.SetValue(node, 1), std::optional<std::uint32_t>(0xFFFFFFFF));
  EXPECT_EQ(tree.SetValue(nullptr, 5), std::nullopt);
  EXPECT_EQ(tree.Value(tree.Root()), 0u);

  // A null node reads as value 0 and an empty name, and Rename refuses both null and the hidden
  // root.
  EXPECT_EQ(tree.Value(nullptr), 0u);
  EXPECT_EQ(tree.Name(nullptr), "");
  EXPECT_EQ(tree.NextSibling(nullptr), nullptr);
  EXPECT_EQ(tree.Parent(nullptr), nullptr);
  EXPECT_FALSE(tree.Rename(nullptr, "x"));
  EXPECT_FALSE(tree.Rename(tree.Root(), "x"));

  EXPECT_TRUE(tree.Rename(node, "renamed"));
  EXPECT_EQ(tree.Name(node), "renamed");
}

TEST(NameTree, NamesAreOwnedCopiesOfAnyBytes) {
  CNameTree tree;
  // A length above 65535, a NUL at index 3 and a 0xFF byte show the stored copy keeps its full
  // size and does not stop at the first zero byte.
  std::string name(70000, 'x');
  name[3] = '\0';
  name[4] = '\xFF';
  NameTreeNode* node = tree.Insert(name, nullptr, 0);
  name.assign("changed");  // the tree keeps its own copy
  EXPECT_EQ(tree.Name(node).size(), 70000u);
  EXPECT_EQ(tree.Name(node)[4], '\xFF');
}

TEST(NameTree, VeryDeepTreesAreCheckedAndFreedWithoutRecursion) {
  CNameTree tree;
  NameTreeNode* top = tree.Insert("0", nullptr, 0);
  NameTreeNode* node = top;
  constexpr std::size_t kLevels = 200000;
  for (std::size_t level = 1; level < kLevels; ++level) node = tree.Insert("d", node, 0);
  // top sits at depth 1 and the loop adds kLevels - 1 nodes below it, so the last node is at depth
  // kLevels.
  EXPECT_EQ(tree.Depth(node), kLevels);
  EXPECT_TRUE(tree.CheckInvariants());
  // Frees a chain of 199999 nodes in one call, leaving top with no children.
  tree.Remove(tree.FirstChild(top));
  EXPECT_EQ(tree.FirstChild(top), nullptr);
  EXPECT_TRUE(tree.CheckInvariants());
  node = top;
  for (std::size_t level = 1; level < kLevels; ++level) node = tree.Insert("d", node, 0);
  // The destructor frees this second chain.
}

}  // namespace
}  // namespace vantrel
