#include "transfer/ReceiveRun.h"

#include <algorithm>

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
        destination_(WithTrailingSlash(batch.computerFolder)) {
    for (NameTreeNode* node : files_) names_.emplace_back(model_.Name(node));
  }

 private:
  DestinationEntry LookUp(std::size_t i) override {
    // A name that cannot be a file here is reported when its turn comes; looking it up
    // could reach outside the destination.
    if (!IsSafeComputerFileName(names_[i])) return DestinationEntry::kNone;
    return ToDestinationEntry(LookUpComputerEntry(destination_ + names_[i]));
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

    // Equal is enough. A destination whose free space the system cannot tell is not tested:
    // a full disk then shows when the file is written, and nothing half-written remains.
    const auto free = FreeSpace();
    if (free && *free < total) {
      engine_.SendAbort();
      messages_.ShowMessage(kMessageDiskFull, names_.front());
      report_.outcome = TransferOutcome::kRefused;
      return false;
    }
    return AllocateBuffer(largest);
  }

  std::optional<std::uint64_t> FreeSpace() const {
    return context_.computerFreeSpace(destination_.empty() ? std::string(".") : destination_);
  }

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
        messages_.ShowMessage(kMessageReceived);
        report_.outcome = TransferOutcome::kCompleted;
        return;
      case kReceiveDiskFull:
        engine_.SendAbort();
        messages_.ShowMessage(kMessageDiskFull, CurrentName());
        break;
      case kReceiveCardFailed:
        if (Cancelled()) {
          engine_.SendCancel();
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
        engine_.SendAbort();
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
};

}  // namespace

TransferReport ReceiveRun(TransferContext& context, const ReceiveBatch& batch) {
  context.currentFolder = batch.computerFolder;
  Receiver receiver(context, batch);
  return receiver.Run();
}

}  // namespace vantrel
