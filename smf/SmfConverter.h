#pragma once
// Turns a Standard MIDI File of format 1 (up to 64 track chunks) into format 0 (one track chunk
// with every event in time order) and writes it back over the file it came from.
//
// Threads: the owner (the user-interface thread of a conversion run) calls everything; `Start`
// runs `Convert` on one worker thread. While the worker runs, the owner may only read
// `Running`, `Total`, `Consumed`, `Error`, and call `WaitForWorker` and `Cancel`; the input and
// the output belong to the worker until `WaitForWorker` returned true or `Cancel` returned
// (both join the worker, which orders its writes before the owner's reads).
// Shared while the worker runs: the continue flag (owner writes, worker polls: a request with no
// data behind it, so relaxed), the consumed count and the total (worker writes, owner reads for
// the progress bar only, so relaxed), the error (relaxed: read for display; its final value is
// read after the join), and the running flag (guarded by `workerMutex_`, with
// `workerStopped_` to wake the owner).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "smf/ByteBuffer.h"
#include "smf/SmfHeader.h"

namespace vantrel {

// The outcome of the converter's operations.
enum SmfError : std::int32_t {
  kSmfConverting = -1,  // the conversion is in progress
  kSmfOk = 0,
  kSmfNoMemory = 1,        // a buffer could not be allocated
  kSmfCannotOpen = 2,      // the file cannot be opened (or, when saving, created beside)
  kSmfWriteFailed = 3,     // writing failed; the partly written copy has been removed
  kSmfNothingToSave = 4,   // there is no buffer to save
  kSmfMalformed = 5,       // not a well-formed SMF (header, chunk or event structure)
  kSmfNotFormat1 = 6,      // the header's format is not 1
  kSmfCancelled = 7,
};

class CSmfConverter {
 public:
  static constexpr int kModeConvert = 1;  // the worker's only job
  static constexpr int kCountConvert = 1;  // the kind of `Total` and `Consumed`
  static constexpr int kMaxTracks = 64;

  CSmfConverter();
  ~CSmfConverter();  // cancels a running conversion
  CSmfConverter(const CSmfConverter&) = delete;
  CSmfConverter& operator=(const CSmfConverter&) = delete;

  // Replaces the input with the whole file. Error 0, 1 or 2.
  [[nodiscard]] bool Load(const std::string& path);

  // Converts `data`, or the input when `data` is empty, into the output. Error 0, 1, 5, 6 or 7.
  [[nodiscard]] bool Convert(std::span<const std::uint8_t> data = {});

  // Runs `Convert(data)` on the worker thread (mode 1; any other mode only starts and stops).
  // `data` must outlive the worker.
  void Start(int mode, std::span<const std::uint8_t> data = {});
  // Waits up to `timeout` for the worker to end; true once it has ended (and is joined).
  [[nodiscard]] bool WaitForWorker(std::chrono::milliseconds timeout);
  // Asks the worker to stop and returns once it has; the conversion then ends with error 7.
  void Cancel();
  bool Running() const;

  // Progress of the conversion in bytes, for kind 1; 0 for any other kind.
  std::uint64_t Total(int kind) const;
  std::uint64_t Consumed(int kind) const;

  // Puts the output (`Save`) or the former bytes (`Restore`) in the file's place. The new
  // content is written completely beside the file and then renamed over it, so the former file
  // stays as it was on any failure. Keeps the file's permissions, but a read-only file ends up
  // writable by its owner. Error 0, 2 (cannot create), 3 (writing failed) or 4 (no buffer).
  [[nodiscard]] bool Save(const std::string& path);
  [[nodiscard]] bool Restore(const std::string& path);

  SmfError Error() const { return error_.load(std::memory_order_relaxed); }
  std::span<const std::uint8_t> Input() const { return {input_.Data(), input_.Size()}; }
  std::span<const std::uint8_t> Output() const { return {output_.Data(), outputSize_}; }

 private:
  struct Track;
  class TrackQueue;

  bool ScanTracks(std::span<const std::uint8_t> data, Track* tracks, int trackCount,
                  std::size_t& statuslessEvents);
  SmfError Merge(std::span<const std::uint8_t> data, const SmfHeader& header, Track* tracks, int trackCount);
  bool Fail(SmfError error);
  bool WriteOver(const std::string& path, std::span<const std::uint8_t> content);
  void JoinWorker();

  std::atomic<SmfError> error_{kSmfOk};
  std::atomic<bool> continue_{true};
  std::atomic<std::uint64_t> total_{0};
  std::atomic<std::uint64_t> consumed_{0};

  ByteBuffer input_;
  ByteBuffer output_;           // allocated with the output bound
  std::size_t outputSize_ = 0;  // bytes of it written by a successful conversion

  std::thread worker_;
  mutable std::mutex workerMutex_;
  std::condition_variable workerStopped_;
  bool running_ = false;  // guarded by workerMutex_
};

}  // namespace vantrel
