#pragma once
// CNameTree: the program's general tree of named nodes, each carrying one 32-bit value for its
// user. The card folder model keeps a card entry's kind and attribute in that value; the
// look-in trees keep an icon slot; the Control window remembers its expanded folders in one.
//
// Nodes are owned by the tree. A node handle (NameTreeNode*) is an opaque identity that stays
// valid until that node, or any node above it, is removed, or the tree is destroyed. Every
// call accepts a null handle ("none") and answers it as its documented default.
//
// One thread at a time: the tree holds no lock and shares nothing.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vantrel {

struct NameTreeNode;  // opaque outside NameTree.cpp

class CNameTree {
 public:
  // A position past the last child; Insert clamps larger positions to this as well.
  static constexpr std::size_t kAppend = std::numeric_limits<std::size_t>::max();

  CNameTree();
  ~CNameTree();
  CNameTree(const CNameTree&) = delete;
  CNameTree& operator=(const CNameTree&) = delete;

  // The hidden root: it has no name, value 0, and exists from construction to destruction.
  NameTreeNode* Root() const { return root_; }

  // Makes a node with a copy of `name`, the value and no children, and places it among the
  // children of `parent` (none: the hidden root) at `position`, later children moving one
  // place on. Returns the node, or none when memory runs out (the tree is then unchanged).
  [[nodiscard]] NameTreeNode* Insert(std::string_view name, NameTreeNode* parent, std::uint32_t value,
                       std::size_t position = kAppend);

  // Removes the node with everything below it. The hidden root (or none) is never freed:
  // removing it empties the tree.
  void Remove(NameTreeNode* node);
  // Removes everything below the node (none: the hidden root).
  void RemoveChildren(NameTreeNode* node);

  // First child of the node (none: of the hidden root), or none.
  NameTreeNode* FirstChild(NameTreeNode* node) const;
  // The child after the node among its parent's children; none for the last one or the root.
  NameTreeNode* NextSibling(NameTreeNode* node) const;
  // The node's parent; none when that parent is the hidden root, and for the root itself.
  NameTreeNode* Parent(NameTreeNode* node) const;
  std::size_t ChildCount(NameTreeNode* node) const;  // none: the hidden root's
  // Steps from the node up to the hidden root: a top-level node has depth 1, the root 0.
  std::size_t Depth(NameTreeNode* node) const;

  // The node's name, valid until the node is renamed or removed; empty for none and the root.
  std::string_view Name(NameTreeNode* node) const;
  // Replaces the name with a copy of `name`; false for none, the hidden root, or when memory
  // runs out (the old name then stays).
  [[nodiscard]] bool Rename(NameTreeNode* node, std::string_view name);

  std::uint32_t Value(NameTreeNode* node) const;  // 0 for none
  // Stores the value and returns the old one; nothing for none (nothing is stored then).
  std::optional<std::uint32_t> SetValue(NameTreeNode* node, std::uint32_t value);

  // Structural consistency: parent and sibling links agree, child counts match, the node count
  // matches what is reachable. For tests to assert after each change.
  [[nodiscard]] bool CheckInvariants() const;

 protected:
  // One further word a user may keep beside the value (the card model keeps a file's size
  // there). The tree itself never reads it. 0 for none.
  std::uint32_t UserWord(NameTreeNode* node) const;
  void SetUserWord(NameTreeNode* node, std::uint32_t word);

 private:
  void FreeSubtreeBelow(NameTreeNode* node);
  void Unlink(NameTreeNode* node);

  NameTreeNode* root_;
  std::size_t nodeCount_ = 0;  // nodes below the hidden root
};

}  // namespace vantrel
