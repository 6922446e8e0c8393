#pragma once
// CCardFolderTree: what the program has learned of the card's folders and files, built up
// folder by folder as listings deliver entries. It never talks to the instrument; it keeps the
// entries in the card panes' order and turns nodes into card paths.
//
// Below the hidden root there is exactly one node, the card root "0:"; every node below that is
// a card folder or file, named as the card reported it. The card root is never removed.
// A node's value holds its kind in the low 16 bits and the card's attribute byte in the high
// 16 bits; a file also carries its size.
//
// Node handles are those of CNameTree: valid until the node or a node above it is removed.
// Owned by one window and used on the user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/NameTree.h"

namespace vantrel {

enum CardNodeKind : std::uint32_t {
  kCardRootUnlisted = 0,
  kCardRootListed = 1,
  kFolderUnlisted = 2,
  kFolderListed = 3,
  kCardFile = 4,
};

// The card's attribute bits, as its listings report them.
inline constexpr std::uint8_t kCardAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kCardAttributeFolder = 0x10;

// Orders card names as the card panes show them: without regard to letter case. Bytes are read
// as Shift_JIS, the instrument's character set: a two-byte character compares by its 16-bit
// code and its full-width letters fold like ASCII ones. Returns <0, 0 or >0.
int CompareCardNames(std::string_view a, std::string_view b);

class CCardFolderTree : private CNameTree {
 public:
  CCardFolderTree();  // the card root "0:", not yet listed

  NameTreeNode* CardRoot() const { return cardRoot_; }

  // Adds an entry the card reported under `parent` (none: the card root) at its place in the
  // order: folders first, then files, each group by CompareCardNames, an entry after the
  // siblings of its group that compare equal. Attribute bit 0x10 makes an unlisted folder,
  // otherwise a file with `size`. Returns none when memory runs out or `parent` is a file.
  [[nodiscard]] NameTreeNode* AddCardEntry(std::string_view name, NameTreeNode* parent, std::uint8_t attribute,
                             std::uint32_t size);

  // One entry as a listing delivered it.
  struct ListedEntry {
    std::string_view name;
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;
  };
  // Adds the entries of one listing of `folder` (none: the card root) in the order AddCardEntry
  // would give them one after the other, sorting them once instead of walking the folder for
  // each: a folder of many entries fills in n log n. Into a folder that has entries already,
  // each is added by AddCardEntry. Entries that memory does not hold are left out.
  void AddListedEntries(NameTreeNode* folder, std::vector<ListedEntry> entries);

  // "0:" for the card root (and for none), "0:\DIR\FILE.MID" below it; no trailing backslash.
  std::string GetNodePath(NameTreeNode* node) const;
  std::uint32_t GetNodeKind(NameTreeNode* node) const;  // a CardNodeKind
  bool IsReadOnly(NameTreeNode* node) const;
  // The size the card reported for a file; -1 for the card root and folders.
  std::int32_t GetEntrySize(NameTreeNode* node) const;

  // Removing the card root, or none, empties the card root instead: the model keeps its root.
  void Remove(NameTreeNode* node);
  void RemoveChildren(NameTreeNode* node);  // none: the card root
  // A renamed entry keeps its place among its siblings. The card root cannot be renamed.
  [[nodiscard]] bool Rename(NameTreeNode* node, std::string_view name);

  // Navigation and the value word, as on any name tree. FirstChild(none) gives the card root.
  using CNameTree::ChildCount;
  using CNameTree::Depth;
  using CNameTree::FirstChild;
  using CNameTree::Name;
  using CNameTree::NextSibling;
  using CNameTree::Parent;
  using CNameTree::SetValue;
  using CNameTree::Value;

  // The tree's structure plus the card's rules: one card root "0:" of a root kind, folders
  // (kinds 2, 3, attribute 0x10) before files (kind 4, attribute without 0x10, no children).
  // Names are not checked for order, since a rename keeps an entry's place.
  [[nodiscard]] bool CheckInvariants() const;

 private:
  NameTreeNode* cardRoot_;
};

}  // namespace vantrel
