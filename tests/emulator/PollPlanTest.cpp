/*
 * Checks the poll plan that PlanPoll builds from a read pacer, a write pacer, whether output is
 * queued, and when the next answer is due: which events to watch and how many milliseconds to
 * wait. A table of cases fixes the expected result for each mix of inputs. A sweep in 1 us steps
 * around the moment a spent allowance returns checks two things. A paced read is either watched or
 * woken for within a millisecond. A paced write never waits without a time-out.
 */
#include "emulator/PollPlan.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

namespace vantrel::emulator {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// At 31250 baud a byte takes 320 microseconds.
constexpr unsigned kBaud = 31250;
const TimePoint kStart = TimePoint{} + std::chrono::seconds(10);

// A pacer whose allowance was all spent at kStart: the next byte may go 320 us later.
BytePacer Spent() {
  BytePacer pacer(kBaud);
  // Spending the whole budget at kStart leaves nothing, so ReadyAt moves one byte time later.
  pacer.Spend(pacer.Budget(kStart), kStart);
  return pacer;
}

// readSpent and writeSpent pick the spent pacer over a fresh one for that direction; events and
// timeoutMs are the expected plan.
struct PlanCase {
  const char* what;
  bool readSpent;
  bool writeSpent;
  bool outputQueued;
  std::optional<TimePoint> nextOutput;
  short events;
  int timeoutMs;
};

TEST(PollPlan, WatchesTheConnectionOrWakesWhenTheAllowanceReturns) {
  // The 320 us until a spent allowance returns rounds up to a 1 ms time-out. While bytes are
  // queued, the time-out stays -1 even with an answer due, and the earlier of the two wake-ups
  // wins.
  const std::vector<PlanCase> cases = {
      {"idle with allowance", false, false, false, std::nullopt, POLLIN, -1},
      {"read allowance spent", true, false, false, std::nullopt, 0, 1},
      {"queued bytes wait for the socket", false, false, true, std::nullopt, POLLIN | POLLOUT, -1},
      {"queued bytes, read allowance spent", true, false, true, std::nullopt, POLLOUT, 1},
      {"an answer due later", false, false, false, kStart + milliseconds(25), POLLIN, 25},
      {"an answer due now", false, false, false, kStart, POLLIN, 0},
      {"an answer overdue", false, false, false, kStart - milliseconds(5), POLLIN, 0},
      {"an answer due now, write allowance spent", false, true, false, kStart, POLLIN, 1},
      {"an answer due later than the write allowance", false, true, false, kStart + milliseconds(25), POLLIN, 25},
      {"the earlier of read allowance and answer", true, false, false, kStart + milliseconds(25), 0, 1},
      {"the session waits while bytes are queued", false, false, true, kStart, POLLIN | POLLOUT, -1},
      {"a far answer is looked at within a minute", false, false, false, kStart + std::chrono::minutes(5), POLLIN, 60'000},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const BytePacer fresh(kBaud);
    const BytePacer spent = Spent();
    const PollPlan plan = PlanPoll(kStart, c.readSpent ? spent : fresh, c.writeSpent ? spent : fresh,
                                   c.outputQueued, c.nextOutput);
    EXPECT_EQ(plan.events, c.events);
    EXPECT_EQ(plan.timeoutMs, c.timeoutMs);
  }
}

// A pacer built with a rate of 0 never holds back reads, so only a due answer sets a time-out.
TEST(PollPlan, WithoutPacingReadsAlwaysAndWaitsOnlyForAnswers) {
  const BytePacer unpaced(0);
  EXPECT_EQ(PlanPoll(kStart, unpaced, unpaced, false, std::nullopt).timeoutMs, -1);
  const PollPlan plan = PlanPoll(kStart, unpaced, unpaced, false, kStart);
  EXPECT_EQ(plan.events, POLLIN);
  EXPECT_EQ(plan.timeoutMs, 0);
}

// Every moment around the return of an allowance: the loop either watches the connection or
// wakes once it has returned, within a millisecond; it never waits without a time-out.
TEST(PollPlan, APacedReadOrWriteNeverWaitsForever) {
  const BytePacer fresh(kBaud);
  const BytePacer spent = Spent();
  const TimePoint readyAt = spent.ReadyAt();
  ASSERT_GT(readyAt, kStart);
  // Runs from the spend to 5 us past readyAt, so the sweep includes moments after the allowance
  // has returned.
  for (TimePoint now = kStart; now <= readyAt + microseconds(5); now += microseconds(1)) {
    SCOPED_TRACE(std::to_string((now - kStart) / microseconds(1)) + " us after the spend");
    const PollPlan read = PlanPoll(now, spent, fresh, false, std::nullopt);
    if ((read.events & POLLIN) == 0) {
      ASSERT_GE(read.timeoutMs, 0);
      EXPECT_GE(now + milliseconds(read.timeoutMs), readyAt);
      EXPECT_LT(now + milliseconds(read.timeoutMs), readyAt + milliseconds(1));
    }
    const PollPlan write = PlanPoll(now, fresh, spent, false, kStart);
    ASSERT_GE(write.timeoutMs, 0);
    // While write budget remains, any non-negative time-out passes; once it is gone, the wake-up
    // must not come before readyAt.
    EXPECT_GE(now + milliseconds(write.timeoutMs), spent.Budget(now) > 0 ? now : readyAt);
  }
}

}  // namespace
}  // namespace vantrel::emulator
