#include "transfer/ReceiveRun.h"

#include <algorithm>

#include "card/CardOperations.h"
#include "shell/StringNumbers.h"
#include "transfer/BatchRun.h"

namespace vantrel {

namespace {

DestinationEntry ToDestinationEntry(ComputerEntry entry) {
  switch (entry) {
    case ComputerEntry::kNone:
      return DestinationEntry::kNone;
    case ComputerEntry::kFile:
      return DestinationEntry::kFile;
    default:
      return DestinationEntry::kOther;
  }
}

std::string JoinNames(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += ", ";
    joined += line;
  }
  return joined;
}

std::uint32_t EntrySize(const CCardFolderTree& model, NameTreeNode* node) {
  return static_cast<std::uint32_t>(std::max<std::int32_t>(model.GetEntrySize(node), 0));
}

// One batch, from the plan to the last message.
class Receiver final : public BatchRun {
 public:
  Receiver(TransferContext& context, const ReceiveBatch& batch)
      : BatchRun(context, kProgressReceive),
        model_(*batch.cardModel),
        files_(batch.cardFiles),
        destination_(WithTrailingSlash(batch.computerFolder)),
        leftOut_(JoinNames(batch.leftOut)) {
    for (NameTreeNode* node : files_) names_.emplace_back(model_.Name(node));
  }

 private:
  DestinationEntry LookUp(std::size_t i) override {
    // A name that cannot be a file here is reported when its turn comes; looking it up
    // could reach outside the destination.
    if (!IsSafeComputerFileName(names_[i])) return DestinationEntry::kNone;
    // Every name is looked up at the first, side by side, so that a destination that stops
    // answering costs the answer time once for the batch. Such a destination: the names count
    // as taken, so nothing moves.
    if (!lookedUp_) {
      std::vector<std::string> paths;
      for (const std::string& name : names_) {
        if (IsSafeComputerFileName(name)) paths.push_back(destination_ + name);
      }
      std::vector<std::optional<ComputerEntry>> found = context_.computer.Entries(paths);
      entries_.resize(names_.size());
      for (std::size_t k = 0, next = 0; k < names_.size(); ++k) {
        if (IsSafeComputerFileName(names_[k])) entries_[k] = found[next++];
      }
      lookedUp_ = true;
    }
    const std::optional<ComputerEntry>& entry = entries_[i];
    return entry ? ToDestinationEntry(*entry) : DestinationEntry::kOther;
  }

  bool SizeBatch() override {
    std::uint64_t total = 0;
    std::uint32_t largest = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (plan_[i] == kPlanSkip) continue;
      const std::uint32_t size = EntrySize(model_, files_[i]);
      total += size;
      largest = std::max(largest, size);
    }
    ResetCounters(progress_, total);

    // Equal is enough. A destination whose free space the system cannot tell (or not in time)
    // is not tested: a full disk then shows when the file is written, and nothing half-written
    // remains.
    const auto free = context_.computer.FreeSpace(context_.computerFreeSpace, Destination());
    if (free && *free < total) {
      (void)engine_.SendAbort();  // best effort: nothing is received either way
      messages_.ShowMessage(kMessageDiskFull, names_.front());
      report_.outcome = TransferOutcome::kRefused;
      return false;
    }
    return AllocateBuffer(largest);
  }

  std::string Destination() const { return destination_.empty() ? std::string(".") : destination_; }
  std::optional<std::uint64_t> FreeSpace() const { return context_.computerFreeSpace(Destination()); }

  // Worker thread.
  int Work() override {
    engine_.ResetReplyQueue();
    for (std::size_t i = 0; i < files_.size(); ++i) {
      progress_.currentIndex.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
      if (plan_[i] == kPlanSkip) continue;
      if (progress_.continueFlag.load(std::memory_order_relaxed) == 0) return kReceiveCancelled;
      const std::string& name = names_[i];
      const std::string cardPath = model_.GetNodePath(files_[i]);
      const std::uint32_t size = EntrySize(model_, files_[i]);
      const auto free = FreeSpace();
      if (free && *free < size) return kReceiveDiskFull;
      // Checked before the card is asked: a name that cannot be a file here is refused as a
      // file that cannot be created, without moving its bytes for nothing.
      if (!IsSafeComputerFileName(name)) return CannotCreate(name);

      progress_.currentFileBytes.store(0, std::memory_order_relaxed);
      progress_.countersBusy.store(0, std::memory_order_relaxed);
      const TxResult received = engine_.ReceiveFile(cardPath, std::span(buffer_.data(), size));
      if (received != TxOk) {
        report_.failure = received;
        return kReceiveCardFailed;
      }
      progress_.countersBusy.store(1, std::memory_order_relaxed);
      progress_.doneBytes.fetch_add(progress_.currentFileBytes.exchange(0, std::memory_order_relaxed),
                                    std::memory_order_relaxed);
      progress_.countersBusy.store(0, std::memory_order_relaxed);

      switch (WriteFileWhole(destination_ + name, std::span(buffer_.data(), size))) {
        case WriteResult::kWritten:
          ++report_.filesMoved;
          break;
        case WriteResult::kDiskFull:
          messages_.ShowMessage(kMessageDiskFull, name);
          return kReceiveWriteFailed;
        case WriteResult::kCannotCreate:
        case WriteResult::kWriteFailed:
          return CannotCreate(name);
      }
    }
    return kReceiveDone;
  }

  int CannotCreate(const std::string& name) {
    messages_.ShowMessage(kStringCannotCreate, name);
    return kReceiveWriteFailed;
  }

  void Report(int result) override {
    switch (result) {
      case kReceiveDone:
        if (leftOut_.empty()) {
          messages_.ShowMessage(kMessageReceived);
        } else {
          messages_.ShowMessage(kMessageReceivedExcept, leftOut_);
        }
        report_.outcome = TransferOutcome::kCompleted;
        return;
      case kReceiveDiskFull:
        (void)engine_.SendAbort();  // best effort, as every goodbye to the card below
        messages_.ShowMessage(kMessageDiskFull, CurrentName());
        break;
      case kReceiveCardFailed:
        if (Cancelled()) {
          (void)engine_.SendCancel();
          messages_.ShowMessage(kMessageReceiveCancelled);
          engine_.ResetReplyQueue();
          report_.outcome = TransferOutcome::kCancelled;
          return;
        }
        if (engine_.DeviceGone()) {
          // Nothing can reach the instrument any more; the file was not written.
          messages_.ShowMessage(kMessageDeviceGone);
          break;
        }
        (void)engine_.SendAbort();
        messages_.ShowMessage(kMessageReceiveFailed);
        break;
      case kReceiveCancelled:
        messages_.ShowMessage(kMessageReceiveCancelled);
        report_.outcome = TransferOutcome::kCancelled;
        return;
      default:  // kReceiveWriteFailed: already told
        break;
    }
    report_.outcome = TransferOutcome::kFailed;
  }

  const CCardFolderTree& model_;
  const std::vector<NameTreeNode*>& files_;
  const std::string destination_;
  const std::string leftOut_;
  // What stands under each name at the destination; none where it has not answered in time.
  std::vector<std::optional<ComputerEntry>> entries_;
  bool lookedUp_ = false;
};

}  // namespace

Unreceivable ReceivedNames::Check(std::string_view name) {
  if (!IsSafeComputerFileName(name)) return Unreceivable::kNotAComputerName;
  if (!seen_.insert(std::string(name)).second) return Unreceivable::kListedTwice;
  return Unreceivable::kNone;
}

bool ReceivedNames::CardNameLess::operator()(const std::string& a, const std::string& b) const {
  return CompareCardNames(a, b) < 0;
}

void ScreenReceivedNames(ReceiveBatch& batch, const std::vector<NameTreeNode*>& chosen) {
  ReceivedNames names;
  for (NameTreeNode* node : chosen) {
    const std::string_view name = batch.cardModel->Name(node);
    if (names.Check(name) == Unreceivable::kNone) {
      batch.cardFiles.push_back(node);
    } else {
      batch.leftOut.push_back(ShownName(name));
    }
  }
}

TransferReport ReceiveRun(TransferContext& context, const ReceiveBatch& batch) {
  context.currentFolder = batch.computerFolder;
  // A destination on a share that does not answer is not found; nothing is asked of the card.
  // One that answers goes on as it is (a missing one fails at its first file).
  if (!batch.cardFiles.empty() &&
      !context.computer.IsFolder(batch.computerFolder.empty() ? std::string(".") : batch.computerFolder)) {
    context.ui.messages.ShowMessage(kMessageCannotFind, batch.computerFolder);
    TransferReport report;
    report.outcome = TransferOutcome::kRefused;
    return report;
  }
  Receiver receiver(context, batch);
  TransferReport report = receiver.Run();
  // Nothing was received, so no other last message names what was left out.
  if (!batch.leftOut.empty() && report.outcome == TransferOutcome::kNothingToDo) {
    context.ui.messages.ShowMessage(kMessageNotReceived, JoinNames(batch.leftOut));
    if (batch.cardFiles.empty()) report.outcome = TransferOutcome::kRefused;
  }
  return report;
}

}  // namespace vantrel
