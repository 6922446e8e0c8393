#pragma once
// What the library's input thread handed to the program's callback, for tests that wait for it
// with a deadline. The callback is a plain function, so the record is one shared instance.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vantrel::portlink::testing {

class ReceivedChunks {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static ReceivedChunks& Instance() {
    static ReceivedChunks instance;
    return instance;
  }
  static void Callback(const std::uint8_t* bytes, std::uint32_t count) {
    Instance().Add(Bytes(bytes, bytes + count));
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    chunks_.clear();
  }
  void Add(Bytes chunk) {
    {
      std::lock_guard lock(mutex_);
      chunks_.push_back(std::move(chunk));
    }
    changed_.notify_all();
  }
  // Waits until at least |count| chunks have come; returns all that have.
  std::vector<Bytes> WaitFor(std::size_t count,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return chunks_.size() >= count; });
    return chunks_;
  }
  std::vector<Bytes> Now() {
    std::lock_guard lock(mutex_);
    return chunks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> chunks_;
};

}  // namespace vantrel::portlink::testing
