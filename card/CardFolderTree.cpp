/*
 * CCardFolderTree keeps a model of the card's folders and files. Every node packs into its value
 * word the kind in the low 16 bits and the card's attribute byte in bits 16 to 23, while a file's
 * size goes in the user word. CompareCardNames gives the case-folded Shift_JIS order that
 * AddCardEntry and AddListedEntries use to place folders before files. Removal and rename are
 * wrapped so the card root "0:" always survives, and CheckInvariants verifies both the packing and
 * the ordering.
 */
#include "card/CardFolderTree.h"

#include <algorithm>
#include <new>
#include <vector>

namespace vantrel {

namespace {

// Bits 0-15 hold the kind and bits 16-23 the attribute. The size mask keeps GetEntrySize within
// the non-negative int32 range.
constexpr std::uint32_t kKindMask = 0xFFFF;
constexpr std::uint32_t kReadOnlyBit = std::uint32_t{kCardAttributeReadOnly} << 16;
constexpr std::uint32_t kFolderBit = std::uint32_t{kCardAttributeFolder} << 16;
constexpr std::uint32_t kSizeMask = 0x7FFFFFFF;

bool IsShiftJisLead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsShiftJisTrail(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// Reads the character at `at` and moves past it, giving its code with letter case folded. A
// lead byte without a valid trail byte counts as a character of its own.
std::uint32_t NextFoldedCode(std::string_view text, std::size_t& at) {
  // A lead byte at the end of the text, or one followed by an invalid trail byte, is returned as a
  // one-byte code.
  const auto first = static_cast<unsigned char>(text[at++]);
  if (IsShiftJisLead(first) && at < text.size() &&
      IsShiftJisTrail(static_cast<unsigned char>(text[at]))) {
    std::uint32_t code = std::uint32_t{first} << 8 | static_cast<unsigned char>(text[at++]);
    // For example, full-width 'A' at 0x8260 becomes 0x8281, the code of full-width 'a'.
    if (code >= 0x8260 && code <= 0x8279) code += 0x21;  // full-width A-Z to a-z
    return code;
  }
  // Upper case folds to lower, so '_' (0x5F) sorts before every letter (0x61 and up).
  if (first >= 'A' && first <= 'Z') return first + ('a' - 'A');
  return first;
}

bool IsFileKind(std::uint32_t value) { return (value & kKindMask) == kCardFile; }

}  // namespace

int CompareCardNames(std::string_view a, std::string_view b) {
  std::size_t atA = 0;
  std::size_t atB = 0;
  while (atA < a.size() && atB < b.size()) {
    const std::uint32_t codeA = NextFoldedCode(a, atA);
    const std::uint32_t codeB = NextFoldedCode(b, atB);
    if (codeA != codeB) return codeA < codeB ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one sorts first; "AB" and "ab" compare
  // equal.
  if (atA < a.size()) return 1;
  if (atB < b.size()) return -1;
  return 0;
}

// The card root hangs under the hidden root with kind 0. A failed insert throws, so cardRoot_ is
// never null afterwards.
CCardFolderTree::CCardFolderTree() : cardRoot_(Insert("0:", nullptr, kCardRootUnlisted)) {
  if (cardRoot_ == nullptr) throw std::bad_alloc();
}

NameTreeNode* CCardFolderTree::AddCardEntry(std::string_view name, NameTreeNode* parent,
                                            std::uint8_t attribute, std::uint32_t size) {
  if (parent == nullptr) parent = cardRoot_;
  // A file has no entries; one filed below it could never be reached by a card path.
  if (IsFileKind(Value(parent))) return nullptr;

  const bool isFolder = (attribute & kCardAttributeFolder) != 0;
  std::size_t position = 0;
  // `position` counts the siblings passed. A folder stops at the first file. An equal name does
  // not stop the walk, so the new entry lands after its equals.
  for (NameTreeNode* child = FirstChild(parent); child != nullptr;
       child = NextSibling(child), ++position) {
    const bool childIsFolder = !IsFileKind(Value(child));
    if (isFolder && !childIsFolder) break;
    if (isFolder == childIsFolder && CompareCardNames(Name(child), name) > 0) break;
  }
  const std::uint32_t kind = isFolder ? kFolderUnlisted : kCardFile;
  // A read-only folder with attribute 0x11 gets the value 0x00110002.
  NameTreeNode* node = Insert(name, parent, std::uint32_t{attribute} << 16 | kind, position);
  // Only files keep a size; folders and the root leave the user word alone, and GetEntrySize
  // ignores it for them.
  if (node != nullptr && !isFolder) SetUserWord(node, size);
  return node;
}

void CCardFolderTree::AddListedEntries(NameTreeNode* folder, std::vector<ListedEntry> entries) {
  if (folder == nullptr) folder = cardRoot_;
  if (IsFileKind(Value(folder))) return;
  // A folder that already has children needs each entry merged into place, so the one-pass sort is
  // not used.
  if (FirstChild(folder) != nullptr) {
    // An entry that memory does not hold is left out, as for a listing in one go.
    for (const ListedEntry& entry : entries) (void)AddCardEntry(entry.name, folder, entry.attribute, entry.size);
    return;
  }
  // Stable: entries that compare equal keep the order they came in, as one by one they would.
  std::stable_sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
    const bool aIsFolder = (a.attribute & kCardAttributeFolder) != 0;
    const bool bIsFolder = (b.attribute & kCardAttributeFolder) != 0;
    if (aIsFolder != bIsFolder) return aIsFolder;
    return CompareCardNames(a.name, b.name) < 0;
  });
  for (const ListedEntry& entry : entries) {
    const bool isFolder = (entry.attribute & kCardAttributeFolder) != 0;
    const std::uint32_t kind = isFolder ? kFolderUnlisted : kCardFile;
    NameTreeNode* node = Insert(entry.name, folder, std::uint32_t{entry.attribute} << 16 | kind);
    if (node != nullptr && !isFolder) SetUserWord(node, entry.size);
  }
}

std::string CCardFolderTree::GetNodePath(NameTreeNode* node) const {
  if (node == nullptr) node = cardRoot_;
  std::vector<std::string_view> names;
  // The walk collects names from the node up to the hidden root. FILE.MID in DIR gives "FILE.MID",
  // "DIR", "0:", which are joined in reverse as "0:\DIR\FILE.MID".
  for (; node != nullptr; node = Parent(node)) names.push_back(Name(node));
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '\\';
    path += *name;
  }
  return path;
}

std::uint32_t CCardFolderTree::GetNodeKind(NameTreeNode* node) const {
  return Value(node) & kKindMask;
}

bool CCardFolderTree::IsReadOnly(NameTreeNode* node) const {
  return (Value(node) & kReadOnlyBit) != 0;
}

std::int32_t CCardFolderTree::GetEntrySize(NameTreeNode* node) const {
  // Kinds 0 to 3 are the root and folders.
  if (GetNodeKind(node) < kCardFile) return -1;
  // The top bit is masked off, so a reported size above 0x7FFFFFFF loses that bit rather than
  // turning negative.
  return static_cast<std::int32_t>(UserWord(node) & kSizeMask);
}

void CCardFolderTree::Remove(NameTreeNode* node) {
  // Emptying the root instead of removing it keeps cardRoot_ valid for every later call.
  if (node == nullptr || node == cardRoot_) {
    CNameTree::RemoveChildren(cardRoot_);
    return;
  }
  CNameTree::Remove(node);
}

void CCardFolderTree::RemoveChildren(NameTreeNode* node) {
  CNameTree::RemoveChildren(node ? node : cardRoot_);
}

bool CCardFolderTree::Rename(NameTreeNode* node, std::string_view name) {
  // Refused so that the name "0:", which CheckInvariants requires, stays unchanged.
  if (node == cardRoot_) return false;
  return CNameTree::Rename(node, name);
}

bool CCardFolderTree::CheckInvariants() const {
  if (!CNameTree::CheckInvariants()) return false;
  // The hidden root must hold the card root and nothing else.
  if (FirstChild(nullptr) != cardRoot_ || ChildCount(nullptr) != 1) return false;
  if (Name(cardRoot_) != "0:" || GetNodeKind(cardRoot_) > kCardRootListed) return false;

  // The check walks depth-first with an explicit stack instead of recursion.
  std::vector<NameTreeNode*> folders{cardRoot_};
  while (!folders.empty()) {
    NameTreeNode* folder = folders.back();
    folders.pop_back();
    bool seenFile = false;
    for (NameTreeNode* child = FirstChild(folder); child != nullptr; child = NextSibling(child)) {
      const std::uint32_t value = Value(child);
      const std::uint32_t kind = value & kKindMask;
      const bool folderBit = (value & kFolderBit) != 0;
      // The attribute byte fills only bits 16-23, so any bit above that is invalid.
      if (value >> 24 != 0) return false;
      if (kind == kCardFile) {
        if (folderBit || ChildCount(child) != 0) return false;
        seenFile = true;
      } else if (kind == kFolderUnlisted || kind == kFolderListed) {
        // A folder that follows a file breaks the folders-first order.
        if (!folderBit || seenFile) return false;
        folders.push_back(child);
      } else {
        return false;
      }
    }
  }
  return true;
}

}  // namespace vantrel
