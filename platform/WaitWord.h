#pragma once
// Waiting on a 32-bit word without a lock: a waiter sleeps only while the word still holds the
// value it last saw, so a change and its wake between its look and its sleep are never lost.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vantrel::platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "a wait word is a plain 32-bit word");

// Sleeps while `word` equals `expected`, at most `timeout`; may return early, so callers look
// again.
void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                    std::chrono::nanoseconds timeout);
void WakeOne(const std::atomic<std::uint32_t>& word);
void WakeAll(const std::atomic<std::uint32_t>& word);

}  // namespace vantrel::platform
