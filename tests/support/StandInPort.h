#pragma once
// The stand-in instrument's own protocol session and card, as the far end of a port in the
// test process: what the program sends is what the instrument understands, without a MIDI
// device between them. Time is the fake clock of the engine.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "emulator/Card.h"
#include "emulator/Clock.h"
#include "emulator/InstrumentSession.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "tests/support/NullPortLibrary.h"

namespace vantrel::testing {

// A port whose far end is the stand-in's session. What the session has to say is pumped to the
// engine at most one message's worth per millisecond of fake time, as a cable would pace it.
// Given a baud rate, what the engine sends reaches the session at that speed (ten bits a
// byte), each message once its last byte is through, while Dump takes it at once as the
// buffers of a real port do.
class StandInPort final : public NullPortLibrary {
 public:
  StandInPort(FakeClock& clock, emulator::Card& card, std::vector<emulator::FaultRule> faults = {},
              unsigned baud = 0)
      : clock_(clock), session_(card, {}, std::move(faults), time_), baud_(baud) {}

  // Each message sent over a paced cable, in order: when it was sent and when its last byte
  // reached the session, in milliseconds of the fake clock (rounded up).
  struct Sent {
    std::uint64_t at;
    std::uint64_t arrived;
  };
  const std::vector<Sent>& SentMessages() const { return sent_; }

  bool OpenInput(MidiInCallback callback, std::int32_t) override {
    callback_ = callback;
    return true;
  }
  bool Dump(std::span<const std::uint8_t> bytes) override {
    // A fault dropped the connection: the cable is out, nothing goes through any more.
    if (session_.DisconnectRequested()) return false;
    if (baud_ == 0) {
      Follow();
      session_.Feed(bytes);
      Pump();
      return true;
    }
    const std::uint64_t now = clock_.Passed() * 1000;
    cableFreeAt_ = std::max(cableFreeAt_, now) + bytes.size() * 10'000'000ull / baud_;
    onCable_.push_back({cableFreeAt_, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    sent_.push_back({clock_.Passed(), (cableFreeAt_ + 999) / 1000});
    Deliver();
    return true;
  }

 private:
  class Sink final : public emulator::ByteSink {
   public:
    explicit Sink(MidiInCallback callback) : callback_(callback) {}
    void Write(std::span<const std::uint8_t> bytes) override {
      if (callback_ != nullptr) callback_(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

   private:
    MidiInCallback callback_;
  };

  void Follow() { time_.AdvanceTo(emulator::TimePoint{} + std::chrono::milliseconds(clock_.Passed())); }

  void Pump() {
    Follow();
    Sink sink(callback_);
    session_.Pump(sink, emulator::kMaxOutgoingMessage);
    const auto next = session_.NextOutputTime();
    if (!next || pumpScheduled_) return;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*next - time_.Now()).count();
    pumpScheduled_ = true;
    clock_.After(static_cast<std::uint32_t>(std::max<long long>(1, wait)), [this] {
      pumpScheduled_ = false;
      Pump();
    });
  }

  // Feeds the session what has come through the cable by now, and comes back for the rest.
  void Deliver() {
    const std::uint64_t now = clock_.Passed() * 1000;
    bool fed = false;
    while (!onCable_.empty() && onCable_.front().arrival <= now) {
      Follow();
      session_.Feed(onCable_.front().bytes);
      onCable_.pop_front();
      fed = true;
    }
    if (fed) Pump();
    if (onCable_.empty() || deliveryScheduled_) return;
    deliveryScheduled_ = true;
    const std::uint64_t wait = (onCable_.front().arrival - now + 999) / 1000;
    clock_.After(static_cast<std::uint32_t>(wait), [this] {
      deliveryScheduled_ = false;
      Deliver();
    });
  }

  struct OnCable {
    std::uint64_t arrival;  // microseconds of the fake clock
    std::vector<std::uint8_t> bytes;
  };

  FakeClock& clock_;
  emulator::ManualClock time_;
  emulator::InstrumentSession session_;
  MidiInCallback callback_ = nullptr;
  bool pumpScheduled_ = false;
  unsigned baud_;
  std::deque<OnCable> onCable_;
  std::uint64_t cableFreeAt_ = 0;
  bool deliveryScheduled_ = false;
  std::vector<Sent> sent_;
};

}  // namespace vantrel::testing
