/*
 * Plays the instrument's side of the SysEx card protocol. Bytes from the program are framed into
 * messages and answered, and answers go into an outbox that Pump drains into a sink as they come
 * due. HandleMessage filters by device number and applies message-level fault rules before
 * Dispatch acts on the message; card commands need remote mode. Listings and transfers in both
 * directions keep state across messages in listing_, outgoingFile_ and incomingFile_. Each queued
 * item is due no earlier than the one before, and a disconnect item ends all input and output
 * until Reset.
 */
#include "emulator/InstrumentSession.h"

#include <algorithm>
#include <array>

#include "protocol/Codec.h"

namespace vantrel::emulator {
namespace {

using protocol::Bytes;
using protocol::MessageKind;

// The two bytes of the probe reply the program does not interpret: a model and a version.
constexpr std::uint8_t kProbeModel = 0x01;
constexpr std::uint8_t kProbeVersion = 0x00;
constexpr std::uint8_t kRemoteModeOn = 0x01;
constexpr std::uint8_t kRemoteModeOff = 0x00;
constexpr std::size_t kModeByte = 7;       // m of RemoteModeSet, the state byte of the mode reply
constexpr std::size_t kSizeOffset = 7;     // the 28-bit size of TransmitRequest
constexpr std::size_t kCountLowByte = 5;   // cL of a data block
constexpr std::size_t kBlockNumberByte = 8;
// The checksummed span starts here and stops before the last two bytes; the checksum byte sits at
// size - 2.
constexpr std::size_t kBlockChecksumOffset = 6;  // where the checksummed bytes begin

// Gives the next 7-bit value, wrapping 0x7F to 0x00, so a bumped byte stays a data byte. It
// advances block numbers and spoils bytes for fault rules.
std::uint8_t Bump(std::uint8_t byte) { return static_cast<std::uint8_t>((byte + 1) & 0x7F); }

// Bytes a noisy cable might carry outside any message: data bytes and a lone F7.
Bytes StrayBytes() { return {0x12, 0x34, protocol::kSysExEnd, 0x56, 0x00}; }

// A SysEx message longer than any the program stores, of a kind it does not know.
Bytes OverlongMessage(int device, std::size_t length) {
  // Four header bytes, then 0x55 padding up to length - 1, then the end byte. A length of 10 gives
  // 4 header bytes, 5 padding bytes and F7.
  Bytes message = {protocol::kSysExStart, protocol::kManufacturerId,
                   static_cast<std::uint8_t>(protocol::kDeviceBase + device), 0x7F};
  message.resize(length - 1, 0x55);
  message.push_back(protocol::kSysExEnd);
  return message;
}

// The ready reply with its state byte set to 0x00. The size check leaves a shorter reply
// unchanged.
Bytes NotReadyReply(int device) {
  Bytes reply = protocol::BuildModeReadyReply(device);
  if (reply.size() > kModeByte) reply[kModeByte] = 0x00;
  return reply;
}

}  // namespace

InstrumentSession::InstrumentSession(Card& card, InstrumentSettings settings,
                                     std::vector<FaultRule> faults, const Clock& clock,
                                     MessageLog* log)
    : card_(card),
      settings_(settings),
      faults_(std::move(faults)),
      clock_(clock),
      log_(log),
      framer_(kMaxIncomingMessage) {}

void InstrumentSession::Feed(std::span<const std::uint8_t> bytes) {
  // Each message the framer delivers goes to HandleMessage in order. Once Pump has reached a
  // disconnect item, later messages are dropped until Reset.
  framer_.Feed(bytes, [this](std::span<const std::uint8_t> message) {
    // After a fault dropped the line nothing more is heard from it.
    if (!disconnect_) HandleMessage(message);
  });
}

std::size_t InstrumentSession::Pump(ByteSink& sink, std::size_t maxBytes) {
  const TimePoint now = clock_.Now();
  std::size_t written = 0;
  if (waitAgain_ && nextWait_ <= now && !disconnect_) {
    QueueHandshake(MessageKind::HsWait);
    nextWait_ = now + *waitAgain_;
  }
  while (written < maxBytes && !disconnect_) {
    if (outbox_.empty() && outgoingFile_.sending) ProduceNextBlock();
    // Output keeps its order: an item not yet due holds back everything queued behind it.
    if (outbox_.empty() || outbox_.front().due > now) break;
    Outgoing& item = outbox_.front();
    // Reaching a disconnect item discards everything queued after it.
    if (item.disconnect) {
      disconnect_ = true;
      outbox_.clear();
      break;
    }
    // Pause items, and pieces after the first of a split message, have an empty whole and are
    // never logged.
    if (item.written == 0 && !item.whole.empty() && log_ != nullptr) {
      log_->Record(Direction::Out, item.whole);
    }
    const std::size_t count = std::min(item.wire.size() - item.written, maxBytes - written);
    if (count > 0) {
      sink.Write(std::span(item.wire).subspan(item.written, count));
    }
    item.written += count;
    written += count;
    // A pause item has no wire bytes, so it is popped here with a count of 0 once its time has
    // passed.
    if (item.written == item.wire.size()) outbox_.pop_front();
  }
  return written;
}

// Tells the server when Pump next has work. That is the due time of the outbox's head, or now when
// a file block can be produced, or the next repeated wait if it is earlier. nullopt means nothing
// is scheduled or the line has been dropped.
std::optional<TimePoint> InstrumentSession::NextOutputTime(TimePoint now) const {
  if (disconnect_) return std::nullopt;
  std::optional<TimePoint> next;
  if (!outbox_.empty()) {
    next = outbox_.front().due;
  } else if (outgoingFile_.sending) {
    next = now;
  }
  if (waitAgain_ && (!next || nextWait_ < *next)) next = nextWait_;
  return next;
}

// Drops every transfer, listing, queued item and pending delay, leaves remote mode and resets the
// fault rule counts. The next connection then starts with nothing the last one left.
void InstrumentSession::Reset() {
  framer_.Reset();
  faults_.ResetCounts();
  remoteMode_ = false;
  disconnect_ = false;
  listing_.reset();
  StopTransfers();
  answerDelay_ = Milliseconds(0);
  outbox_.clear();
  // With lastDue_ back at the epoch, DueAfter no longer holds new items behind due times from the
  // old connection.
  lastDue_ = TimePoint{};
}

// Every framed message is logged, even one that is unknown or addressed to another device.
void InstrumentSession::HandleMessage(std::span<const std::uint8_t> message) {
  if (log_ != nullptr) log_->Record(Direction::In, message);
  const std::optional<MessageKind> kind = protocol::Identify(protocol::Sender::Computer, message);
  if (!kind) return;
  // The program always leaves remote mode on device number 0, whatever number it found.
  const bool leavingRemoteMode = *kind == MessageKind::RemoteModeSet &&
                                 message.size() > kModeByte && message[kModeByte] == kRemoteModeOff;
  // Messages for another device number are ignored, except the remote-mode-off message allowed
  // above.
  if (protocol::DeviceOf(message) != settings_.device && !leavingRemoteMode) return;

  // A rule with an empty on never matches here, because an empty optional never equals the kind.
  // Such rules are checked per block instead.
  const auto onThisKind = [&](const FaultRule& rule) { return rule.on == kind; };
  const auto fires = [&](FaultAction action) { return !faults_.Fire(action, onThisKind).empty(); };
  // The disconnect check comes first, so nothing else in the message is acted on.
  if (fires(FaultAction::Disconnect)) {
    QueueDisconnect();
    return;
  }
  // Matching delay rules add up: rules of 100 ms and 50 ms hold this message's answers back by 150
  // ms, since DueAfter adds answerDelay_.
  for (const FaultRule* rule : faults_.Fire(FaultAction::Delay, onThisKind)) {
    answerDelay_ += *rule->delay;
  }
  // Stray bytes and overlong messages are queued ahead of any answer.
  if (fires(FaultAction::Stray)) QueueRaw(StrayBytes());
  for (const FaultRule* rule : faults_.Fire(FaultAction::Overlong, onThisKind)) {
    QueueRaw(OverlongMessage(settings_.device, rule->length));
  }
  // Silence takes precedence over a NAK, and a NAK over normal handling.
  if (fires(FaultAction::Silence)) {
    // Not heard: neither acted on nor answered.
  } else if (fires(FaultAction::Nak)) {
    Queue(protocol::BuildCommandNak(settings_.device));
  } else {
    // Holds back whatever this message starts, including the blocks of a file being sent.
    if (answerDelay_.count() > 0) QueuePause(Milliseconds(0));
    Dispatch(*kind, message);
  }
  // answerDelay_ is cleared after each message, so a delay rule touches only this message's
  // answers. The pause queued above carries the delay through lastDue_ to blocks made later in
  // Pump.
  answerDelay_ = Milliseconds(0);
}

// Protocol and handshake messages are handled in any mode. Everything else goes to
// HandleCardCommand, which requires remote mode.
void InstrumentSession::Dispatch(MessageKind kind, std::span<const std::uint8_t> message) {
  const int device = settings_.device;
  switch (kind) {
    case MessageKind::ProbeRequest:
      Queue(protocol::BuildProbeReply(device, kProbeModel, kProbeVersion));
      return;
    case MessageKind::RemoteModeSet:
      // A mode byte other than on or off is ignored.
      if (message.size() <= kModeByte) return;
      if (message[kModeByte] == kRemoteModeOn) {
        remoteMode_ = true;
      } else if (message[kModeByte] == kRemoteModeOff) {
        // Leaving remote mode also ends any listing and any transfer in either direction.
        remoteMode_ = false;
        listing_.reset();
        StopTransfers();
      }
      return;
    case MessageKind::ModeQuery: {
      // A firing NotReady rule also drops remote mode. Card commands are then refused until the
      // program turns remote mode on again.
      const bool refuse = !faults_.Fire(FaultAction::NotReady).empty();
      if (refuse) remoteMode_ = false;
      Queue(remoteMode_ ? protocol::BuildModeReadyReply(device) : NotReadyReply(device));
      return;
    }
    case MessageKind::TransmitRequest:
      HandleTransmitRequest(message);
      return;
    case MessageKind::DataBlock:
      HandleDataBlock(message);
      return;
    case MessageKind::HsReady:
      // Sending starts only after a successful file-size request left a reader. A repeated HsReady
      // changes nothing.
      if (outgoingFile_.reader && !outgoingFile_.sending) outgoingFile_.sending = true;
      return;
    case MessageKind::HsEnd:
      HandleTransmitEnd();
      return;
    case MessageKind::HsComplete:
      outgoingFile_ = OutgoingFile{};
      return;
    case MessageKind::HsCancel:
    // Either handshake ends transfers in both directions and stops repeated waits.
    case MessageKind::HsAbort:
      StopTransfers();
      return;
    default:
      HandleCardCommand(kind, message);
      return;
  }
}

void InstrumentSession::HandleCardCommand(MessageKind kind, std::span<const std::uint8_t> message) {
  const int device = settings_.device;
  // Without remote mode, every card command gets a NAK.
  if (!remoteMode_) {
    Queue(protocol::BuildCommandNak(device));
    return;
  }
  switch (kind) {
    case MessageKind::ListFirstRequest:
      HandleListFirst(message);
      return;
    case MessageKind::ListNextRequest:
      AnswerListEntry(false);
      return;
    case MessageKind::FileSizeRequest:
      HandleFileSize(message);
      return;
    case MessageKind::FreeSpaceRequest:
      // The matcher has checked the selector (0x00: the card's free bytes).
      Queue(protocol::BuildFreeSpaceReply(
          device, static_cast<std::uint32_t>(std::min<std::uint64_t>(card_.FreeBytes(), kMaxCardNumber))));
      return;
    default:
      break;
  }
  // Rename needs two paths and the other path commands one. Paths that fail to parse or come in
  // another number keep the InvalidName default and get a NAK, as does any other kind that reaches
  // here.
  const std::optional<std::vector<std::string>> paths = protocol::RequestPaths(kind, message);
  const std::size_t wanted = kind == MessageKind::RenameRequest ? 2 : 1;
  CardError result = CardError::InvalidName;
  if (paths && paths->size() == wanted) {
    const std::vector<std::string>& p = *paths;
    switch (kind) {
      case MessageKind::CreateFolderRequest: result = card_.CreateFolder(p[0]); break;
      case MessageKind::DeleteFileRequest: result = card_.DeleteFile(p[0]); break;
      case MessageKind::DeleteFolderRequest: result = card_.DeleteFolder(p[0]); break;
      case MessageKind::RenameRequest: result = card_.Rename(p[0], p[1]); break;
      default: break;
    }
  }
  Queue(result == CardError::None ? protocol::BuildCommandAck(device)
                                  : protocol::BuildCommandNak(device));
}

// The pattern is split at its last backslash: "A\B\*.TXT" lists folder "A\B" with pattern "*.TXT".
// A pattern without a backslash leaves listing_ empty, so the answer is the closing refusal.
void InstrumentSession::HandleListFirst(std::span<const std::uint8_t> message) {
  listing_.reset();
  const std::optional<std::vector<std::string>> paths =
      protocol::RequestPaths(MessageKind::ListFirstRequest, message);
  if (paths && paths->size() == 1) {
    const std::string& pattern = paths->front();
    const std::size_t slash = pattern.rfind('\\');
    if (slash != std::string::npos) {
      listingFolder_ = pattern.substr(0, slash);
      listing_ = card_.List(listingFolder_, std::string_view(pattern).substr(slash + 1));
      listingNext_ = 0;
    }
  }
  AnswerListEntry(true);
}

// Answers one entry per call, starting at listingNext_; ListNextRequest calls it again for the
// next entry. An exhausted or missing listing is closed with a NAK, or an ACK when a ListAck rule
// fires. Any further ListNext gets the same closing answer.
void InstrumentSession::AnswerListEntry(bool first) {
  const int device = settings_.device;
  if (!listing_ || listingNext_ >= listing_->size()) {
    // The card ends a listing with a refusal; also for an empty or missing folder.
    listing_.reset();
    const bool ack = !faults_.Fire(FaultAction::ListAck).empty();
    Queue(ack ? protocol::BuildCommandAck(device) : protocol::BuildCommandNak(device));
    return;
  }
  const CardEntry& entry = (*listing_)[listingNext_++];
  Bytes reply;
  // The full path is tried first. A failed build or an oversized reply falls back to the bare
  // name.
  if (settings_.listPaths) {
    reply = protocol::BuildListReply(device, first, entry.attribute, entry.size,
                                     listingFolder_ + "\\" + entry.name);
  }
  // A deep path would not fit the program's reply buffer; the bare name always does.
  if (reply.empty() || reply.size() > kMaxOutgoingMessage) {
    reply = protocol::BuildListReply(device, first, entry.attribute, entry.size, entry.name);
  }
  Queue(std::move(reply));
}

// Any earlier outgoing file is dropped first. The reply carries the file's size, and the reader
// waits in outgoingFile_ until HsReady starts the blocks. A file that cannot be opened gets a NAK.
void InstrumentSession::HandleFileSize(std::span<const std::uint8_t> message) {
  outgoingFile_ = OutgoingFile{};
  const std::optional<std::vector<std::string>> paths =
      protocol::RequestPaths(MessageKind::FileSizeRequest, message);
  std::unique_ptr<CardFileReader> reader;
  if (paths && paths->size() == 1) reader = card_.OpenForReading(paths->front());
  if (!reader) {
    Queue(protocol::BuildCommandNak(settings_.device));
    return;
  }
  Queue(protocol::BuildFileSizeReply(settings_.device, reader->Size()));
  outgoingFile_.reader = std::move(reader);
}

// Dispatch calls this outside HandleCardCommand, so remote mode is checked here and a refusal is
// HsCancel rather than a NAK.
void InstrumentSession::HandleTransmitRequest(std::span<const std::uint8_t> message) {
  incomingFile_.reset();
  const std::optional<std::uint32_t> size = protocol::ReadNumber28(message, kSizeOffset);
  const std::optional<std::vector<std::string>> paths =
      protocol::RequestPaths(MessageKind::TransmitRequest, message);
  std::unique_ptr<CardFileWriter> writer;
  if (remoteMode_ && size && paths && paths->size() == 1) {
    CardError error = CardError::None;
    writer = card_.OpenForWriting(paths->front(), *size, error);
  }
  if (!writer) {
    // Refused: not in remote mode, a bad request, no room, a protected card or entry.
    QueueHandshake(MessageKind::HsCancel);
    return;
  }
  // The counters start at 0, so the first data block must carry block number 0.
  incomingFile_ = IncomingFile{paths->front(), std::move(writer), *size, 0, 0, 0, std::nullopt};
  // Only the first firing Corrupt rule is used. Its byte is an offset into the whole file.
  if (const auto corrupts = faults_.Fire(FaultAction::Corrupt); !corrupts.empty()) {
    incomingFile_->corruptAt = corrupts.front()->byte;
  }
  // A wait rule for the request answers HsWait instead of HsReady, and AnswerWithWait decides what
  // follows.
  const std::vector<const FaultRule*> waits = faults_.Fire(
      FaultAction::Wait, [](const FaultRule& rule) { return rule.at == WaitPoint::Request; });
  if (waits.empty()) {
    QueueHandshake(MessageKind::HsReady);
    return;
  }
  AnswerWithWait(*waits.front());
}

void InstrumentSession::HandleDataBlock(std::span<const std::uint8_t> message) {
  if (!incomingFile_) return;
  IncomingFile& file = *incomingFile_;
  const std::optional<protocol::DataBlockView> block = protocol::ParseDataBlock(message);
  std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
  std::size_t decodedBytes = 0;
  // A block is kept only if it parses, exceeds the overhead, has a count equal to the message
  // length minus 8, carries the expected number and has a matching checksum. Otherwise
  // decodedBytes stays 0 and the transfer is aborted.
  if (block && message.size() > protocol::kDataBlockOverhead &&
      block->count == message.size() - 8 && block->blockNumber == file.blockNumber &&
      protocol::ReceivedChecksum(message.subspan(kBlockChecksumOffset, message.size() - 8)) ==
          block->checksum) {
    decodedBytes = protocol::DecodeBlock(block->encoded, decoded);
  }
  // The card stores what it was sent, but for the one byte the rule changes.
  if (file.corruptAt && *file.corruptAt >= file.received && *file.corruptAt - file.received < decodedBytes) {
    decoded[*file.corruptAt - file.received] ^= 0xFF;
  }
  if (decodedBytes == 0 || !file.writer->Append(std::span(decoded).first(decodedBytes))) {
    // A bad block, or one beyond the announced size: the partial file stays on the card.
    EndTransmit(MessageKind::HsAbort);
    return;
  }
  file.received += static_cast<std::uint32_t>(decodedBytes);
  // An accepted block gets no reply of its own. Only a wait rule for this block count or a stop
  // rule queues a handshake.
  file.blockNumber = Bump(file.blockNumber);
  const unsigned blocks = ++file.blocksReceived;
  if (FireBlockDisconnect(TransferDirection::Transmit, blocks)) {
    QueueDisconnect();
    return;
  }
  const std::vector<const FaultRule*> waits =
      faults_.Fire(FaultAction::Wait, [&](const FaultRule& rule) {
        return rule.at == WaitPoint::Block && rule.block == blocks;
      });
  if (!waits.empty()) AnswerWithWait(*waits.front());
  // A stop rule is checked after any wait rule, so both answers can be queued for the same block.
  if (FireStop(TransferDirection::Transmit, blocks)) {
    // FireStop already answered as the rule says.
    incomingFile_.reset();
  }
}

// A wait rule at the end answers HsWait. With a delay, the final answer follows it; without one,
// nothing more is sent for this file.
void InstrumentSession::HandleTransmitEnd() {
  if (!incomingFile_) return;
  IncomingFile& file = *incomingFile_;
  Milliseconds answerDelay(0);
  const std::vector<const FaultRule*> waits = faults_.Fire(
      FaultAction::Wait, [](const FaultRule& rule) { return rule.at == WaitPoint::End; });
  bool answer = true;
  if (!waits.empty()) {
    AnswerWithWait(*waits.front());
    answer = waits.front()->delay.has_value();
    answerDelay = waits.front()->delay.value_or(Milliseconds(0));
  }
  // The resend reopens the file at its path and announced size. A failure to reopen aborts the
  // transfer.
  if (!faults_.Fire(FaultAction::Resend).empty()) {
    // Asks for the whole file again, from block 0 and without a new request.
    file.writer.reset();
    CardError error = CardError::None;
    file.writer = card_.OpenForWriting(file.path, file.announced, error);
    if (!file.writer) {
      EndTransmit(MessageKind::HsAbort, answerDelay);
      return;
    }
    file.received = 0;
    file.blocksReceived = 0;
    file.blockNumber = 0;
    // When the end wait rule has no delay, the counters still restart but no HsReady is sent.
    if (answer) QueueHandshake(MessageKind::HsReady, answerDelay);
    return;
  }
  // Short-circuits, so Finish runs only when exactly the announced bytes arrived. Any other count
  // gives HsAbort.
  const bool stored = file.received == file.announced && file.writer->Finish();
  if (!answer) {
    // A silent end still drops the receive state.
    EndTransmit(std::nullopt);
  } else {
    EndTransmit(stored ? MessageKind::HsComplete : MessageKind::HsAbort, answerDelay);
  }
}

void InstrumentSession::EndTransmit(std::optional<MessageKind> answer, Milliseconds delay) {
  incomingFile_.reset();
  if (answer) QueueHandshake(*answer, delay);
}

void InstrumentSession::StopTransfers() {
  outgoingFile_ = OutgoingFile{};
  incomingFile_.reset();
  waitAgain_.reset();
}

// With again, Pump repeats HsWait every interval, starting one interval after this HsWait's due
// time, until StopTransfers or Reset. Otherwise a delay queues HsReady that much later, except at
// the end.
void InstrumentSession::AnswerWithWait(const FaultRule& rule) {
  QueueHandshake(MessageKind::HsWait);
  if (rule.again) {
    waitAgain_ = rule.again;
    nextWait_ = lastDue_ + *rule.again;
  } else if (rule.delay && rule.at != WaitPoint::End) {
    // At the end the answer is HsComplete, which the caller sends.
    QueueHandshake(MessageKind::HsReady, *rule.delay);
  }
}

// Pump calls this only with an empty outbox, and each call queues one block or the closing HsEnd.
// A stop rule is checked against blocks already sent, so "after 0" stops before the first block.
void InstrumentSession::ProduceNextBlock() {
  OutgoingFile& file = outgoingFile_;
  if (FireStop(TransferDirection::Receive, file.blocksSent)) {
    outgoingFile_ = OutgoingFile{};
    return;
  }
  std::array<std::uint8_t, protocol::kMaxBlockFileBytes> bytes{};
  const std::uint32_t remaining = file.reader->Size() - file.sentBytes;
  const std::size_t got =
      remaining == 0 ? 0 : file.reader->Read(std::span(bytes).first(std::min<std::size_t>(remaining, bytes.size())));
  if (got == 0) {
    // The whole file went out (or the host file shrank under it): the closing handshake.
    // The file is done with; the program's HsComplete or HsAbort needs nothing of it.
    QueueHandshake(MessageKind::HsEnd);
    outgoingFile_ = OutgoingFile{};
    return;
  }
  Bytes block = protocol::BuildDataBlock(settings_.device, file.blockNumber, std::span(bytes).first(got));
  const unsigned position = ++file.blocksSent;
  const auto atThisBlock = [&](const FaultRule& rule) { return rule.block == position; };
  // Fault rules bump single bytes of the built block: the checksum at size - 2, the block number
  // and the low count byte. The size check keeps these writes inside the block.
  if (block.size() > kBlockNumberByte) {
    if (!faults_.Fire(FaultAction::BadChecksum, atThisBlock).empty()) {
      block[block.size() - 2] = Bump(block[block.size() - 2]);
    }
    if (!faults_.Fire(FaultAction::BadNumber, atThisBlock).empty()) {
      block[kBlockNumberByte] = Bump(block[kBlockNumberByte]);
    }
    if (!faults_.Fire(FaultAction::BadCount, atThisBlock).empty()) {
      block[kCountLowByte] = Bump(block[kCountLowByte]);
    }
  }
  Queue(std::move(block));
  // The real block number and byte count advance even when the sent copy was spoiled.
  file.sentBytes += static_cast<std::uint32_t>(got);
  file.blockNumber = Bump(file.blockNumber);
  // The disconnect is queued behind the block, so the block still goes out first.
  if (FireBlockDisconnect(TransferDirection::Receive, position)) QueueDisconnect();
}

// The first firing stop rule decides the answer. Silence ends the transfer without any message,
// and the caller drops the file in every case.
bool InstrumentSession::FireStop(TransferDirection direction, unsigned blocks) {
  const std::vector<const FaultRule*> stops = faults_.Fire(FaultAction::Stop, [&](const FaultRule& rule) {
    return (rule.in == TransferDirection::Any || rule.in == direction) && rule.after == blocks;
  });
  if (stops.empty()) return false;
  switch (stops.front()->with) {
    case StopReply::Cancel: QueueHandshake(MessageKind::HsCancel); break;
    case StopReply::Abort: QueueHandshake(MessageKind::HsAbort); break;
    case StopReply::Silence: break;
  }
  return true;
}

// Only rules with no message kind apply, for this direction or any, at exactly this block count.
bool InstrumentSession::FireBlockDisconnect(TransferDirection direction, unsigned blocks) {
  return !faults_.Fire(FaultAction::Disconnect, [&](const FaultRule& rule) {
           return !rule.on && (rule.in == TransferDirection::Any || rule.in == direction) &&
                  rule.block == blocks;
         }).empty();
}

// A new item is never due before the last one queued. If lastDue_ is now + 200 ms, an undelayed
// answer is also due at now + 200 ms, so output never overtakes.
TimePoint InstrumentSession::DueAfter(Milliseconds delay) {
  return std::max(clock_.Now() + answerDelay_ + delay, lastDue_);
}

void InstrumentSession::Queue(Bytes message, Milliseconds delay) {
  TimePoint due = DueAfter(delay);
  Bytes wire;
  // The wire copy starts with 0xFE and gets 0xF8 after every every-th byte, never after the last.
  // Six message bytes with every 2 become FE m0 m1 F8 m2 m3 F8 m4 m5.
  if (const FaultRule* noise = faults_.Find(FaultAction::RealTime)) {
    // Active sensing between messages, clock ticks inside them, as a busy cable carries.
    wire.push_back(0xFE);
    for (std::size_t i = 0; i < message.size(); ++i) {
      wire.push_back(message[i]);
      if ((i + 1) % noise->every == 0 && i + 1 < message.size()) wire.push_back(0xF8);
    }
  } else {
    wire = message;
  }
  // A Pieces rule splits the wire bytes into items of size bytes, each due gap later than the one
  // before. Ten bytes with size 4 and gap 5 ms make items of 4, 4 and 2 bytes due at t, t+5 and
  // t+10.
  const FaultRule* pieces = faults_.Find(FaultAction::Pieces);
  const std::size_t pieceSize = pieces != nullptr ? pieces->size : wire.size();
  for (std::size_t offset = 0; offset < wire.size(); offset += pieceSize) {
    Outgoing item;
    const auto end = wire.begin() + static_cast<std::ptrdiff_t>(std::min(offset + pieceSize, wire.size()));
    item.wire.assign(wire.begin() + static_cast<std::ptrdiff_t>(offset), end);
    if (offset == 0) item.whole = message;
    item.due = due;
    outbox_.push_back(std::move(item));
    lastDue_ = due;
    if (pieces != nullptr) due += pieces->gap;
  }
}

void InstrumentSession::QueueHandshake(MessageKind kind, Milliseconds delay) {
  Queue(protocol::BuildHandshake(kind, settings_.device), delay);
}

// Raw bytes bypass the RealTime and Pieces rules and go out as one item.
void InstrumentSession::QueueRaw(Bytes bytes, Milliseconds delay) {
  Outgoing item;
  item.whole = bytes;
  item.wire = std::move(bytes);
  item.due = DueAfter(delay);
  lastDue_ = item.due;
  outbox_.push_back(std::move(item));
}

// The item has no bytes; only its due time matters, through lastDue_.
void InstrumentSession::QueuePause(Milliseconds delay) {
  Outgoing item;
  item.due = DueAfter(delay);
  lastDue_ = item.due;
  outbox_.push_back(std::move(item));
}

// Pump acts on the disconnect only after everything queued before it has gone out.
void InstrumentSession::QueueDisconnect() {
  Outgoing item;
  item.disconnect = true;
  item.due = DueAfter(Milliseconds(0));
  lastDue_ = item.due;
  outbox_.push_back(std::move(item));
}

}  // namespace vantrel::emulator
