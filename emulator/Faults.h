#pragma once
// Faults the instrument can be told to make, so that tests and users can watch how the
// program copes: refusals, silence, waits, resend requests, bad blocks, broken connections and
// noisy cables. One rule per --fault option, written ACTION[:KEY=VALUE[,KEY=VALUE]...].
//
// A rule counts the events it listens to on one connection and fires on the n-th (n=1 by
// default, n=all for every one); the counts start again with each connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/Clock.h"
#include "protocol/Messages.h"

namespace vantrel::emulator {

enum class FaultAction {
  Nak,          // nak:on=KIND            CommandNak instead of acting on the message
  Silence,      // silence:on=KIND        the message is not acted on and not answered
  Delay,        // delay:on=KIND,ms=D     the answer goes out D ms late
  NotReady,     // not-ready              the mode query is answered "not ready"
  ListAck,      // list-ack               a listing ends with CommandAck, not CommandNak
  Wait,         // wait:at=request|block|end[,block=K][,ms=D|again=D]
  Resend,       // resend                 HsEnd of a transmit answered with HsReady
  BadChecksum,  // bad-checksum[:block=K] block K of a file sent with a wrong checksum
  BadNumber,    // bad-number[:block=K]   ... with a wrong block number
  BadCount,     // bad-count[:block=K]    ... with a wrong count
  Stop,         // stop:after=K[,with=silence|cancel|abort][,in=receive|transmit]
  Disconnect,   // disconnect:on=KIND  or  disconnect:block=K[,in=receive|transmit]
  Pieces,       // pieces[:size=S][,gap=D]  every message written S bytes at a time
  RealTime,     // realtime[:every=K]    F8 inside messages every K bytes, FE between them
  Stray,        // stray:on=KIND         stray bytes before the answer
  Overlong,     // overlong:on=KIND[,length=L]  an overlong SysEx before the answer
  Corrupt,      // corrupt[:byte=B]       a transmitted file stored with byte B changed
};

enum class WaitPoint { Request, Block, End };
// Which file transfer a block rule watches, named after the program's commands: receive
// moves a card file to the program, transmit moves one to the card.
enum class TransferDirection { Any, Receive, Transmit };
enum class StopReply { Silence, Cancel, Abort };

struct FaultRule {
  FaultAction action = FaultAction::Nak;
  std::string text;  // as written, for messages
  std::optional<protocol::MessageKind> on;
  unsigned occurrence = 1;  // 0: every occurrence
  std::optional<Milliseconds> delay;
  std::optional<Milliseconds> again;  // a wait repeated every D ms, never answered
  WaitPoint at = WaitPoint::Request;
  unsigned block = 1;  // block position within a file, from 1
  unsigned after = 0;  // blocks before a stop
  TransferDirection in = TransferDirection::Any;
  StopReply with = StopReply::Silence;
  std::size_t size = 1;      // piece size
  Milliseconds gap{1};       // between pieces
  std::size_t every = 4;     // bytes between F8s
  std::size_t length = 300;  // of an overlong message
  std::uint32_t byte = 0;    // offset in a file of the byte a corrupt rule changes
};

// nullopt and an explanation when the text is not a rule.
[[nodiscard]] std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error);

// The message kinds a rule may name with on=, by their names (letter case ignored).
std::optional<protocol::MessageKind> MessageKindFromName(std::string_view name);

class FaultPlan {
 public:
  FaultPlan() = default;
  explicit FaultPlan(std::vector<FaultRule> rules);

  // Counts one event for every rule of that action that `listens` and returns the rules that
  // fire on it.
  std::vector<const FaultRule*> Fire(FaultAction action,
                                     const std::function<bool(const FaultRule&)>& listens);
  // Counts one event for every rule of that action.
  std::vector<const FaultRule*> Fire(FaultAction action);
  // The first rule of that action (for rules that shape all output); nullptr when none.
  const FaultRule* Find(FaultAction action) const;

  void ResetCounts();

 private:
  std::vector<FaultRule> rules_;
  std::vector<unsigned> counts_;
};

}  // namespace vantrel::emulator
