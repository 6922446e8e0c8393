// The transactions: each sets its type, clears the reply state, sends its request and then
// takes replies one at a time until one ends it or its deadline passes. Between replies the
// thread sleeps on the reply queue until the next message or the next deadline.

#include "protocol/TransactionEngine.h"

#include <algorithm>

#include "protocol/Codec.h"
#include "shell/UserInterface.h"

namespace vantrel {

using protocol::MessageKind;

void TransactionEngine::Begin(TransactionType type) {
  // Whatever is still queued when an exchange begins answered an earlier one after its
  // deadline; read now it would end this one as a success or with another request's values.
  // The later steps of a transfer keep what came since its first step, such as a stop.
  if (type != TxSendData && type != TxReceiveData && type != TxEndTransmit) replies_.Discard();
  type_ = type;
  state_.replyArrived = false;
  state_.positive = false;
  state_.waitRequested = false;
  state_.resumeRequested = false;
  state_.rxBlockNumber = 0;
  state_.rxDestination = {};
  state_.rxTotal = 0;
}

void TransactionEngine::AwaitReply(std::uint32_t start, std::uint32_t limit, bool watchCancel,
                                   std::uint32_t slice, bool watchInterrupt) {
  if (!replies_.Empty()) return;
  const std::uint32_t elapsed = Elapsed(start, clock_.Now());
  if (elapsed > limit) return;
  // A deadline passes when elapsed exceeds the limit, one millisecond after it is reached.
  const std::uint32_t untilPassed = limit - elapsed + 1;
  replyWait_.watchCancel = watchCancel;
  replyWait_.watchInterrupt = watchInterrupt;
  replyWait_.watchStepCancel = watchInterrupt;
  replyWait_.watchReplies = true;
  clock_.WaitFor(replyWait_, std::min(untilPassed, slice));
}

bool TransactionEngine::PauseUnlessCancelled(std::uint32_t ms, bool watchInterrupt) {
  const std::uint32_t start = clock_.Now();
  for (;;) {
    if (StepCancelled() || (watchInterrupt && Interrupted()) || DeviceGone()) return false;
    const std::uint32_t elapsed = Elapsed(start, clock_.Now());
    if (elapsed >= ms) return true;
    replyWait_.watchCancel = false;
    replyWait_.watchInterrupt = watchInterrupt;
    replyWait_.watchStepCancel = true;
    replyWait_.watchReplies = false;
    clock_.WaitFor(replyWait_, ms - elapsed);
  }
}

bool TransactionEngine::DropUnansweredLateAnswer() {
  if (!lateAnswerDue_) return true;
  // An interrupted engine's clean-ups and a device that is gone do not wait for it.
  while (replies_.Empty() && !Passed(lateSince_, lateLimit_) && !Interrupted() && !DeviceGone()) {
    if (StepCancelled()) return false;
    AwaitReply(lateSince_, lateLimit_, false);
  }
  replies_.Discard();
  lateAnswerDue_ = false;
  return true;
}

bool TransactionEngine::AwaitProbeAnswer(std::uint32_t limit, WaitWindow* wait) {
  const std::uint32_t start = clock_.Now();
  for (;;) {
    PollReply();
    if (wait != nullptr) {
      wait->ProcessPendingEvents();
      if (wait->CancelRequested()) CancelStep();
    }
    if (state_.replyArrived) return true;
    if (Passed(start, limit) || Interrupted() || StepCancelled() || DeviceGone()) return false;
    // The wait window needs its events handled while the instrument is looked for.
    AwaitReply(start, limit, false, wait != nullptr ? kWaitWindowSlice : UINT32_MAX);
  }
}

bool TransactionEngine::ProbeDevice(int device, WaitWindow* wait) {
  // A probe begins a connection: a device that went away before may be back. If it is not,
  // the probe's send says so again at once.
  deviceGone_.store(false, std::memory_order_relaxed);
  Begin(TxProbe);
  if (!Send(protocol::BuildProbeRequest(device))) return false;
  return AwaitProbeAnswer(kProbeLimit, wait);
}

bool TransactionEngine::EnterRemoteMode(int device, WaitWindow* wait) {
  Begin(TxRemoteMode);
  if (!Send(protocol::BuildRemoteModeSet(device, 1))) return false;
  // The instrument needs a moment to change mode before it answers the query.
  if (!PauseUnlessCancelled(kRemoteModeQueryDelay, true)) return false;
  if (!Send(protocol::BuildModeQuery(device))) return false;
  return AwaitProbeAnswer(kRemoteModeLimit, wait);
}

// One request and the wait for the reply that ends it. Only the transmit handshakes see HsWait,
// which extends their limit up to kHandshakeLimit; a command's handlers never ask to wait. The
// handshakes belong to a transfer, so the user's cancel ends them too. An exchange begun after
// an interrupt is a clean-up and gets a short limit instead of being cut off.
TxResult TransactionEngine::Exchange(TransactionType type, const protocol::Bytes& request,
                                     std::uint32_t limit) {
  Begin(type);
  // A cancelled step asks the card nothing more.
  if (StepCancelled()) return TxCancelled;
  // A request cancelled earlier may still be answered; read now, that answer would be this
  // one's. The wait for it belongs to this step, so the cancelled one ended at once.
  if (!DropUnansweredLateAnswer()) return TxCancelled;
  // The card cannot answer before it has read what is still on the cable ahead of the request,
  // such as the blocks of an unpaced file before its end.
  const std::uint32_t ahead = CableBacklog();
  if (!Send(request)) return StepCancelled() ? TxCancelled : TxSendFailed;
  const bool handshake = type == TxBeginTransmit || type == TxEndTransmit;
  const bool cleanUp = Interrupted();
  limit = cleanUp ? std::min(limit, kInterruptedLimit) : limit + ahead;
  const std::uint32_t start = clock_.Now();
  for (;;) {
    PollReply();
    // An answer shows that the card has read the request and all that went before it. At the
    // end of a file only its completion, or the request for it again, answers the end: a stop
    // or a wait may have come from a block while the rest was still on its way.
    const bool answered = type == TxEndTransmit ? state_.positive || state_.resumeRequested
                                                : state_.replyArrived || state_.waitRequested;
    if (answered) cableBacklogMicroseconds_ = 0;
    if (state_.waitRequested) {
      state_.waitRequested = false;
      limit = std::min(limit + kWaitExtension, cleanUp ? kInterruptedLimit : kHandshakeLimit);
    } else if (state_.replyArrived) {
      if (type == TxEndTransmit && state_.resumeRequested) return TxResend;
      return state_.positive ? TxOk : TxRefused;
    }
    if ((!cleanUp && Interrupted()) || (handshake && !Continuing())) return TxRefused;
    if (!cleanUp && StepCancelled()) {
      // The card has the request and may answer it yet: as late as the request's own limit (a
      // new folder's is long), and at least a command's time after the cancel.
      lateAnswerDue_ = true;
      lateSince_ = start;
      lateLimit_ = std::max(limit, clock_.Now() - start + kCommandLimit);
      return TxCancelled;
    }
    if (DeviceGone()) return TxSendFailed;
    if (Passed(start, limit)) return TxTimeout;
    AwaitReply(start, limit, handshake, UINT32_MAX, !cleanUp);
  }
}

TxResult TransactionEngine::CreateCardFolder(std::string_view path) {
  return Exchange(TxCreateFolder, protocol::BuildCreateFolderRequest(deviceNumber_, path),
                 kCreateFolderLimit);
}

TxResult TransactionEngine::DeleteFileOnCard(std::string_view path) {
  return Exchange(TxDeleteFile, protocol::BuildDeleteFileRequest(deviceNumber_, path), kCommandLimit);
}

TxResult TransactionEngine::RenameCardEntry(std::string_view oldPath, std::string_view newPath) {
  return Exchange(TxRename, protocol::BuildRenameRequest(deviceNumber_, oldPath, newPath),
                 kCommandLimit);
}

TxResult TransactionEngine::DeleteCardFolder(std::string_view path) {
  return Exchange(TxDeleteFolder, protocol::BuildDeleteFolderRequest(deviceNumber_, path),
                 kCommandLimit);
}

namespace {

void CopyEntry(const TransactionState& state, protocol::ListEntry* entry) {
  if (entry == nullptr) return;
  entry->name = state.replyName;
  entry->size = state.replyNumber;
  entry->attribute = state.replyAttribute;
}

}  // namespace

TxResult TransactionEngine::ListFirst(std::string_view folderPath, protocol::ListEntry* entry) {
  TxResult result =
      Exchange(TxListFirst, protocol::BuildListFirstRequest(deviceNumber_, folderPath), kCommandLimit);
  if (result == TxOk) CopyEntry(state_, entry);
  return result;
}

TxResult TransactionEngine::ListNext(protocol::ListEntry* entry) {
  TxResult result = Exchange(TxListNext, protocol::BuildListNextRequest(deviceNumber_), kCommandLimit);
  if (result == TxOk) CopyEntry(state_, entry);
  return result;
}

TxResult TransactionEngine::QueryFreeSpace(std::uint32_t* freeBytes) {
  TxResult result =
      Exchange(TxFreeSpace, protocol::BuildFreeSpaceRequest(deviceNumber_), kCommandLimit);
  if (result == TxOk && freeBytes != nullptr) *freeBytes = state_.replyNumber;
  return result;
}

TxResult TransactionEngine::QueryFileSize(std::string_view path, std::uint32_t* size) {
  TxResult result =
      Exchange(TxFileSize, protocol::BuildFileSizeRequest(deviceNumber_, path), kCommandLimit);
  if (result == TxOk && size != nullptr) *size = state_.replyNumber;
  return result;
}

TxResult TransactionEngine::BeginTransmit(std::uint32_t size, std::string_view path) {
  return Exchange(TxBeginTransmit, protocol::BuildTransmitRequest(deviceNumber_, size, path),
                   kCommandLimit);
}

TxResult TransactionEngine::EndTransmit() {
  return Exchange(TxEndTransmit, protocol::BuildHandshake(MessageKind::HsEnd, deviceNumber_),
                   kEndTransmitLimit);
}

TxResult TransactionEngine::SendHandshake(MessageKind kind, bool goIdle) {
  // Once the exchange is over nothing that still arrives may be read as an answer.
  if (goIdle) type_ = TxIdle;
  return Send(protocol::BuildHandshake(kind, deviceNumber_)) ? TxOk : TxSendFailed;
}

TxResult TransactionEngine::SendReady() { return SendHandshake(MessageKind::HsReady, false); }
TxResult TransactionEngine::SendComplete() { return SendHandshake(MessageKind::HsComplete, true); }
TxResult TransactionEngine::SendCancel() { return SendHandshake(MessageKind::HsCancel, true); }
TxResult TransactionEngine::SendAbort() { return SendHandshake(MessageKind::HsAbort, true); }

TxResult TransactionEngine::SendFileData(std::span<const std::uint8_t> data) {
  Begin(TxSendData);
  std::size_t offset = 0;
  std::uint8_t blockNumber = 0;
  bool paused = false;
  std::uint32_t pauseStart = 0;
  std::uint32_t pauseLimit = kPauseLimit;
  std::uint32_t paceBytes = 0;
  while (offset < data.size()) {
    // Between blocks: the instrument may ask to wait, resume, or stop; the user may cancel.
    for (;;) {
      PollReply();
      if (!Continuing()) return TxRefused;
      if (DeviceGone()) return TxSendFailed;
      if (state_.resumeRequested) {
        state_.resumeRequested = false;
        paused = false;
      }
      if (paused) {
        if (Passed(pauseStart, pauseLimit)) return TxTimeout;
        AwaitReply(pauseStart, pauseLimit, true);
        continue;
      }
      if (state_.waitRequested) {
        pauseStart = clock_.Now();
        // The card may read the blocks still on the cable before it resumes.
        pauseLimit = kPauseLimit + CableBacklog();
        paused = true;
        state_.waitRequested = false;
        continue;
      }
      if (state_.replyArrived) return TxRefused;
      break;
    }
    const std::size_t fileBytes = std::min(protocol::kMaxBlockFileBytes, data.size() - offset);
    protocol::Bytes block =
        protocol::BuildDataBlock(deviceNumber_, blockNumber, data.subspan(offset, fileBytes));
    // Pacing: the instrument takes about IntervalByteCount bytes at a time, then needs
    // IntervalTime to store them. A block counts its wire bytes plus three.
    const std::uint32_t blockBytes =
        static_cast<std::uint32_t>(block.size() - protocol::kDataBlockOverhead) + 14;
    bool sleepNow = paceBytes != 0;
    paceBytes += blockBytes;
    if (paceBytes <= intervalByteCount_) sleepNow = false;
    if (sleepNow) {
      clock_.Sleep(intervalTime_);
      paceBytes = blockBytes;
    }
    if (!Send(block)) return TxSendFailed;
    progress_.currentFileBytes.fetch_add(static_cast<std::uint32_t>(fileBytes),
                                         std::memory_order_relaxed);
    offset += fileBytes;
    blockNumber = (blockNumber + 1) & 0x7F;
  }
  return TxOk;
}

TxResult TransactionEngine::ReceiveFileData(std::span<std::uint8_t> destination) {
  Begin(TxReceiveData);
  state_.rxDestination = destination;
  std::uint8_t lastSeen = 0;
  TxResult result = TxOk;
  if (SendReady() != TxOk) {
    result = TxSendFailed;
  } else {
    std::uint32_t start = clock_.Now();
    for (;;) {
      PollReply();
      if (!Continuing()) {
        result = TxRefused;
        break;
      }
      if (state_.replyArrived) {
        // The end of a file that came short is no success: the file would be written as
        // complete with a tail that never arrived.
        bool whole = state_.positive && state_.rxTotal == destination.size();
        result = whole ? TxOk : TxRefused;
        break;
      }
      if (DeviceGone()) {
        result = TxSendFailed;
        break;
      }
      if (state_.rxBlockNumber != lastSeen) {
        progress_.currentFileBytes.fetch_add(state_.rxLastBlockBytes, std::memory_order_relaxed);
        lastSeen = state_.rxBlockNumber;
        start = clock_.Now();
      }
      if (Passed(start, kBlockSilenceLimit)) {
        result = TxTimeout;
        break;
      }
      AwaitReply(start, kBlockSilenceLimit, true);
    }
  }
  if (result != TxOk) {
    // Best effort: the receive has failed already, whether or not the abort goes out.
    (void)SendAbort();
    while (!replies_.Empty()) PollReply();
  }
  return result;
}

void TransactionEngine::DropLateAnswer(std::uint32_t limit) {
  type_ = TxIdle;
  const std::uint32_t start = clock_.Now();
  while (replies_.Empty() && !Passed(start, limit) && !Interrupted() && !StepCancelled()) {
    AwaitReply(start, limit, false);
  }
  // Cancelled before the answer came: the next request, in the next step, waits out the rest.
  if (replies_.Empty() && StepCancelled() && !Passed(start, limit)) {
    lateAnswerDue_ = true;
    lateSince_ = start;
    lateLimit_ = limit;
  }
  replies_.Discard();
}

TxResult TransactionEngine::ReceiveFile(std::string_view path, std::span<std::uint8_t> destination) {
  std::uint32_t size = 0;
  TxResult result = QueryFileSize(path, &size);
  if (result == TxOk) {
    if (size != destination.size()) {
      result = TxRefused;
    } else if (size != 0) {
      result = ReceiveFileData(destination);
    }
  }
  // The file has arrived whole: a completion the port does not take cannot undo that.
  if (result == TxOk) (void)SendComplete();
  return result;
}

TxResult TransactionEngine::TransmitFile(std::string_view path, std::span<const std::uint8_t> data) {
  // The request has 28 bits for the size: a larger file would be announced as a small one.
  if (data.size() > protocol::kLargestNumber28) return TxRefused;
  TxResult result = BeginTransmit(static_cast<std::uint32_t>(data.size()), path);
  if (result != TxOk) {
    // Cancelled while the instrument was getting ready: it may have made the file already.
    if (result == TxRefused && !Continuing()) MarkPartiallyWritten(path);
    return result;
  }
  const std::uint32_t bytesBefore = progress_.currentFileBytes.load(std::memory_order_relaxed);
  for (int resends = 0;; ++resends) {
    result = SendFileData(data);
    if (result == TxOk) result = EndTransmit();
    if (result != TxResend) break;
    if (resends == kMostResends) {
      // An instrument that never takes the file would have it sent for ever. It waits for the
      // first block again; the abort tells it that none will come.
      (void)SendAbort();  // best effort: the file has failed whether or not it goes out
      result = TxRefused;
      break;
    }
    // The whole file goes again; its progress starts over rather than pass 100 %.
    progress_.currentFileBytes.store(bytesBefore, std::memory_order_relaxed);
  }
  if (result == TxSendFailed || (result == TxRefused && !Continuing())) MarkPartiallyWritten(path);
  return result;
}

void TransactionEngine::MarkPartiallyWritten(std::string_view path) {
  progress_.partiallyWritten = true;
  progress_.partiallyWrittenPath = std::string(path);
}

}  // namespace vantrel
