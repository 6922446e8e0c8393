#pragma once
// The instrument's side of the protocol over one connection: it is fed the bytes that arrive
// on its MIDI IN and writes its answers to a sink when they are due. It never blocks, sleeps
// or starts threads; delays are due times read from the injected clock, so a test drives it
// in-process with a manual clock and a byte vector, and the socket server drives it with
// poll() deadlines.
//
// One caller thread at a time; nothing is shared.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/Card.h"
#include "emulator/Clock.h"
#include "emulator/Faults.h"
#include "emulator/MessageLog.h"
#include "emulator/SysExFramer.h"
#include "protocol/Messages.h"

namespace vantrel::emulator {

struct InstrumentSettings {
  int device = 0;           // 0 to 15: the probe is answered on this number only
  bool listPaths = false;   // list entries as full card paths instead of bare names
};

// Longest message the instrument takes in: far above any request or data block the program
// sends, so only garbage is dropped.
inline constexpr std::size_t kMaxIncomingMessage = 512;
// The program stores a reply in 256 bytes; a list reply never grows beyond that.
inline constexpr std::size_t kMaxOutgoingMessage = 256;

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::span<const std::uint8_t> bytes) = 0;
};

class InstrumentSession {
 public:
  InstrumentSession(Card& card, InstrumentSettings settings, std::vector<FaultRule> faults,
                    const Clock& clock, MessageLog* log = nullptr);

  // Bytes from the program, in any pieces.
  void Feed(std::span<const std::uint8_t> bytes);

  // Writes what is due by now, at most maxBytes (the pacing budget); returns the bytes written.
  std::size_t Pump(ByteSink& sink, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

  // When Pump next has something to write (possibly `now`); nullopt when nothing is pending.
  // The server passes the moment it plans its wait from, so that one reading decides it.
  std::optional<TimePoint> NextOutputTime(TimePoint now) const;
  std::optional<TimePoint> NextOutputTime() const { return NextOutputTime(clock_.Now()); }

  // A fault asked to drop the connection; the server closes it and calls Reset.
  bool DisconnectRequested() const { return disconnect_; }

  // Forgets everything of the connection: remote mode, a listing, a transfer, pending output.
  void Reset();

  bool InRemoteMode() const { return remoteMode_; }

 private:
  struct Outgoing {
    protocol::Bytes wire;   // bytes as they go out (may be a piece of a message, or noise)
    protocol::Bytes whole;  // the message, for the log; empty for pieces after the first
    TimePoint due;
    bool disconnect = false;
    std::size_t written = 0;
  };

  // The file being received by the program (sent by the instrument).
  struct OutgoingFile {
    std::unique_ptr<CardFileReader> reader;
    bool sending = false;  // HsReady came; blocks are produced as the output drains
    std::uint32_t sentBytes = 0;
    unsigned blocksSent = 0;
    std::uint8_t blockNumber = 0;
    // The offset of the byte a corrupt rule changes as the file is stored.
    std::optional<std::uint32_t> corruptAt;
  };

  // The file being transmitted by the program (stored by the instrument).
  struct IncomingFile {
    std::string path;
    std::unique_ptr<CardFileWriter> writer;
    std::uint32_t announced = 0;
    std::uint32_t received = 0;
    unsigned blocksReceived = 0;
    std::uint8_t blockNumber = 0;
    // The offset of the byte a corrupt rule changes as the file is stored.
    std::optional<std::uint32_t> corruptAt;
  };

  void HandleMessage(std::span<const std::uint8_t> message);
  void Dispatch(protocol::MessageKind kind, std::span<const std::uint8_t> message);
  void HandleCardCommand(protocol::MessageKind kind, std::span<const std::uint8_t> message);
  void HandleListFirst(std::span<const std::uint8_t> message);
  void AnswerListEntry(bool first);
  void HandleFileSize(std::span<const std::uint8_t> message);
  void HandleTransmitRequest(std::span<const std::uint8_t> message);
  void HandleDataBlock(std::span<const std::uint8_t> message);
  void HandleTransmitEnd();
  void EndTransmit(std::optional<protocol::MessageKind> answer,
                   Milliseconds delay = Milliseconds(0));
  // HsWait at a fault's wait point, and the HsReady that follows after its ms, if any.
  void AnswerWithWait(const FaultRule& rule);
  void StopTransfers();

  // Produces the next block (or the closing HsEnd) of a file being sent, when the output
  // has drained.
  void ProduceNextBlock();
  // True when a stop rule fired (its answer is queued).
  [[nodiscard]] bool FireStop(TransferDirection direction, unsigned blocks);
  [[nodiscard]] bool FireBlockDisconnect(TransferDirection direction, unsigned blocks);

  void Queue(protocol::Bytes message, Milliseconds delay = Milliseconds(0));
  void QueueHandshake(protocol::MessageKind kind, Milliseconds delay = Milliseconds(0));
  void QueueRaw(protocol::Bytes bytes, Milliseconds delay = Milliseconds(0));
  void QueuePause(Milliseconds delay);
  void QueueDisconnect();
  TimePoint DueAfter(Milliseconds delay);

  Card& card_;
  InstrumentSettings settings_;
  FaultPlan faults_;
  const Clock& clock_;
  MessageLog* log_;
  SysExFramer framer_;

  bool remoteMode_ = false;
  bool disconnect_ = false;
  std::optional<std::vector<CardEntry>> listing_;
  std::string listingFolder_;
  std::size_t listingNext_ = 0;
  OutgoingFile outgoingFile_;
  std::optional<IncomingFile> incomingFile_;

  // A wait the instrument keeps repeating (wait:...,again=D) until the transfer stops.
  std::optional<Milliseconds> waitAgain_;
  TimePoint nextWait_{};

  // Extra delay for everything queued while the current message is handled.
  Milliseconds answerDelay_{0};
  std::deque<Outgoing> outbox_;
  TimePoint lastDue_{};
};

}  // namespace vantrel::emulator
