#include "transfer/DropPlan.h"

#include <cctype>
#include <set>

#include "card/CardOperations.h"

namespace vantrel {
namespace {

std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return folded;
}

DropVerdict Refused(DropRefusal refusal, std::string_view shown) {
  // The message escapes what the name may hold.
  return DropVerdict{refusal, std::string(shown), {}};
}

}  // namespace

DropVerdict ScreenDroppedItems(const std::vector<DroppedItem>& items, const ComputerLookUps& computer) {
  // The names first: a drop with a URL from elsewhere or a long name is refused without a look
  // at a share that may be slow to answer.
  std::set<std::string> seen;
  for (const DroppedItem& item : items) {
    if (!item.local || item.path.empty()) return Refused(DropRefusal::kNotLocal, item.path);
    const std::string_view name = FileNameOf(item.path);
    // A path that ends in "/" names a folder, shown by its own name.
    if (name.empty()) {
      const std::string trimmed = item.path.substr(0, item.path.find_last_not_of('/') + 1);
      return Refused(DropRefusal::kFolder, trimmed.empty() ? item.path : std::string(FileNameOf(trimmed)));
    }
    if (!IsValidFileName(name)) return Refused(DropRefusal::kCardName, name);
    // Two files of one name would become one card file, the second replacing the first.
    if (!seen.insert(Folded(name)).second) return Refused(DropRefusal::kNamedTwice, name);
  }
  DropVerdict verdict;
  for (const DroppedItem& item : items) {
    const std::string_view name = FileNameOf(item.path);
    const std::optional<ComputerEntry> entry = computer.Entry(item.path);
    if (!entry || *entry == ComputerEntry::kNone) return Refused(DropRefusal::kMissing, name);
    if (*entry != ComputerEntry::kFile) return Refused(DropRefusal::kFolder, name);
    verdict.paths.push_back(item.path);
  }
  return verdict;
}

int MessageOfRefusal(DropRefusal refusal) {
  switch (refusal) {
    case DropRefusal::kNone:
      return 0;
    case DropRefusal::kNotLocal:
      return kMessageDropNotLocal;
    case DropRefusal::kMissing:
      return kMessageCannotFind;
    case DropRefusal::kFolder:
      return kMessageDropFolder;
    case DropRefusal::kCardName:
      return kMessageDropCardName;
    case DropRefusal::kNamedTwice:
      return kMessageDropNamedTwice;
  }
  return 0;
}

std::vector<std::string> TakeDroppedFiles(const std::vector<DroppedItem>& items, const ComputerLookUps& computer,
                                          MessagePresenter& messages) {
  if (items.empty()) {
    messages.ShowMessage(kMessageSelectFile);
    return {};
  }
  DropVerdict verdict = ScreenDroppedItems(items, computer);
  if (verdict.refusal != DropRefusal::kNone) {
    messages.ShowMessage(MessageOfRefusal(verdict.refusal), verdict.shown);
    return {};
  }
  return std::move(verdict.paths);
}

}  // namespace vantrel
