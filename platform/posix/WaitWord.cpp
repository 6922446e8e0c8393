/*
 * Builds the wait word on Linux futexes, handing the atomic's address to the kernel as the plain
 * word. The private operations match waiters only within this process.
 */
#include "platform/WaitWord.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace vantrel::platform {

namespace {

std::uint32_t* FutexWord(const std::atomic<std::uint32_t>& word) {
  // The futex call takes a non-const pointer; a wait only reads the word.
  return reinterpret_cast<std::uint32_t*>(const_cast<std::atomic<std::uint32_t>*>(&word));
}

}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                    std::chrono::nanoseconds timeout) {
  // The timeout is split into whole seconds and the rest, which FUTEX_WAIT reads as relative: 1.5
  // s gives {1, 500000000}.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  // The result goes unchecked: a timeout, a changed word or a signal all return to the caller, who
  // looks again.
  timespec limit{static_cast<std::time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
  // The kernel compares the word with `expected` before sleeping.
  ::syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, &limit, nullptr, 0);
}

void WakeOne(const std::atomic<std::uint32_t>& word) {
  ::syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// INT_MAX wakes every waiter, where WakeOne passes 1.
void WakeAll(const std::atomic<std::uint32_t>& word) {
  ::syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace vantrel::platform
