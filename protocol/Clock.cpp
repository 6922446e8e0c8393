/*
 * The system clock cuts steady_clock milliseconds to 32 bits and waits in real time. The fake
 * clock keeps a 64-bit count that never wraps and moves only inside Sleep and WaitFor, running its
 * scheduled actions in order of due time, then of scheduling, on the way.
 */
#include "protocol/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vantrel {

std::uint32_t SystemClock::Now() {
  auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
  // The cut wraps every 2^32 ms, about 49.7 days, which Elapsed's unsigned difference absorbs.
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count());
}

void SystemClock::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemClock::WaitFor(Waitable& waitable, std::uint32_t ms) {
  if (!waitable.Ready()) waitable.WaitRealTime(ms);
}

void FakeClock::Sleep(std::uint32_t ms) {
  sleeps_.emplace_back(elapsed_, ms);
  AdvanceTo(elapsed_ + ms);
}

void FakeClock::WaitFor(Waitable& waitable, std::uint32_t ms) {
  if (waitable.Ready()) return;
  const std::uint64_t target = elapsed_ + ms;
  // Example: at 100 ms, a 60000 ms wait with an action due at 5000 runs that action, stands at
  // 5000 and returns.
  if (!actions_.empty() && actions_.begin()->first.first <= target) {
    // Run only the next action: it may be what the waiter waits for, and the waiter looks again.
    auto next = actions_.extract(actions_.begin());
    elapsed_ = std::max(elapsed_, next.key().first);
    next.mapped()();
    return;
  }
  if (stalled_.load()) {
    ++stalledWaits_;
    waitable.WaitRealTime(ms);
    return;
  }
  elapsed_ = target;
}

void FakeClock::After(std::uint32_t delay, std::function<void()> action) {
  actions_.emplace(std::make_pair(elapsed_ + delay, nextOrder_++), std::move(action));
}

void FakeClock::AdvanceTo(std::uint64_t target) {
  while (!actions_.empty() && actions_.begin()->first.first <= target) {
    auto next = actions_.extract(actions_.begin());
    elapsed_ = std::max(elapsed_, next.key().first);
    next.mapped()();
  }
  elapsed_ = target;
}

}  // namespace vantrel
