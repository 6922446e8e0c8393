#pragma once
// The transaction engine: one request to the instrument and the wait for its answer, the file
// transfers built from them, and the message I/O beneath (sending, reassembly of replies into
// the reply queue, and the reply handler of each transaction type).
//
// One engine per program, owned by the application. The port library's input thread reaches
// it only through OnMidiInput and one static pointer. Threads: OnMidiInput runs on the input
// thread and touches only the reply queue; every other member runs on the one thread that runs
// transactions at the time (the user-interface thread, or a transfer's worker, never both at
// once), so the transaction state needs no atomics. CancelTransfer, CancelStep and Interrupt
// may be called from any thread. While it waits, the transaction thread sleeps on the reply queue and is
// woken by the input thread as soon as a message is queued, or by its next deadline.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/Clock.h"
#include "protocol/Messages.h"
#include "protocol/PortBinding.h"
#include "protocol/ReplyQueue.h"
#include "protocol/TransferProgress.h"

namespace vantrel {

class WaitWindow;

enum [[nodiscard]] TxResult : int {
  TxOk = 0,
  TxRefused = 1,  // a refusal, an unexpected reply, a bad block, or the user cancelled
  TxSendFailed = 2,
  TxTimeout = 3,
  TxResend = 4,  // end of transmit: the instrument asks for the whole file again
  TxCancelled = 5,  // the user cancelled the card step in progress (CancelStep)
};

enum TransactionType : int {
  TxIdle = 0,
  TxProbe = 1,
  TxRemoteMode = 2,
  TxCreateFolder = 3,
  TxDeleteFile = 4,
  TxRename = 5,
  TxDeleteFolder = 6,
  TxListFirst = 7,
  TxListNext = 8,
  TxFreeSpace = 9,
  TxFileSize = 10,
  TxBeginTransmit = 11,
  TxSendData = 12,
  TxReceiveData = 13,
  TxEndTransmit = 14,
};
inline constexpr int kTransactionTypeCount = 15;

// What the reply handlers record for the transaction that polls.
struct TransactionState {
  bool replyArrived = false;  // a reply that ends the transaction was handled
  bool positive = false;      // and it was a success
  bool waitRequested = false;
  bool resumeRequested = false;
  // The values of the last reply that carried them; a transaction hands them out only when its
  // own reply was positive, and only replies that carry values are positive for the types
  // that return them.
  std::string replyName;
  std::uint32_t replyNumber = 0;
  std::uint8_t replyAttribute = 0;
  // Receiving: the next block number expected, where the file goes, and how much has arrived.
  std::uint8_t rxBlockNumber = 0;
  std::span<std::uint8_t> rxDestination;
  std::uint8_t rxLastBlockBytes = 0;
  std::uint32_t rxTotal = 0;
};

// The deadlines, in milliseconds.
inline constexpr std::uint32_t kProbeLimit = 1000;
inline constexpr std::uint32_t kRemoteModeLimit = 2000;
inline constexpr std::uint32_t kRemoteModeQueryDelay = 500;
inline constexpr std::uint32_t kCommandLimit = 2000;
inline constexpr std::uint32_t kCreateFolderLimit = 10000;
inline constexpr std::uint32_t kWaitExtension = 10000;
// However often the instrument asks to wait, a handshake that has not ended by then has failed.
inline constexpr std::uint32_t kHandshakeLimit = 5 * 60 * 1000;
// The instrument's requests for the whole file again that a transmit honours: the next one in a
// row means the file will not go through.
inline constexpr int kMostResends = 2;
inline constexpr std::uint32_t kPauseLimit = 10000;
inline constexpr std::uint32_t kBlockSilenceLimit = 2000;
// The card answers the end of a transmitted file at once, or asks to wait: a card silent this
// long after it has ended, as long as a receive waits for the next block.
inline constexpr std::uint32_t kEndTransmitLimit = kBlockSilenceLimit;
// A MIDI cable carries a byte (start bit, eight data bits, stop bit) in 320 microseconds at
// 31250 baud. The port takes an unpaced file at once into its buffers, so the last block and
// the end of the file may reach the instrument seconds after they were sent: the limits of a
// request and of a pause are counted from when the bytes sent before it can have arrived.
inline constexpr std::uint32_t kCableMicrosecondsPerByte = 320;
// The longest wait for an answer once the user has interrupted the engine.
inline constexpr std::uint32_t kInterruptedLimit = 500;
// How long SendSysEx keeps offering a message the library refuses before giving up.
inline constexpr std::uint32_t kSendRetryLimit = 2000;
inline constexpr std::uint32_t kSendRetryPause = 1;
// While a wait window is shown, it is given a chance to handle its events this often.
inline constexpr std::uint32_t kWaitWindowSlice = 50;

inline constexpr std::uint32_t kDefaultIntervalTime = 100;
inline constexpr std::uint32_t kDefaultIntervalByteCount = 256;

class TransactionEngine {
 public:
  TransactionEngine(PortLibrary& port, Clock& clock);
  ~TransactionEngine();
  TransactionEngine(const TransactionEngine&) = delete;
  TransactionEngine& operator=(const TransactionEngine&) = delete;

  // The program's MidiInCallback: queues the received bytes in the engine's reply queue. A call
  // with no bytes is the library's notice that the input device went away.
  static void OnMidiInput(const std::uint8_t* bytes, std::uint32_t count);

  PortLibrary& Port() { return port_; }
  Clock& GetClock() { return clock_; }
  TransferProgress& Progress() { return progress_; }
  TransactionType Type() const { return type_; }
  // Received messages dropped whole: too long, or arriving with the reply queue full.
  std::uint32_t DroppedReplies() const { return replies_.Dropped(); }
  int DeviceNumber() const { return deviceNumber_; }
  void SetDeviceNumber(int device) { deviceNumber_ = device & 0x0F; }

  // Pacing of transmitted blocks; only SendFileData reads them.
  void SetPacing(std::uint32_t intervalTime, std::uint32_t intervalByteCount);
  std::uint32_t IntervalTime() const { return intervalTime_; }
  std::uint32_t IntervalByteCount() const { return intervalByteCount_; }

  // Any thread: clears the continue flag of the transfer progress and wakes a waiting transfer.
  void CancelTransfer();
  // Any thread: the user wants to stop whatever the engine is doing (Ctrl-C in the terminal).
  // For good: the wait in progress ends at once, as a refusal, and a transfer counts as
  // cancelled. Requests made afterwards are clean-ups (the deletion of a half-sent file): they
  // are still sent, and their answer is awaited for kInterruptedLimit at most.
  void Interrupt();
  // Relaxed: the flag carries only itself; Interrupt's wake of the reply queue is the release
  // a sleeping transaction acquires before it looks.
  bool Interrupted() const { return interrupted_.load(std::memory_order_relaxed); }

  // Any thread: the user cancelled the card step in progress (a probe, a listing, a rename...).
  // The wait in progress ends at once and the request ends as TxCancelled, as does every
  // request after it, until the step is over: unlike Interrupt it is not for good. The card may
  // still answer the cancelled request: the next request waits for that answer first, as after a
  // time-out (see DropLateAnswer), until the cancelled request's own limit has passed, and at
  // least kCommandLimit from the cancel.
  void CancelStep();
  // Before a step starts and once it has ended, on the thread that runs the steps: a cancel
  // belongs to one step only.
  void ForgetStepCancel() { stepCancelled_.store(false, std::memory_order_relaxed); }
  bool StepCancelled() const { return stepCancelled_.load(std::memory_order_relaxed); }

  // Any thread: the port library said the MIDI device is gone (unplugged): its input port sent
  // its notice, or a send was refused with kPortResultNoDevice. From then on every wait ends at
  // once and every send fails without being offered again, so the step in progress ends as
  // TxSendFailed instead of running out its time limits; callers tell the user by this flag.
  // The next probe, which begins a new connection, forgets it.
  bool DeviceGone() const { return deviceGone_.load(std::memory_order_relaxed); }

  // --- Message I/O ---
  // Offers the message to the library until it takes it; false once it has refused for
  // kSendRetryLimit milliseconds, and at once when the refusal was not for busy output slots
  // (the library's last result says why) or the device is gone.
  [[nodiscard]] bool SendSysEx(std::span<const std::uint8_t> message);
  // Takes at most one queued message and hands it to the handler of the current type.
  void PollReply();
  // Sets the type to idle and drops everything queued.
  void ResetReplyQueue();

  // --- Transactions ---
  [[nodiscard]] bool ProbeDevice(int device, WaitWindow* wait);
  [[nodiscard]] bool EnterRemoteMode(int device, WaitWindow* wait);
  TxResult CreateCardFolder(std::string_view path);
  TxResult DeleteFileOnCard(std::string_view path);
  TxResult RenameCardEntry(std::string_view oldPath, std::string_view newPath);
  TxResult DeleteCardFolder(std::string_view path);
  // Lists the folder at `folderPath` (the request carries the folder's path and "\*").
  TxResult ListFirst(std::string_view folderPath, protocol::ListEntry* entry = nullptr);
  TxResult ListNext(protocol::ListEntry* entry = nullptr);
  TxResult QueryFreeSpace(std::uint32_t* freeBytes = nullptr);
  TxResult QueryFileSize(std::string_view path, std::uint32_t* size = nullptr);
  TxResult BeginTransmit(std::uint32_t size, std::string_view path);
  TxResult SendFileData(std::span<const std::uint8_t> data);
  // Receives into `destination`, whose size is the size the instrument announced.
  TxResult ReceiveFileData(std::span<std::uint8_t> destination);
  TxResult EndTransmit();
  TxResult SendReady();
  TxResult SendComplete();
  TxResult SendCancel();
  TxResult SendAbort();

  // After a request timed out: waits up to `limit` for its late answer and drops it, so that
  // the next request is not answered by it. Returns at once when something is queued.
  void DropLateAnswer(std::uint32_t limit = kCommandLimit);

  // Receives the card file at `path` into `destination`, whose size is the size the listing
  // reported; TxRefused when the card now reports another size.
  TxResult ReceiveFile(std::string_view path, std::span<std::uint8_t> destination);
  TxResult TransmitFile(std::string_view path, std::span<const std::uint8_t> data);

 private:
  using Handler = void (TransactionEngine::*)(std::span<const std::uint8_t>);

  // The transaction thread sleeps on the reply queue; a cancel also ends the sleep when asked.
  class ReplyWait final : public Waitable {
   public:
    explicit ReplyWait(TransactionEngine& engine) : engine_(engine) {}
    bool watchCancel = false;
    bool watchInterrupt = true;
    // A pause that only a cancel or interrupt ends does not wake for a queued message.
    bool watchReplies = true;
    bool watchStepCancel = true;
    bool Ready() override;
    void WaitRealTime(std::uint32_t ms) override;

   private:
    TransactionEngine& engine_;
  };

  void Begin(TransactionType type);
  void NoteDeviceGone();
  [[nodiscard]] bool Send(const protocol::Bytes& message);
  bool Continuing() const;
  // Sleeps until a message is queued or `limit` has passed since `start` (the moment elapsed
  // exceeds it), at most `slice` milliseconds; returns at once when something is queued.
  void AwaitReply(std::uint32_t start, std::uint32_t limit, bool watchCancel,
                  std::uint32_t slice = UINT32_MAX, bool watchInterrupt = true);
  bool Passed(std::uint32_t start, std::uint32_t limit) { return Elapsed(start, clock_.Now()) > limit; }
  // Milliseconds until the cable can have carried every byte sent so far, at the cable's speed
  // from the moments they were sent; 0 when it has.
  std::uint32_t CableBacklog();
  [[nodiscard]] bool AwaitProbeAnswer(std::uint32_t limit, WaitWindow* wait);
  // Before a request: waits for the late answer to a request that went unanswered (cancelled,
  // or its wait for a late answer was), until something is queued or its limit has passed, and
  // drops what is queued. False, leaving that answer still awaited, when the step in progress
  // is cancelled meanwhile.
  [[nodiscard]] bool DropUnansweredLateAnswer();
  // Sleeps `ms` on the engine's clock; false, at once, when the step is cancelled (or, if
  // `watchInterrupt`, the engine interrupted) or the device has gone.
  [[nodiscard]] bool PauseUnlessCancelled(std::uint32_t ms, bool watchInterrupt);
  TxResult Exchange(TransactionType type, const protocol::Bytes& request, std::uint32_t limit);
  TxResult SendHandshake(protocol::MessageKind kind, bool goIdle);
  // The card file at `path` may hold part of an abandoned transmission.
  void MarkPartiallyWritten(std::string_view path);

  void HandleProbe(std::span<const std::uint8_t> message);
  void HandleRemoteMode(std::span<const std::uint8_t> message);
  void HandleCommand(std::span<const std::uint8_t> message);
  void HandleFileSize(std::span<const std::uint8_t> message);
  void HandleBeginTransmit(std::span<const std::uint8_t> message);
  void HandleSendData(std::span<const std::uint8_t> message);
  void HandleReceiveData(std::span<const std::uint8_t> message);
  void HandleEndTransmit(std::span<const std::uint8_t> message);
  [[nodiscard]] bool HandleStop(std::span<const std::uint8_t> message);
  void StoreDataBlock(std::span<const std::uint8_t> message);

  static const Handler kHandlers[kTransactionTypeCount];
  // The engine the input callback feeds: set while an engine exists. Release/acquire so the
  // input thread sees a fully built engine.
  static std::atomic<TransactionEngine*> current_;

  PortLibrary& port_;
  Clock& clock_;
  ReplyQueue replies_;
  ReplyWait replyWait_{*this};
  TransactionState state_;
  TransactionType type_ = TxIdle;
  int deviceNumber_ = 0;
  TransferProgress progress_;
  std::atomic<bool> interrupted_{false};
  std::atomic<bool> stepCancelled_{false};
  std::atomic<bool> deviceGone_{false};
  // A request was sent and its answer is still to come: its step was cancelled first. The next
  // request waits for that answer until `lateLimit_` has passed since `lateSince_`.
  bool lateAnswerDue_ = false;
  std::uint32_t lateSince_ = 0;
  std::uint32_t lateLimit_ = kCommandLimit;
  // The bytes sent that the cable may not have carried yet, in microseconds of cable time, as
  // of cableCheckedAt_.
  std::uint64_t cableBacklogMicroseconds_ = 0;
  std::uint32_t cableCheckedAt_ = 0;
  std::uint32_t intervalTime_ = kDefaultIntervalTime;
  std::uint32_t intervalByteCount_ = kDefaultIntervalByteCount;
};

}  // namespace vantrel
