#include "platform/WaitWord.h"

#include <windows.h>
#include <synchapi.h>

namespace vantrel::platform {

namespace {

void* Address(const std::atomic<std::uint32_t>& word) { return const_cast<std::atomic<std::uint32_t>*>(&word); }

}  // namespace

void WaitWhileEqual(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                    std::chrono::nanoseconds timeout) {
  // Whole milliseconds, rounded up: a wait of less than one would not sleep at all.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  const DWORD limit = ms <= 0 ? 0 : ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
  // The system compares the word with `expected` before sleeping.
  ::WaitOnAddress(Address(word), &expected, sizeof expected, limit);
}

void WakeOne(const std::atomic<std::uint32_t>& word) { ::WakeByAddressSingle(Address(word)); }

void WakeAll(const std::atomic<std::uint32_t>& word) { ::WakeByAddressAll(Address(word)); }

}  // namespace vantrel::platform
