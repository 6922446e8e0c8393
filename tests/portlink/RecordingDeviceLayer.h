/*
 * Each device that Open… creates registers itself with the layer on construction and clears its
 * pointer on destruction: Input hands its InputBufferQueue over for FillInput, and Output hands
 * its receiver over for CompleteOldest. Every device call goes through Call, which appends the
 * record to calls, counts the call under its bare name and looks that count up in the script.
 * Output keeps the headers of accepted long messages in longMessages_ until CompleteOldest, Reset
 * or Close finishes them. Scripts and counts live as long as the layer, so "the nth call" counts
 * from the layer's construction.
 */
#pragma once
// A device layer for tests that writes down every device call the ports make, in order, and
// returns scripted results. Input buffers are filled by the test (FillInput); long messages
// complete when the test says so (CompleteOldest). Notifications come synchronously on the
// test's thread, so a test without the input thread hands buffers over with
// CMidiInPort::DeliverReturnedBuffers.

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "portlink/InputBufferQueue.h"
#include "portlink/MidiDeviceLayer.h"

namespace vantrel::portlink::testing {

class RecordingDeviceLayer : public MidiDeviceLayer {
 public:
  // Device names per kind; nothing means the device's name cannot be read.
  std::vector<std::optional<std::string>> inputNames = {"In A", "In B"};
  // Two inputs and three outputs by default; the ID range checks in PortsTest depend on these
  // counts.
  std::vector<std::optional<std::string>> outputNames = {"Out A", "Out B", "Out C"};

  std::vector<std::string> calls;

  // The |nth| (1-based) call named |call| returns |result|.
  void Script(const std::string& call, int nth, MidiResult result) { script_[call][nth] = result; }

  // Fills the queued input buffers with |bytes| as one piece, as a backend does for a SysEx
  // piece it has read.
  void FillInput(const std::vector<std::uint8_t>& bytes) {
    // Without an open input device there is no queue, and the bytes are dropped.
    if (inputBuffers_ != nullptr) {
      inputBuffers_->Deliver(bytes);
    }
  }

  // Completes the oldest long message still held by the output device.
  bool CompleteOldest() {
    // Returns false when nothing is pending or no output device is open; Reset and Close loop on
    // this to drain every message.
    if (longMessages_.empty() || outputReceiver_ == nullptr) {
      return false;
    }
    MidiHeader* header = longMessages_.front();
    longMessages_.pop_front();
    // The header is marked done before the receiver hears of it.
    MarkHeaderDone(*header);
    outputReceiver_->OnDone(*header);
    return true;
  }
  std::size_t PendingLongMessages() const { return longMessages_.size(); }

  std::uint32_t DeviceCount(PortKind kind) override {
    return static_cast<std::uint32_t>(Names(kind).size());
  }
  MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override {
    const auto& names = Names(kind);
    // An ID past the list gives kMidiBadDeviceId, and an unreadable name gives kMidiNoDriver; in
    // both cases |name| is left untouched.
    if (id >= names.size()) {
      return kMidiBadDeviceId;
    }
    if (!names[id]) {
      return kMidiNoDriver;
    }
    name = *names[id];
    return kMidiNoError;
  }
  MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                       std::unique_ptr<MidiInputDevice>& device) override {
    // The record carries the ID, but the count uses the bare name, so Script("InOpen", 1, …) hits
    // the first open of any device.
    const MidiResult result = Call("InOpen(" + std::to_string(id) + ")", "InOpen");
    if (result == kMidiNoError) {
      // The device object is made only on success; on failure |device| keeps whatever it held.
      device = std::make_unique<Input>(*this, receiver);
    }
    return result;
  }
  MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                        std::unique_ptr<MidiOutputDevice>& device) override {
    const MidiResult result = Call("OutOpen(" + std::to_string(id) + ")", "OutOpen");
    if (result == kMidiNoError) {
      device = std::make_unique<Output>(*this, receiver);
    }
    return result;
  }

 private:
  class Input : public MidiInputDevice {
   public:
    Input(RecordingDeviceLayer& layer, InputNotifications& receiver)
        : layer_(layer), buffers_(receiver) {
      // Registering the queue lets FillInput reach this device; the destructor unregisters it, so
      // FillInput after the device is gone does nothing.
      layer_.inputBuffers_ = &buffers_;
    }
    ~Input() override { layer_.inputBuffers_ = nullptr; }
    MidiResult Prepare(MidiHeader& header) override {
      return Checked("InPrepare", [&] { return PrepareHeader(header); });
    }
    MidiResult Unprepare(MidiHeader& header) override {
      return Checked("InUnprepare", [&] { return UnprepareHeader(header); });
    }
    MidiResult AddBuffer(MidiHeader& header) override {
      return Checked("InAddBuffer", [&] { return buffers_.Add(header); });
    }
    // Start and Stop only record the call and return the scripted result; they never touch the
    // buffers.
    MidiResult Start() override { return layer_.Call("InStart", "InStart"); }
    MidiResult Stop() override { return layer_.Call("InStop", "InStop"); }
    MidiResult Reset() override {
      return Checked("InReset", [&] {
        // Returning every queued buffer models a device reset; these are the buffers
        // NullCallbackDiscardsDataButKeepsTheBuffersInUse sees queued again.
        buffers_.ReturnAll();
        return kMidiNoError;
      });
    }
    MidiResult Close() override {
      return Checked("InClose", [&] {
        buffers_.Detach();
        return kMidiNoError;
      });
    }

   private:
    template <typename Action>
    MidiResult Checked(const std::string& call, Action action) {
      const MidiResult result = layer_.Call(call, call);
      return result != kMidiNoError ? result : action();
    }
    RecordingDeviceLayer& layer_;
    InputBufferQueue buffers_;
  };

  class Output : public MidiOutputDevice {
   public:
    Output(RecordingDeviceLayer& layer, OutputNotifications& receiver) : layer_(layer) {
      layer_.outputReceiver_ = &receiver;
    }
    ~Output() override { layer_.outputReceiver_ = nullptr; }
    MidiResult ShortMessage(std::uint32_t packed) override {
      char text[32];
      // The packed message is printed as six hex digits, matching the WriteTest expectations such
      // as "OutShort(0x7F4090)".
      std::snprintf(text, sizeof(text), "OutShort(0x%06X)", packed);
      return layer_.Call(text, "OutShort");
    }
    MidiResult Prepare(MidiHeader& header) override {
      const MidiResult result = layer_.Call("OutPrepare", "OutPrepare");
      return result != kMidiNoError ? result : PrepareHeader(header);
    }
    MidiResult Unprepare(MidiHeader& header) override {
      const MidiResult result = layer_.Call("OutUnprepare", "OutUnprepare");
      return result != kMidiNoError ? result : UnprepareHeader(header);
    }
    MidiResult LongMessage(MidiHeader& header) override {
      const MidiResult result =
          layer_.Call("OutLong(" + std::to_string(header.bufferLength) + ")", "OutLong");
      // Only an accepted message is marked queued and held; a scripted failure leaves the header
      // as it was.
      if (result == kMidiNoError) {
        header.flags.fetch_or(kHeaderInQueue);
        layer_.longMessages_.push_back(&header);
      }
      return result;
    }
    MidiResult Reset() override {
      const MidiResult result = layer_.Call("OutReset", "OutReset");
      // The held messages are completed even when the reset is scripted to fail.
      while (layer_.CompleteOldest()) {
      }
      return result;
    }
    MidiResult Close() override {
      // The held messages are completed before OutClose is recorded, so PendingLongMessages is 0
      // afterwards whatever Close returns.
      while (layer_.CompleteOldest()) {
      }
      return layer_.Call("OutClose", "OutClose");
    }

   private:
    RecordingDeviceLayer& layer_;
  };

  const std::vector<std::optional<std::string>>& Names(PortKind kind) const {
    return kind == PortKind::Input ? inputNames : outputNames;
  }

  // The record goes into calls before the count rises; counts are 1-based per name, and a call
  // with nothing scripted returns kMidiNoError.
  MidiResult Call(const std::string& record, const std::string& name) {
    calls.push_back(record);
    const int nth = ++counts_[name];
    if (auto calls = script_.find(name); calls != script_.end()) {
      if (auto result = calls->second.find(nth); result != calls->second.end()) {
        return result->second;
      }
    }
    return kMidiNoError;
  }

  // Call name, then the call's 1-based count, then the result that call returns.
  std::map<std::string, std::map<int, MidiResult>> script_;
  std::map<std::string, int> counts_;
  InputBufferQueue* inputBuffers_ = nullptr;
  OutputNotifications* outputReceiver_ = nullptr;
  std::deque<MidiHeader*> longMessages_;
};

}  // namespace vantrel::portlink::testing
