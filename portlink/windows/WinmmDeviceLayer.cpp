/*
 * Serves the system's MIDI devices through the Windows multimedia API. Each open device keeps a
 * SystemHeaders table. It pairs each port header with the system header made for it at Prepare. A
 * HeldCount tracks the buffers the system holds. Buffers go out through AddBuffer or LongMessage
 * and come back in the static callback. The callback marks the header done, tells the receiver and
 * then lowers the count. Reset and Close wait on that count, so no buffer is held when they return
 * or when the handle closes.
 */
#include "portlink/windows/WinmmDeviceLayer.h"

// windows.h before the multimedia header, which builds on it.
#include <windows.h>
#include <mmsystem.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/windows/Wide.h"

namespace vantrel::portlink {
namespace {

// The system's header for each of the port's headers, made at its preparation and kept while
// the device is open, so the system's pointer stays valid while it holds the buffer.
class SystemHeaders {
 public:
  // The port header's address is the key; the first call for it makes an empty system header, and
  // later calls return the same one.
  MIDIHDR& For(MidiHeader& header) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<MIDIHDR>& entry = headers_[&header];
    if (entry == nullptr) entry = std::make_unique<MIDIHDR>();
    return *entry;
  }
  // Null for a header never prepared on this device.
  MIDIHDR* Find(MidiHeader& header) {
    std::lock_guard lock(mutex_);
    const auto found = headers_.find(&header);
    return found == headers_.end() ? nullptr : found->second.get();
  }

 private:
  std::mutex mutex_;
  std::map<MidiHeader*, std::unique_ptr<MIDIHDR>> headers_;
};

// dwUser points back at the port header, which is how the callbacks find it. Both lengths start at
// the whole buffer: an output sends all of it, and input Prepare and AddBuffer set the recorded
// count back to zero.
void Describe(MIDIHDR& system, MidiHeader& header) {
  system = MIDIHDR{};
  system.lpData = reinterpret_cast<LPSTR>(header.data.get());
  system.dwBufferLength = header.bufferLength;
  system.dwBytesRecorded = header.bufferLength;
  system.dwUser = reinterpret_cast<DWORD_PTR>(&header);
}

// Counts the headers the system holds, so Close can wait for them to come back.
class HeldCount {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    ++held_;
  }
  void Remove() {
    {
      std::lock_guard lock(mutex_);
      // The count never drops below zero; waiters are woken after the lock is released.
      if (held_ > 0) --held_;
    }
    changed_.notify_all();
  }
  // True once none is held; false when |timeout| passed first.
  bool WaitForNone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting and on each wake-up, so a count already at zero
    // returns true at once.
    return changed_.wait_for(lock, timeout, [this] { return held_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
};

class WinmmInputDevice final : public MidiInputDevice {
 public:
  explicit WinmmInputDevice(InputNotifications& receiver) : receiver_(receiver) {}
  ~WinmmInputDevice() override { Close(); }

  MidiResult Open(std::uint32_t id) {
    return ::midiInOpen(&handle_, id, reinterpret_cast<DWORD_PTR>(&Callback), reinterpret_cast<DWORD_PTR>(this),
                        CALLBACK_FUNCTION);
  }

  MidiResult Prepare(MidiHeader& header) override {
    // The shared header rules are checked first; a refused header never gets a system header.
    const MidiResult rules = PrepareHeader(header);
    if (rules != kMidiNoError) return rules;
    MIDIHDR& system = headers_.For(header);
    Describe(system, header);
    system.dwBytesRecorded = 0;
    return ::midiInPrepareHeader(handle_, &system, sizeof system);
  }
  MidiResult Unprepare(MidiHeader& header) override {
    const MidiResult rules = UnprepareHeader(header);
    if (rules != kMidiNoError) return rules;
    MIDIHDR* system = headers_.Find(header);
    // A header with no system header, or one the system no longer marks as prepared, has nothing
    // to undo, so this counts as success.
    if (system == nullptr || (system->dwFlags & MHDR_PREPARED) == 0) return kMidiNoError;
    return ::midiInUnprepareHeader(handle_, system, sizeof *system);
  }
  MidiResult AddBuffer(MidiHeader& header) override {
    MIDIHDR* system = headers_.Find(header);
    if (system == nullptr || (header.flags.load(std::memory_order_relaxed) & kHeaderPrepared) == 0) {
      return kMidiUnprepared;
    }
    system->dwBytesRecorded = 0;
    // The header is counted and marked queued before the system gets it, since the callback can
    // run on another thread as soon as it does; on failure both are undone.
    header.flags.fetch_or(kHeaderInQueue, std::memory_order_relaxed);
    held_.Add();
    const MidiResult result = ::midiInAddBuffer(handle_, system, sizeof *system);
    if (result != kMidiNoError) {
      header.flags.fetch_and(~kHeaderInQueue, std::memory_order_relaxed);
      held_.Remove();
    }
    return result;
  }
  MidiResult Start() override { return ::midiInStart(handle_); }
  MidiResult Stop() override { return ::midiInStop(handle_); }
  MidiResult Reset() override {
    const MidiResult result = ::midiInReset(handle_);
    // The system hands every buffer back through the callback before it returns, or soon.
    held_.WaitForNone(kOutputDrainTimeout);
    return result;
  }
  // The reset hands back every held buffer, which is waited for before closing. The handle is
  // cleared only when closing works, so a later Close, the destructor's included, tries again.
  MidiResult Close() override {
    if (handle_ == nullptr) return kMidiNoError;
    ::midiInReset(handle_);
    held_.WaitForNone(kOutputDrainTimeout);
    const MidiResult result = ::midiInClose(handle_);
    if (result == kMidiNoError) handle_ = nullptr;
    return result;
  }

 private:
  static void CALLBACK Callback(HMIDIIN, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR) {
    // Only returned long buffers are handled; other messages return at once.
    if (message != MIM_LONGDATA && message != MIM_LONGERROR) return;
    auto* self = reinterpret_cast<WinmmInputDevice*>(instance);
    auto* system = reinterpret_cast<MIDIHDR*>(first);
    auto* header = reinterpret_cast<MidiHeader*>(system->dwUser);
    // A buffer returned with MIM_LONGERROR reports no bytes.
    header->bytesRecorded = message == MIM_LONGDATA ? static_cast<std::uint32_t>(system->dwBytesRecorded) : 0;
    MarkHeaderDone(*header);
    self->receiver_.OnLongData(*header);
    // Lowering the count last keeps a waiting Reset or Close from going on while the receiver is
    // still being told.
    self->held_.Remove();
  }

  InputNotifications& receiver_;
  HMIDIIN handle_ = nullptr;
  SystemHeaders headers_;
  HeldCount held_;
};

class WinmmOutputDevice final : public MidiOutputDevice {
 public:
  explicit WinmmOutputDevice(OutputNotifications& receiver) : receiver_(receiver) {}
  ~WinmmOutputDevice() override { Close(); }

  MidiResult Open(std::uint32_t id) {
    return ::midiOutOpen(&handle_, id, reinterpret_cast<DWORD_PTR>(&Callback), reinterpret_cast<DWORD_PTR>(this),
                         CALLBACK_FUNCTION);
  }

  // The packed word goes to the system unchanged.
  MidiResult ShortMessage(std::uint32_t packed) override { return ::midiOutShortMsg(handle_, packed); }
  MidiResult Prepare(MidiHeader& header) override {
    const MidiResult rules = PrepareHeader(header);
    if (rules != kMidiNoError) return rules;
    MIDIHDR& system = headers_.For(header);
    Describe(system, header);
    return ::midiOutPrepareHeader(handle_, &system, sizeof system);
  }
  MidiResult Unprepare(MidiHeader& header) override {
    const MidiResult rules = UnprepareHeader(header);
    if (rules != kMidiNoError) return rules;
    MIDIHDR* system = headers_.Find(header);
    if (system == nullptr || (system->dwFlags & MHDR_PREPARED) == 0) return kMidiNoError;
    return ::midiOutUnprepareHeader(handle_, system, sizeof *system);
  }
  MidiResult LongMessage(MidiHeader& header) override {
    MIDIHDR* system = headers_.Find(header);
    if (system == nullptr || (header.flags.load(std::memory_order_relaxed) & kHeaderPrepared) == 0) {
      return kMidiUnprepared;
    }
    // The early count matters here because a finished buffer can be reported before midiOutLongMsg
    // returns. A Remove that came before its Add would be lost, as the count never drops below
    // zero.
    header.flags.fetch_or(kHeaderInQueue, std::memory_order_relaxed);
    held_.Add();
    const MidiResult result = ::midiOutLongMsg(handle_, system, sizeof *system);
    if (result != kMidiNoError) {
      header.flags.fetch_and(~kHeaderInQueue, std::memory_order_relaxed);
      held_.Remove();
    }
    return result;
  }
  MidiResult Reset() override {
    const MidiResult result = ::midiOutReset(handle_);
    held_.WaitForNone(kOutputDrainTimeout);
    return result;
  }
  MidiResult Close() override {
    if (handle_ == nullptr) return kMidiNoError;
    // What is queued gets its while to go out; the rest is abandoned.
    if (!held_.WaitForNone(kOutputDrainTimeout)) {
      ::midiOutReset(handle_);
      // After the reset the system returns each remaining buffer as done, which is waited for once
      // more.
      held_.WaitForNone(kOutputDrainTimeout);
    }
    const MidiResult result = ::midiOutClose(handle_);
    if (result == kMidiNoError) handle_ = nullptr;
    return result;
  }

 private:
  static void CALLBACK Callback(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR first, DWORD_PTR) {
    if (message != MOM_DONE) return;
    auto* self = reinterpret_cast<WinmmOutputDevice*>(instance);
    auto* header = reinterpret_cast<MidiHeader*>(reinterpret_cast<MIDIHDR*>(first)->dwUser);
    MarkHeaderDone(*header);
    self->receiver_.OnDone(*header);
    self->held_.Remove();
  }

  OutputNotifications& receiver_;
  HMIDIOUT handle_ = nullptr;
  SystemHeaders headers_;
  HeldCount held_;
};

}  // namespace

std::uint32_t WinmmDeviceLayer::DeviceCount(PortKind kind) {
  // The system counts and numbers input and output devices separately.
  return kind == PortKind::Input ? ::midiInGetNumDevs() : ::midiOutGetNumDevs();
}

MidiResult WinmmDeviceLayer::ProductName(PortKind kind, std::uint32_t id, std::string& name) {
  if (kind == PortKind::Input) {
    MIDIINCAPSW caps{};
    const MidiResult result = ::midiInGetDevCapsW(id, &caps, sizeof caps);
    // The wide name is converted to UTF-8; name is left as it was when the query fails.
    if (result == kMidiNoError) name = platform::windows::Utf8(caps.szPname);
    return result;
  }
  MIDIOUTCAPSW caps{};
  const MidiResult result = ::midiOutGetDevCapsW(id, &caps, sizeof caps);
  if (result == kMidiNoError) name = platform::windows::Utf8(caps.szPname);
  return result;
}

MidiResult WinmmDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                       std::unique_ptr<MidiInputDevice>& device) {
  // Ids at or past the count are refused before the system is asked. When opening fails, the
  // unopened device is destroyed and its Close returns at once.
  if (id >= DeviceCount(PortKind::Input)) return kMidiBadDeviceId;
  auto opened = std::make_unique<WinmmInputDevice>(receiver);
  const MidiResult result = opened->Open(id);
  if (result == kMidiNoError) device = std::move(opened);
  return result;
}

MidiResult WinmmDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                        std::unique_ptr<MidiOutputDevice>& device) {
  if (id >= DeviceCount(PortKind::Output)) return kMidiBadDeviceId;
  auto opened = std::make_unique<WinmmOutputDevice>(receiver);
  const MidiResult result = opened->Open(id);
  if (result == kMidiNoError) device = std::move(opened);
  return result;
}

}  // namespace vantrel::portlink
