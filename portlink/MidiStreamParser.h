#pragma once
// Splits a raw MIDI byte stream, as it comes off a cable in reads of any size, into what the
// input port cares about: System Exclusive data in chunks of at most kSysExChunkBytes, and
// everything else (channel and system common messages with running status expanded, and
// real-time bytes, which may appear anywhere, even inside a SysEx message).
//
// Pure and single-threaded: no I/O, no clock, no allocation after construction. Bytes a peer
// sends are untrusted; nothing in them can make the parser write outside its own buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel::portlink {

// Length in bytes, status byte included, of the message that |status| starts: 1 to 3 for
// channel and system common messages, 0 for SysEx, real-time and undefined status bytes.
std::size_t MidiMessageLength(std::uint8_t status);

class MidiStreamParser {
 public:
  static constexpr std::size_t kSysExChunkBytes = 256;

  // Receives what the parser recognises, synchronously, from inside Feed.
  class Sink {
   public:
    virtual ~Sink() = default;
    // A piece of one SysEx message: the first piece starts with F0; |ends| marks the last
    // piece, which ends with F7 unless another status byte cut the message short.
    virtual void OnSysExChunk(std::span<const std::uint8_t> chunk, bool ends) = 0;
    // One complete channel or system common message, status byte first (1 to 3 bytes).
    virtual void OnShortMessage(std::span<const std::uint8_t> /*message*/) {}
    // One real-time byte (F8 to FF).
    virtual void OnRealTime(std::uint8_t /*status*/) {}
  };

  void Feed(std::span<const std::uint8_t> bytes, Sink& sink);

  // Forgets a partly received message and the running status, as after a cable is unplugged.
  void Reset();

  // Bytes were lost before the next ones: a SysEx message in progress ends with what it has,
  // without an end byte, so that the receiver does not take it for whole, and what follows the
  // loss is not joined to it. A channel message still missing data and the running status go.
  void Interrupt(Sink& sink);

 private:
  void FeedByte(std::uint8_t byte, Sink& sink);
  void BeginStatus(std::uint8_t status, Sink& sink);
  void EndSysEx(bool terminated, Sink& sink);
  void FlushSysEx(bool ends, Sink& sink);

  bool inSysEx_ = false;
  std::array<std::uint8_t, kSysExChunkBytes> sysEx_{};
  std::size_t sysExLength_ = 0;

  // Running status: the status of the last channel message, 0 when none applies.
  std::uint8_t runningStatus_ = 0;
  std::array<std::uint8_t, 3> message_{};
  std::size_t messageLength_ = 0;
  std::size_t messageExpected_ = 0;  // total bytes of the message being gathered, 0 if none
};

}  // namespace vantrel::portlink
