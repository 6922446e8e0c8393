#include "card/CardOperations.h"

#include <vector>

#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/StringNumbers.h"

namespace vantrel {

namespace {

constexpr char kSeparator = '\\';

bool IsFolderKind(std::uint32_t kind) { return kind < kCardFile; }

}  // namespace

bool CardOperations::RefusedWhileStepRuns() {
  if (!stepRunning_) return false;
  last_ = TxCancelled;
  return true;
}

void CardOperations::Step(const std::function<void()>& body) {
  // The callers' results start as cancelled: a body not run leaves them so.
  if (requestCancelled_) return;
  if (stepWindow_ == nullptr) {
    body();
    return;
  }
  stepRunning_ = true;
  bool cancelled = false;
  try {
    cancelled = RunCardStep(engine_, *stepWindow_, LoadString(kStringWaitingForCard), body, timing_);
  } catch (...) {
    stepRunning_ = false;
    throw;
  }
  stepRunning_ = false;
  if (cancelled && requestDepth_ > 0) requestCancelled_ = true;
}

ListingResult CardOperations::ListFolder(NameTreeNode* folder, std::uint32_t* received) {
  if (received != nullptr) *received = 0;
  if (stepRunning_) return {TxCancelled};  // see RefusedWhileStepRuns
  // A folder already listed needs no step.
  const std::uint32_t kind = tree_.GetNodeKind(folder == nullptr ? tree_.CardRoot() : folder);
  if (kind != kCardRootUnlisted && kind != kFolderUnlisted) return {};
  ListingResult listing;
  listing.result = TxCancelled;
  Step([&] { listing = ListOnCard(folder, received); });
  return listing;
}

ListingResult CardOperations::ListOnCard(NameTreeNode* folder, std::uint32_t* received) {
  if (folder == nullptr) folder = tree_.CardRoot();
  const std::uint32_t kind = tree_.GetNodeKind(folder);
  if (kind != kCardRootUnlisted && kind != kFolderUnlisted) return {};

  // The entries are gathered first and put in order once: one at a time, each would walk
  // the folder's entries before it.
  std::vector<protocol::ListEntry> entries;
  protocol::ListEntry entry;
  ListingResult listing;
  listing.result = engine_.ListFirst(tree_.GetNodePath(folder), &entry);
  if (received != nullptr) *received = 0;
  // A card that answers after the time-out would answer the next request with that entry or
  // that end: the next folder's listing, or a change, which would take it for its own answer.
  if (listing.result == TxTimeout) engine_.DropLateAnswer();
  if (CardDidNotAnswer(listing.result)) return listing;  // nothing known: the model keeps its own
  std::uint32_t count = 0;
  while (listing.result == TxOk) {
    // More entries than a folder can hold: the card is going round, not ending.
    if (count++ == kMostFolderEntries) {
      listing.result = TxTimeout;
      listing.capped = true;
      break;
    }
    entries.push_back(std::move(entry));
    listing.result = engine_.ListNext(&entry);
    if (listing.result == TxTimeout) engine_.DropLateAnswer();
  }
  listing.received = count;
  if (received != nullptr) *received = count;

  tree_.RemoveChildren(folder);
  std::vector<CCardFolderTree::ListedEntry> listed;
  listed.reserve(entries.size());
  for (const protocol::ListEntry& e : entries) {
    const std::string_view name = protocol::SplitCardPath(e.name).back();
    if (!name.empty() && name != "." && name != "..") listed.push_back({name, e.attribute, e.size});
  }
  tree_.AddListedEntries(folder, std::move(listed));

  if (folder == tree_.CardRoot()) {
    tree_.SetValue(folder, kCardRootListed);
  } else {
    tree_.SetValue(folder, (tree_.Value(folder) & 0xFFFF0000u) | kFolderListed);
  }
  return listing;
}

NameTreeNode* CardOperations::OpenPath(std::string_view path, ListingResult* listed) {
  if (listed != nullptr) *listed = {TxCancelled};
  if (stepRunning_) return nullptr;  // see RefusedWhileStepRuns
  BusyCursorScope busy(busy_);
  NameTreeNode* opened = nullptr;
  ListingResult rootListing;
  rootListing.result = TxCancelled;
  Step([&] {
    NameTreeNode* root = tree_.CardRoot();
    tree_.SetValue(root, kCardRootUnlisted);
    rootListing = ListOnCard(root, nullptr);
    if (rootListing.NotAnswered()) {
      // What the model held stays, as listed as it was.
      if (tree_.FirstChild(root) != nullptr) tree_.SetValue(root, kCardRootListed);
      return;
    }
    opened = OpenListedPath(path);
  });
  if (listed != nullptr) *listed = rootListing;
  return opened;
}

NameTreeNode* CardOperations::OpenListedPath(std::string_view path) {
  NameTreeNode* root = tree_.CardRoot();
  if (path.empty()) return nullptr;
  NameTreeNode* candidates = root;
  const std::vector<std::string_view> components = protocol::SplitCardPath(path);
  for (std::size_t i = 0; i < components.size(); ++i) {
    NameTreeNode* match = nullptr;
    for (NameTreeNode* node = candidates; node != nullptr; node = tree_.NextSibling(node)) {
      if (IsFolderKind(tree_.GetNodeKind(node)) && tree_.Name(node) == components[i]) {
        match = node;
        break;
      }
    }
    if (match == nullptr) return nullptr;
    // A folder the card did not list has no child to go on with: the walk ends at the next
    // component, and the caller learns from the node it gets.
    (void)ListOnCard(match, nullptr);
    candidates = tree_.FirstChild(match);
  }
  return FindNodeByPath(path);
}

NameTreeNode* CardOperations::FindNodeByPath(std::string_view path) const {
  NameTreeNode* node = nullptr;  // the hidden root
  for (std::string_view component : protocol::SplitCardPath(path)) {
    NameTreeNode* child = tree_.FirstChild(node);
    while (child != nullptr && CompareCardNames(tree_.Name(child), component) != 0) {
      child = tree_.NextSibling(child);
    }
    if (child == nullptr) return nullptr;
    node = child;
  }
  return node;
}

bool CardOperations::RenameEntry(NameTreeNode* node, std::string_view newName) {
  if (RefusedWhileStepRuns()) return false;
  // The card root has no name of its own on the card; a request for it would name the card.
  if (node == nullptr || node == tree_.CardRoot()) return false;
  const std::string oldPath = tree_.GetNodePath(node);
  const std::string newPath =
      oldPath.substr(0, oldPath.size() - protocol::SplitCardPath(oldPath).back().size()) +
      std::string(newName);
  // The worker writes only `result`; the caller's record follows once the step is over.
  TxResult result = TxCancelled;
  Step([&] {
    result = engine_.RenameCardEntry(oldPath, newPath);
    if (result == TxTimeout) engine_.DropLateAnswer();
    // The model fails only when memory runs out; the card has the new name either way, and
    // the next listing shows it.
    if (result == TxOk) (void)tree_.Rename(node, newName);
  });
  last_ = result;
  return result == TxOk;
}

NameTreeNode* CardOperations::CreateFolder(NameTreeNode* parent, std::string_view name) {
  if (RefusedWhileStepRuns()) return nullptr;
  BusyCursorScope busy(busy_);
  const std::string path = tree_.GetNodePath(parent) + kSeparator + std::string(name);
  NameTreeNode* created = nullptr;
  TxResult result = TxCancelled;
  Step([&] {
    result = engine_.CreateCardFolder(path);
    // A card that answers late must not answer the listing that follows with it.
    if (result == TxTimeout) engine_.DropLateAnswer();
    if (result == TxOk) created = tree_.AddCardEntry(name, parent, kCardAttributeFolder, 0);
  });
  last_ = result;
  return created;
}

bool CardOperations::DeleteEntry(NameTreeNode* node) {
  if (RefusedWhileStepRuns()) return false;
  // The card root is never deleted: "0:" is the whole card.
  if (node == nullptr || node == tree_.CardRoot()) return false;
  const std::string path = tree_.GetNodePath(node);
  const bool isFile = tree_.GetNodeKind(node) == kCardFile;
  TxResult result = TxCancelled;
  Step([&] {
    result = isFile ? engine_.DeleteFileOnCard(path) : engine_.DeleteCardFolder(path);
    if (result == TxTimeout) engine_.DropLateAnswer();
    if (result == TxOk) tree_.Remove(node);
  });
  last_ = result;
  return result == TxOk;
}

int ListingMessage(const ListingResult& listing) {
  if (listing.Complete()) return 0;
  // The user ended it: it is a listing cut short, not a card that did not answer.
  if (listing.Cancelled()) return kMessageListingIncomplete;
  return listing.NotAnswered() ? kMessageNoInstrument : kMessageListingIncomplete;
}

int FailureMessage(TxResult result, int refused) {
  if (result == TxCancelled) return 0;  // the user ended it and knows
  return CardDidNotAnswer(result) ? kMessageNoInstrument : refused;
}

std::size_t LongestListedFolderPath() {
  return kLongestRequest - protocol::BuildListFirstRequest(0, "").size();
}

std::size_t LongestReceivedFilePath() {
  return kLongestRequest - protocol::BuildFileSizeRequest(0, "").size();
}

namespace {

bool SameEntries(const CCardFolderTree& model, NameTreeNode* a, NameTreeNode* b) {
  if (model.ChildCount(a) != model.ChildCount(b)) return false;
  NameTreeNode* x = model.FirstChild(a);
  NameTreeNode* y = model.FirstChild(b);
  for (; x != nullptr && y != nullptr; x = model.NextSibling(x), y = model.NextSibling(y)) {
    // A listed folder and its unlisted twin are the same entry: only the listing differs.
    const bool xIsFolder = IsFolderKind(model.GetNodeKind(x));
    if (xIsFolder != IsFolderKind(model.GetNodeKind(y)) || model.Name(x) != model.Name(y) ||
        model.Value(x) >> 16 != model.Value(y) >> 16 ||
        (!xIsFolder && model.GetEntrySize(x) != model.GetEntrySize(y))) {
      return false;
    }
  }
  return x == nullptr && y == nullptr;
}

}  // namespace

NameTreeNode* RepeatedFolder(const CCardFolderTree& model, NameTreeNode* folder) {
  if (folder == nullptr || model.GetNodeKind(folder) == kCardFile) return nullptr;
  bool holdsAFolder = false;
  for (NameTreeNode* child = model.FirstChild(folder); child != nullptr && !holdsAFolder;
       child = model.NextSibling(child)) {
    holdsAFolder = IsFolderKind(model.GetNodeKind(child));
  }
  if (!holdsAFolder) return nullptr;
  for (NameTreeNode* above = model.Parent(folder); above != nullptr; above = model.Parent(above)) {
    if (SameEntries(model, folder, above)) return above;
  }
  return nullptr;
}

std::string ShownName(std::string_view name) { return EscapeControlCharacters(name); }

namespace {

bool IsAllowedNameCharacter(char c) {
  constexpr std::string_view kPunctuation = "$&#%'()-@_^{}~!";
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kPunctuation.find(c) != std::string_view::npos;
}

bool AllAllowed(std::string_view text) {
  for (char c : text) {
    if (!IsAllowedNameCharacter(c)) return false;
  }
  return true;
}

}  // namespace

bool IsValidFileName(std::string_view name) {
  const auto dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return base.size() >= 1 && base.size() <= 8 && extension.size() <= 3 && AllAllowed(base) &&
         AllAllowed(extension);
}

bool IsValidFolderName(std::string_view name) {
  return name.size() >= 1 && name.size() <= 8 && AllAllowed(name);
}

}  // namespace vantrel
