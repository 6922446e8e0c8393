#include "transfer/TransmitRun.h"

#include <algorithm>
#include <cstdio>
#include <new>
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
        paths_(batch.computerPaths),
        verify_(batch.verify || context.verifyAfterTransmit) {
    destination_ = batch.cardDestination;
    if (!destination_.empty() && destination_.back() != '\\') destination_ += '\\';
    for (const std::string& path : paths_) {
      names_.emplace_back(FileNameOf(path));
      cardPaths_.push_back(destination_ + names_.back());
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
      const auto sizes = context_.computer.FileSizes(paths_);  // side by side, one deadline
      for (std::size_t i = 0; i < paths_.size(); ++i) {
        if (plan_[i] == kPlanSkip) continue;
        // A file on a share that does not answer counts as none here; reading it on the
        // worker then tells.
        if (const auto size = sizes[i].value_or(std::nullopt)) {
          total += *size;
          largest = std::max(largest, *size);
          // The card is told a file's size in 28 bits; no card holds a larger one.
          if (*size > protocol::kLargestNumber28 && !tooLarge) tooLarge = i;
        }
        free += ReplacedSize(i);
      }
      ResetCounters(progress_, verify_ ? total * 2 : total);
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
    if (!AllocateBuffer(largest)) return false;
    if (!verify_) return true;
    try {
      readBack_.resize(static_cast<std::size_t>(largest));
      return true;
    } catch (const std::bad_alloc&) {
      messages_.ShowMessage(kMessageMemoryOverflow);
      report_.outcome = TransferOutcome::kFailed;
      return false;
    }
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

      progress_.currentFileBytes.store(0, std::memory_order_relaxed);
      progress_.countersBusy.store(0, std::memory_order_relaxed);
      const std::span<const std::uint8_t> data(buffer_.data(), size);
      const int sent = plan_[i] == kPlanReplace ? Replace(i, data, cardFree >= size) : SendNew(i, data);
      if (sent != kTransmitDone) return sent;
      // Counters busy stays 1 until the next file starts, so the progress holds still between.
      progress_.countersBusy.store(1, std::memory_order_relaxed);
      // Moved into the done bytes, so that a batch that stops before the next file does not
      // count this one twice in its last position.
      progress_.doneBytes.fetch_add(progress_.currentFileBytes.exchange(0, std::memory_order_relaxed),
                                    std::memory_order_relaxed);
      ++report_.filesMoved;
      if (verify_) {
        if (const int verified = ReadBack(i, data); verified != kTransmitDone) return verified;
      }
    }
    return kTransmitDone;
  }

  // Worker thread: reads the stored file back into memory and compares it with what was sent.
  // A card that will not send it back, or sends another size, has not stored what was sent.
  int ReadBack(std::size_t i, std::span<const std::uint8_t> sent) {
    progress_.countersBusy.store(0, std::memory_order_relaxed);
    const std::span<std::uint8_t> back(readBack_.data(), sent.size());
    const TxResult received = engine_.ReceiveFile(cardPaths_[i], back);
    progress_.countersBusy.store(1, std::memory_order_relaxed);
    progress_.doneBytes.fetch_add(progress_.currentFileBytes.exchange(0, std::memory_order_relaxed),
                                  std::memory_order_relaxed);
    if (received == TxOk && std::equal(sent.begin(), sent.end(), back.begin())) return kTransmitDone;
    // The file is stored whole either way: a cancel or a lost card ends the batch here.
    if (Cancelled()) return kTransmitCancelled;
    if (received == TxTimeout || received == TxSendFailed) {
      report_.failure = received;
      return kTransmitFailed;
    }
    report_.differing.push_back(cardPaths_[i]);
    return kTransmitDone;
  }

  // Worker thread: sends a file the card does not have yet. A file that does not arrive whole
  // is removed again, so no piece of it stays under its name.
  int SendNew(std::size_t i, std::span<const std::uint8_t> data) {
    const TxResult sent = engine_.TransmitFile(cardPaths_[i], data);
    if (sent == TxOk) return kTransmitDone;
    report_.failure = sent;
    RemoveAfterFailure(cardPaths_[i]);
    return kTransmitFailed;
  }

  // Worker thread: replaces a card file. Where the card has room for both copies, the new one
  // goes under a temporary name and takes the old one's place only once it has arrived whole,
  // so a failure leaves the old file as it was. Otherwise the user is asked before the old file
  // is deleted first.
  int Replace(std::size_t i, std::span<const std::uint8_t> data, bool roomForBoth) {
    const std::string& cardPath = cardPaths_[i];
    if (!roomForBoth) {
      if (messages_.ShowMessage(kMessageNoRoomForBoth, names_[i]) != kBoxOk) return kTransmitCancelled;
      const TxResult deleted = engine_.DeleteFileOnCard(cardPath);
      if (deleted != TxOk) {
        report_.failure = deleted;
        return kTransmitFailed;
      }
      const TxResult sent = engine_.TransmitFile(cardPath, data);
      if (sent == TxOk) return kTransmitDone;
      report_.failure = sent;
      lostName_ = names_[i];
      RemoveAfterFailure(cardPath);
      return kTransmitFailed;
    }

    const std::string temporary = TemporaryPath();
    TxResult result = engine_.TransmitFile(temporary, data);
    if (result != TxOk) {
      report_.failure = result;
      RemoveAfterFailure(temporary);
      return kTransmitFailed;
    }
    // The new file is whole on the card: from here on it is put in place even when the user
    // has pressed Cancel meanwhile.
    result = engine_.DeleteFileOnCard(cardPath);
    if (result != TxOk) {
      // The old file is still there: the new one goes again.
      report_.failure = result;
      // Best effort: the failure is reported either way, and the old file is still in place.
      (void)engine_.DeleteFileOnCard(temporary);
      return kTransmitFailed;
    }
    result = engine_.RenameCardEntry(temporary, cardPath);
    if (result == TxOk) return kTransmitDone;
    if (CardDidNotAnswer(result)) {
      // The card may have renamed it all the same: its folder tells. Where the new file still
      // has its temporary name, the rename goes once more.
      switch (RenameHappened(temporary, cardPath)) {
        case Renamed::kYes:
          return kTransmitDone;
        case Renamed::kNo:
          result = engine_.RenameCardEntry(temporary, cardPath);
          if (result == TxOk) return kTransmitDone;
          if (result == TxTimeout) engine_.DropLateAnswer();
          break;
        case Renamed::kUnknown:
          break;
      }
    }
    // The old file is gone and the new one is the only copy on the card: it stays, under its
    // temporary name, which the user is told.
    report_.failure = result;
    strandedPath_ = temporary;
    strandedName_ = cardPath;
    return kTransmitFailed;
  }

  enum class Renamed { kYes, kNo, kUnknown };

  // Worker thread: after a rename the card did not answer, lists the destination folder to see
  // which of the two names it holds.
  Renamed RenameHappened(const std::string& temporary, const std::string& cardPath) {
    // A late answer to the rename would end the listing as if it were the folder's end.
    engine_.DropLateAnswer();
    std::string folder = destination_;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    const std::string_view temporaryName = protocol::SplitCardPath(temporary).back();
    const std::string_view newName = protocol::SplitCardPath(cardPath).back();
    bool hasTemporary = false, hasNew = false;
    protocol::ListEntry entry;
    TxResult listed = engine_.ListFirst(folder, &entry);
    for (std::uint32_t count = 0; listed == TxOk && count < kMostFolderEntries; ++count) {
      const std::string_view name = protocol::SplitCardPath(entry.name).back();
      if (CompareCardNames(name, temporaryName) == 0) hasTemporary = true;
      if (CompareCardNames(name, newName) == 0) hasNew = true;
      listed = engine_.ListNext(&entry);
    }
    // Only a listing the card ended itself shows every name.
    if (listed != TxRefused) {
      if (listed == TxTimeout) engine_.DropLateAnswer();
      return Renamed::kUnknown;
    }
    if (hasNew && !hasTemporary) return Renamed::kYes;
    if (hasTemporary && !hasNew) return Renamed::kNo;
    return Renamed::kUnknown;
  }

  // Worker thread: after a file did not arrive, what of it reached the card is deleted. A
  // cancelled file is left to Report, which first tells the card that the transfer is over. A
  // file the card never began (it refused the request) is not touched: a file of that name the
  // listing did not show would go with it.
  void RemoveAfterFailure(const std::string& cardPath) {
    if (Cancelled()) return;
    const bool begun = progress_.partiallyWritten ||
                       progress_.currentFileBytes.load(std::memory_order_relaxed) > 0;
    if (!begun) return;
    // Best effort: the failure that brought us here is what is reported.
    (void)engine_.SendAbort();
    (void)engine_.DeleteFileOnCard(cardPath);
    progress_.partiallyWritten = false;
    progress_.partiallyWrittenPath.clear();
  }

  // A card path in the destination folder that names nothing the listing showed and no file of
  // the batch: "~VT0000.TMP", "~VT0001.TMP", ...
  std::string TemporaryPath() const {
    for (unsigned n = 0;; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "~VT%04u.TMP", n % 10000);
      const std::string path = destination_ + name;
      if (operations_.FindNodeByPath(path) != nullptr) continue;
      if (std::any_of(cardPaths_.begin(), cardPaths_.end(),
                      [&](const std::string& p) { return CompareCardNames(p, path) == 0; })) {
        continue;
      }
      return path;
    }
  }

  void DeletePartialFile() {
    // Best effort: the user cancelled, and is told so whether or not the rest goes.
    if (progress_.partiallyWritten) (void)engine_.DeleteFileOnCard(progress_.partiallyWrittenPath);
  }

  void Report(int result) override {
    switch (result) {
      case kTransmitDone:
        if (report_.differing.empty()) {
          messages_.ShowMessage(kMessageTransmitted);
        } else {
          std::string names;
          for (const std::string& path : report_.differing) names += (names.empty() ? "" : ", ") + path;
          messages_.ShowMessage(kMessageVerifyDiffers, names);
        }
        report_.outcome = TransferOutcome::kCompleted;
        return;
      case kTransmitCardFull:
        messages_.ShowMessage(kMessageCardFull, CurrentName());
        break;
      case kTransmitFailed:
        // The only copy of the new file is on the card under another name: that comes first,
        // also when the user pressed Cancel meanwhile.
        if (!strandedPath_.empty()) {
          messages_.ShowMessage(kMessageNewFileUnderTemporaryName, strandedPath_ + " → " + strandedName_);
          break;
        }
        if (Cancelled()) {
          (void)engine_.SendCancel();  // best effort, as the deletion after it
          DeletePartialFile();
          messages_.ShowMessage(kMessageTransmitCancelled);
          report_.outcome = TransferOutcome::kCancelled;
          return;
        }
        if (!lostName_.empty()) {
          messages_.ShowMessage(kMessageReplacedFileLost, lostName_);
        } else {
          messages_.ShowMessage(engine_.DeviceGone() ? kMessageDeviceGone : kMessageTransmitFailed);
        }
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
  std::string destination_;
  std::vector<std::string> cardPaths_;
  const bool verify_;
  // Where a stored file is read back to, as large as the batch's largest file.
  std::vector<std::uint8_t> readBack_;
  // The card file the user agreed to delete before its replacement, which then did not arrive.
  std::string lostName_;
  // A replacement that arrived whole but could not be renamed after the old file was deleted:
  // the card path it is under, and the one it was meant to have.
  std::string strandedPath_;
  std::string strandedName_;
};

}  // namespace

TransferReport TransmitRun(TransferContext& context, const TransmitBatch& batch) {
  context.currentFolder = batch.computerFolder;
  Transmitter transmitter(context, batch);
  return transmitter.Run();
}

}  // namespace vantrel
