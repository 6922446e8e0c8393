#include "emulator/PollPlan.h"

#include <poll.h>

#include <algorithm>

namespace vantrel::emulator {
namespace {

// poll takes an int of milliseconds; a far due time is reached in steps.
constexpr Milliseconds kLongestWait(60'000);

}  // namespace

PollPlan PlanPoll(TimePoint now, const BytePacer& readPacer, const BytePacer& writePacer,
                  bool outputQueued, std::optional<TimePoint> nextOutput) {
  PollPlan plan;
  std::optional<TimePoint> wake;
  const auto wakeAt = [&](TimePoint when) { wake = wake ? std::min(*wake, when) : when; };

  if (readPacer.Budget(now) > 0) {
    plan.events |= POLLIN;
  } else {
    wakeAt(readPacer.ReadyAt());
  }
  if (outputQueued) {
    plan.events |= POLLOUT;
  } else if (nextOutput) {
    wakeAt(std::max(*nextOutput, writePacer.Budget(now) > 0 ? now : writePacer.ReadyAt()));
  }

  if (!wake) return plan;
  if (*wake <= now) {
    plan.timeoutMs = 0;
    return plan;
  }
  // Rounded up, so that the loop does not wake a moment too early and spin.
  const auto wait = std::chrono::ceil<Milliseconds>(*wake - now);
  plan.timeoutMs = static_cast<int>(std::min(wait, kLongestWait).count());
  return plan;
}

}  // namespace vantrel::emulator
