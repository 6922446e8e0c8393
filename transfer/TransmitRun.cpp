#include "transfer/TransmitRun.h"

#include <algorithm>
#include <optional>

#include "card/CardOperations.h"
#include "transfer/BatchRun.h"

namespace vantrel {

namespace {

// One batch, from the plan to the last message.
class Transmitter final : public BatchRun {
 public:
  Transmitter(TransferContext& context, const TransmitBatch& batch)
      : BatchRun(context, kProgressTransmit),
        model_(*batch.cardModel),
        operations_(*batch.cardModel, context.engine, context.ui.busy),
        paths_(batch.computerPaths) {
    std::string destination = batch.cardDestination;
    if (!destination.empty() && destination.back() != '\\') destination += '\\';
    for (const std::string& path : paths_) {
      names_.emplace_back(FileNameOf(path));
      cardPaths_.push_back(destination + names_.back());
    }
  }

 private:
  DestinationEntry LookUp(std::size_t i) override {
    NameTreeNode* node = operations_.FindNodeByPath(cardPaths_[i]);
    if (node == nullptr) return DestinationEntry::kNone;
    return model_.GetNodeKind(node) == kCardFile ? DestinationEntry::kFile : DestinationEntry::kOther;
  }

  // The room a replaced card file gives back: the size the listing reported for it.
  std::uint64_t ReplacedSize(std::size_t i) const {
    NameTreeNode* node = operations_.FindNodeByPath(cardPaths_[i]);
    const std::int32_t size = node == nullptr ? -1 : model_.GetEntrySize(node);
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
  }

  bool SizeBatch() override {
    std::uint32_t cardFree = 0;
    const TxResult asked = engine_.QueryFreeSpace(&cardFree);
    bool fits = false;
    std::uint64_t largest = 0;
    if (asked != TxOk && engine_.Interrupted()) {
      messages_.ShowMessage(kMessageTransmitCancelled);
      report_.outcome = TransferOutcome::kCancelled;
      return false;
    }
    if (asked != TxOk) {
      report_.failure = asked;
      messages_.ShowMessage(engine_.DeviceGone() ? kMessageDeviceGone : kMessageTransmitFailed);
    } else {
      std::uint64_t total = 0;
      std::uint64_t free = cardFree;
      std::optional<std::size_t> tooLarge;
      for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (plan_[i] == kPlanSkip) continue;
        if (const auto size = ComputerFileSize(paths_[i])) {
          total += *size;
          largest = std::max(largest, *size);
          // The card is told a file's size in 28 bits; no card holds a larger one.
          if (*size > protocol::kLargestNumber28 && !tooLarge) tooLarge = i;
        }
        free += ReplacedSize(i);
      }
      ResetCounters(progress_, total);
      fits = free >= total;
      if (tooLarge) {
        messages_.ShowMessage(kMessageCardFull, names_[*tooLarge]);
        report_.outcome = TransferOutcome::kRefused;
        return false;
      }
    }
    if (!fits) {
      messages_.ShowMessage(kMessageCardFull, names_.front());
      report_.outcome = asked == TxOk ? TransferOutcome::kRefused : TransferOutcome::kFailed;
      return false;
    }
    // Only a batch that fits is given its buffer, so a huge file never costs the memory.
    return AllocateBuffer(largest);
  }

  // Worker thread.
  int Work() override {
    progress_.partiallyWritten = false;
    progress_.partiallyWrittenPath.clear();
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      progress_.currentIndex.store(static_cast<std::uint32_t>(i), std::memory_order_relaxed);
      if (plan_[i] == kPlanSkip) continue;
      if (progress_.continueFlag.load(std::memory_order_relaxed) == 0) return kTransmitCancelled;

      std::uint32_t size = 0;
      switch (ReadFileWhole(paths_[i], buffer_, size)) {
        case ReadResult::kRead:
          break;
        case ReadResult::kCannotOpen:
          messages_.ShowMessage(kMessageCannotOpen);
          return kTransmitFailed;
        case ReadResult::kTooLarge:  // it grew since the batch was sized
        case ReadResult::kReadFailed:
          return kTransmitFailed;
      }

      std::uint32_t cardFree = 0;
      const TxResult asked = engine_.QueryFreeSpace(&cardFree);
      if (asked != TxOk) {
        report_.failure = asked;
        return kTransmitFailed;
      }
      if (std::uint64_t{cardFree} + ReplacedSize(i) < size) return kTransmitCardFull;
      // Cancelled while the free space was asked for: the card file to be replaced stays, as
      // its replacement will not be sent.
      if (Cancelled()) return kTransmitCancelled;
      if (plan_[i] == kPlanReplace) engine_.DeleteFileOnCard(cardPaths_[i]);

      progress_.currentFileBytes.store(0, std::memory_order_relaxed);
      progress_.countersBusy.store(0, std::memory_order_relaxed);
      const TxResult sent = engine_.TransmitFile(cardPaths_[i], std::span(buffer_.data(), size));
      if (sent != TxOk) {
        report_.failure = sent;
        return kTransmitFailed;
      }
      // Counters busy stays 1 until the next file starts, so the progress holds still between.
      progress_.countersBusy.store(1, std::memory_order_relaxed);
      // Moved into the done bytes, so that a batch that stops before the next file does not
      // count this one twice in its last position.
      progress_.doneBytes.fetch_add(progress_.currentFileBytes.exchange(0, std::memory_order_relaxed),
                                    std::memory_order_relaxed);
      ++report_.filesMoved;
    }
    return kTransmitDone;
  }

  void DeletePartialFile() {
    if (progress_.partiallyWritten) engine_.DeleteFileOnCard(progress_.partiallyWrittenPath);
  }

  void Report(int result) override {
    switch (result) {
      case kTransmitDone:
        messages_.ShowMessage(kMessageTransmitted);
        report_.outcome = TransferOutcome::kCompleted;
        return;
      case kTransmitCardFull:
        messages_.ShowMessage(kMessageCardFull, CurrentName());
        break;
      case kTransmitFailed:
        if (Cancelled()) {
          engine_.SendCancel();
          DeletePartialFile();
          messages_.ShowMessage(kMessageTransmitCancelled);
          report_.outcome = TransferOutcome::kCancelled;
          return;
        }
        messages_.ShowMessage(engine_.DeviceGone() ? kMessageDeviceGone : kMessageTransmitFailed);
        break;
      default:  // kTransmitCancelled
        DeletePartialFile();
        messages_.ShowMessage(kMessageTransmitCancelled);
        report_.outcome = TransferOutcome::kCancelled;
        return;
    }
    report_.outcome = TransferOutcome::kFailed;
  }

  const CCardFolderTree& model_;
  const CardOperations operations_;
  const std::vector<std::string>& paths_;
  std::vector<std::string> cardPaths_;
};

}  // namespace

TransferReport TransmitRun(TransferContext& context, const TransmitBatch& batch) {
  context.currentFolder = batch.computerFolder;
  Transmitter transmitter(context, batch);
  return transmitter.Run();
}

}  // namespace vantrel
