// Message I/O of the engine: sending, the input callback, and the reply handlers that turn a
// queued message into the transaction state of the type in progress.

#include <algorithm>
#include <array>

#include "protocol/Codec.h"
#include "protocol/TransactionEngine.h"

namespace vantrel {

using protocol::MessageKind;
using protocol::Matches;
using Message = std::span<const std::uint8_t>;

std::atomic<TransactionEngine*> TransactionEngine::current_{nullptr};

TransactionEngine::TransactionEngine(PortLibrary& port, Clock& clock) : port_(port), clock_(clock) {
  current_.store(this, std::memory_order_release);
}

TransactionEngine::~TransactionEngine() {
  TransactionEngine* self = this;
  current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void TransactionEngine::OnMidiInput(const std::uint8_t* bytes, std::uint32_t count) {
  TransactionEngine* engine = current_.load(std::memory_order_acquire);
  if (engine == nullptr) return;
  if (count == 0) {
    engine->NoteDeviceGone();
    return;
  }
  if (bytes == nullptr) return;
  engine->replies_.Accept({bytes, count});
}

void TransactionEngine::SetPacing(std::uint32_t intervalTime, std::uint32_t intervalByteCount) {
  intervalTime_ = intervalTime;
  intervalByteCount_ = intervalByteCount;
}

void TransactionEngine::CancelTransfer() {
  // Relaxed: the wake below is a release, and the waiter reads the flag after its acquire.
  progress_.continueFlag.store(0, std::memory_order_relaxed);
  replies_.Wake();
}

void TransactionEngine::Interrupt() {
  interrupted_.store(true, std::memory_order_relaxed);
  CancelTransfer();
}

void TransactionEngine::CancelStep() {
  // Relaxed: the wake below is the release the waiter acquires before it looks.
  stepCancelled_.store(true, std::memory_order_relaxed);
  replies_.Wake();
}

void TransactionEngine::NoteDeviceGone() {
  deviceGone_.store(true, std::memory_order_relaxed);
  replies_.Wake();
}

bool TransactionEngine::Continuing() const {
  return progress_.continueFlag.load(std::memory_order_relaxed) != 0 && !Interrupted();
}

bool TransactionEngine::SendSysEx(std::span<const std::uint8_t> message) {
  // The library refuses while all its output slots are busy, leaving its last result at 0; the
  // slots free as the device drains. A refusal that lasts is a device fault, and the
  // transaction ends rather than hang. A refusal with a result of its own does not pass by
  // offering the message again, least of all when the device is gone; nor does a cancelled
  // step wait for it.
  if (DeviceGone()) return false;
  const std::uint32_t start = clock_.Now();
  while (!port_.Dump(message)) {
    const std::uint32_t result = port_.GetLastResult(PORTLINK_KIND_OUTPUT);
    if (result == kPortResultNoDevice) NoteDeviceGone();
    if (result != 0 || Passed(start, kSendRetryLimit)) return false;
    // The library tells no one when a slot frees; a cancelled step stops offering at once.
    // An interrupt does not: the clean-ups sent after it must still go out.
    if (!PauseUnlessCancelled(kSendRetryPause, false)) return false;
  }
  return true;
}

bool TransactionEngine::Send(const protocol::Bytes& message) {
  if (!SendSysEx(message)) return false;
  CableBacklog();  // drains the backlog to now
  cableBacklogMicroseconds_ += std::uint64_t{kCableMicrosecondsPerByte} * message.size();
  return true;
}

std::uint32_t TransactionEngine::CableBacklog() {
  const std::uint32_t now = clock_.Now();
  const std::uint64_t carried = std::uint64_t{Elapsed(cableCheckedAt_, now)} * 1000;
  cableBacklogMicroseconds_ = cableBacklogMicroseconds_ > carried ? cableBacklogMicroseconds_ - carried : 0;
  cableCheckedAt_ = now;
  return static_cast<std::uint32_t>((cableBacklogMicroseconds_ + 999) / 1000);
}

void TransactionEngine::ResetReplyQueue() {
  type_ = TxIdle;
  replies_.Discard();
}

void TransactionEngine::PollReply() {
  ReplyQueue::Message message;
  if (!replies_.Take(message)) return;
  Handler handler = kHandlers[type_];
  if (handler != nullptr) (this->*handler)(message.View());
}

bool TransactionEngine::ReplyWait::Ready() {
  return (watchReplies && !engine_.replies_.Empty()) || engine_.DeviceGone() ||
         (watchInterrupt && engine_.Interrupted()) || (watchStepCancel && engine_.StepCancelled()) ||
         (watchCancel && !engine_.Continuing());
}

void TransactionEngine::ReplyWait::WaitRealTime(std::uint32_t ms) {
  // Read the wake count before looking, so that a wake after the look ends the sleep.
  const std::uint32_t sequence = engine_.replies_.Sequence();
  if (Ready()) return;
  engine_.replies_.WaitWhile(sequence, ms);
}

// --- Reply handlers, one per transaction type ---

const TransactionEngine::Handler TransactionEngine::kHandlers[kTransactionTypeCount] = {
    nullptr,  // idle: whatever arrives is dropped
    &TransactionEngine::HandleProbe,
    &TransactionEngine::HandleRemoteMode,
    &TransactionEngine::HandleCommand,  // create folder
    &TransactionEngine::HandleCommand,  // delete file
    &TransactionEngine::HandleCommand,  // rename
    &TransactionEngine::HandleCommand,  // delete folder
    &TransactionEngine::HandleCommand,  // list first
    &TransactionEngine::HandleCommand,  // list next
    &TransactionEngine::HandleCommand,  // free space
    &TransactionEngine::HandleFileSize,
    &TransactionEngine::HandleBeginTransmit,
    &TransactionEngine::HandleSendData,
    &TransactionEngine::HandleReceiveData,
    &TransactionEngine::HandleEndTransmit,
};

void TransactionEngine::HandleProbe(Message message) {
  if (Matches(MessageKind::ProbeReply, message)) state_.replyArrived = true;
}

void TransactionEngine::HandleRemoteMode(Message message) {
  if (Matches(MessageKind::ModeReadyReply, message)) state_.replyArrived = true;
}

void TransactionEngine::HandleCommand(Message message) {
  if (Matches(MessageKind::CommandAck, message)) {
    state_.replyArrived = true;
    // An acknowledgement carries no entry and no number: a listing ends there and a
    // free-space query has no answer, rather than reading the values of an earlier reply.
    state_.positive = type_ < TxListFirst;
    return;
  }
  if (Matches(MessageKind::CommandNak, message)) {
    state_.replyArrived = true;
    return;
  }
  if (type_ == TxListFirst || type_ == TxListNext) {
    // A reply too short to hold its attribute and size is no list reply.
    auto entry = protocol::ParseListReply(message, type_ == TxListFirst);
    if (!entry) return;
    state_.replyName = std::move(entry->name);
    state_.replyNumber = entry->size;
    state_.replyAttribute = entry->attribute;
  } else if (type_ == TxFreeSpace) {
    if (!Matches(MessageKind::FreeSpaceReply, message)) return;
    auto freeBytes = protocol::ReadNumber28(message, 7);
    if (!freeBytes) return;
    state_.replyNumber = *freeBytes;
  } else {
    return;
  }
  state_.positive = true;
  state_.replyArrived = true;
}

void TransactionEngine::HandleFileSize(Message message) {
  state_.replyArrived = true;
  if (!Matches(MessageKind::FileSizeReply, message)) return;
  // A reply cut before its four size bytes is refused like any other unexpected message.
  auto size = protocol::ReadNumber28(message, 7);
  if (!size) return;
  state_.replyNumber = *size;
  state_.positive = true;
}

// HsAbort or HsCancel: the instrument refuses or stops the transfer.
bool TransactionEngine::HandleStop(Message message) {
  if (!Matches(MessageKind::HsAbort, message) && !Matches(MessageKind::HsCancel, message)) {
    return false;
  }
  state_.replyArrived = true;
  return true;
}

void TransactionEngine::HandleBeginTransmit(Message message) {
  if (Matches(MessageKind::HsWait, message)) {
    state_.waitRequested = true;
  } else if (HandleStop(message)) {
  } else if (Matches(MessageKind::HsReady, message)) {
    state_.positive = true;
    state_.replyArrived = true;
  }
}

void TransactionEngine::HandleSendData(Message message) {
  if (Matches(MessageKind::HsWait, message)) {
    state_.waitRequested = true;
  } else if (HandleStop(message)) {
  } else if (Matches(MessageKind::HsReady, message)) {
    state_.resumeRequested = true;
  }
}

void TransactionEngine::HandleEndTransmit(Message message) {
  if (Matches(MessageKind::HsWait, message)) {
    state_.waitRequested = true;
  } else if (HandleStop(message)) {
  } else if (Matches(MessageKind::HsComplete, message)) {
    state_.positive = true;
    state_.replyArrived = true;
  } else if (Matches(MessageKind::HsReady, message)) {
    state_.resumeRequested = true;
    state_.replyArrived = true;
  }
}

void TransactionEngine::HandleReceiveData(Message message) {
  if (Matches(MessageKind::DataBlock, message)) {
    StoreDataBlock(message);
  } else if (Matches(MessageKind::HsEnd, message)) {
    state_.positive = true;
    state_.replyArrived = true;
  } else {
    state_.replyArrived = true;
  }
}

// A good block is decoded into the destination and the receive goes on; a bad one (wrong
// count, number or checksum, or more data than the announced size) ends the receive.
void TransactionEngine::StoreDataBlock(Message message) {
  auto block = protocol::ParseDataBlock(message);
  const std::size_t length = message.size();
  bool good = block.has_value() && length >= 11 && block->count == length - 8 &&
              block->blockNumber == state_.rxBlockNumber &&
              protocol::ReceivedChecksum(message.subspan(6, length - 8)) == block->checksum;
  std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
  std::size_t decodedLength = good ? protocol::DecodeBlock(block->encoded, decoded) : 0;
  const std::size_t room = state_.rxDestination.size() - state_.rxTotal;
  if (decodedLength == 0 || decodedLength > room) {
    state_.replyArrived = true;
    return;
  }
  std::copy_n(decoded.begin(), decodedLength, state_.rxDestination.begin() + state_.rxTotal);
  state_.rxLastBlockBytes = static_cast<std::uint8_t>(decodedLength);
  state_.rxTotal += static_cast<std::uint32_t>(decodedLength);
  state_.rxBlockNumber = (state_.rxBlockNumber + 1) & 0x7F;
}

}  // namespace vantrel
