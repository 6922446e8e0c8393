/*
 * Keeps named nodes, each with a 32-bit value and a spare user word, below a hidden root that
 * lives as long as the tree. Each parent holds both ends and the length of a doubly linked child
 * list, and Insert and Unlink are the only places that splice it. nodeCount_ follows every
 * allocation and deletion, so CheckInvariants can compare it with what is reachable.
 */
#include "base/NameTree.h"

#include <new>
#include <string>
#include <vector>

namespace vantrel {

// Children form a doubly linked list so that walking siblings and unlinking are constant time
// however large a card folder is.
struct NameTreeNode {
  // Null only for the hidden root and for a node Unlink has just detached.
  NameTreeNode* parent = nullptr;
  // Both are null together when the node has no children.
  NameTreeNode* firstChild = nullptr;
  NameTreeNode* lastChild = nullptr;
  NameTreeNode* previous = nullptr;
  NameTreeNode* next = nullptr;
  std::size_t childCount = 0;
  std::string name;
  std::uint32_t value = 0;
  std::uint32_t userWord = 0;
};

CNameTree::CNameTree() : root_(new NameTreeNode) {}

CNameTree::~CNameTree() {
  FreeSubtreeBelow(root_);
  delete root_;
}

NameTreeNode* CNameTree::Insert(std::string_view name, NameTreeNode* parent, std::uint32_t value,
                                std::size_t position) {
  if (parent == nullptr) parent = root_;
  NameTreeNode* node = new (std::nothrow) NameTreeNode;
  if (node == nullptr) return nullptr;
  // The name is copied before any link changes, so running out of memory leaves the tree
  // untouched.
  try {
    node->name.assign(name);
  } catch (const std::bad_alloc&) {
    delete node;
    return nullptr;
  }
  node->parent = parent;
  node->value = value;

  NameTreeNode* after = nullptr;  // the child the new node follows; none: it goes first
  // At or past the count, kAppend included, the node appends. Otherwise `after` ends on the child
  // before that position: with three children and position 1 it is the first child, and the node
  // becomes second.
  if (position >= parent->childCount) {
    after = parent->lastChild;
  } else {
    for (NameTreeNode* child = parent->firstChild; position > 0; child = child->next, --position) {
      after = child;
    }
  }
  // A missing neighbour means the node sits at that end, so the parent's firstChild or lastChild
  // takes it instead.
  node->previous = after;
  node->next = after ? after->next : parent->firstChild;
  (node->previous ? node->previous->next : parent->firstChild) = node;
  (node->next ? node->next->previous : parent->lastChild) = node;
  ++parent->childCount;
  ++nodeCount_;
  return node;
}

// The node's own children stay linked under it, and the caller frees the node.
void CNameTree::Unlink(NameTreeNode* node) {
  NameTreeNode* parent = node->parent;
  (node->previous ? node->previous->next : parent->firstChild) = node->next;
  (node->next ? node->next->previous : parent->lastChild) = node->previous;
  --parent->childCount;
  node->parent = node->previous = node->next = nullptr;
}

// Frees everything below `node` without recursion: a deep card folder chain must not be able to
// exhaust the stack.
void CNameTree::FreeSubtreeBelow(NameTreeNode* node) {
  // Descends to a leaf, frees it, and climbs to its parent, whose first child is now the leaf's
  // next sibling. Over A, which holds B and C, the order is B, then C, then A, and the loop ends
  // once node has no child.
  NameTreeNode* current = node->firstChild;
  while (current != nullptr) {
    if (current->firstChild != nullptr) {
      current = current->firstChild;
      continue;
    }
    NameTreeNode* parent = current->parent;
    Unlink(current);
    delete current;
    --nodeCount_;
    current = parent == node ? node->firstChild : parent;
  }
}

void CNameTree::Remove(NameTreeNode* node) {
  // The root is never deleted: removing it, or none, only empties it.
  if (node == nullptr || node == root_) {
    FreeSubtreeBelow(root_);
    return;
  }
  FreeSubtreeBelow(node);
  Unlink(node);
  delete node;
  --nodeCount_;
}

void CNameTree::RemoveChildren(NameTreeNode* node) { FreeSubtreeBelow(node ? node : root_); }

NameTreeNode* CNameTree::FirstChild(NameTreeNode* node) const {
  return (node ? node : root_)->firstChild;
}

NameTreeNode* CNameTree::NextSibling(NameTreeNode* node) const {
  return node ? node->next : nullptr;
}

NameTreeNode* CNameTree::Parent(NameTreeNode* node) const {
  if (node == nullptr || node->parent == root_) return nullptr;
  return node->parent;
}

std::size_t CNameTree::ChildCount(NameTreeNode* node) const {
  return (node ? node : root_)->childCount;
}

std::size_t CNameTree::Depth(NameTreeNode* node) const {
  std::size_t depth = 0;
  for (; node != nullptr && node != root_; node = node->parent) ++depth;
  return depth;
}

std::string_view CNameTree::Name(NameTreeNode* node) const {
  return node ? std::string_view(node->name) : std::string_view();
}

bool CNameTree::Rename(NameTreeNode* node, std::string_view name) {
  if (node == nullptr || node == root_) return false;
  try {
    // Build the copy first so that a failure keeps the old name.
    std::string copy(name);
    node->name.swap(copy);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::uint32_t CNameTree::Value(NameTreeNode* node) const { return node ? node->value : 0; }

std::optional<std::uint32_t> CNameTree::SetValue(NameTreeNode* node, std::uint32_t value) {
  if (node == nullptr) return std::nullopt;
  std::uint32_t old = node->value;
  node->value = value;
  return old;
}

std::uint32_t CNameTree::UserWord(NameTreeNode* node) const { return node ? node->userWord : 0; }

void CNameTree::SetUserWord(NameTreeNode* node, std::uint32_t word) {
  if (node != nullptr) node->userWord = word;
}

bool CNameTree::CheckInvariants() const {
  if (root_->parent != nullptr || root_->previous != nullptr || root_->next != nullptr) {
    return false;
  }
  std::size_t reached = 0;
  std::vector<const NameTreeNode*> pending{root_};
  while (!pending.empty()) {
    const NameTreeNode* node = pending.back();
    pending.pop_back();
    std::size_t count = 0;
    const NameTreeNode* previous = nullptr;
    for (const NameTreeNode* child = node->firstChild; child != nullptr; child = child->next) {
      // More children than nodes exist means the sibling links loop.
      if (child->parent != node || child->previous != previous || ++reached > nodeCount_) {
        return false;
      }
      ++count;
      previous = child;
      pending.push_back(child);
    }
    // The last child walked must be the parent's lastChild, and the count must equal its
    // childCount.
    if (count != node->childCount || node->lastChild != previous) return false;
  }
  // Equality also catches a count larger than what is linked.
  return reached == nodeCount_;
}

}  // namespace vantrel
