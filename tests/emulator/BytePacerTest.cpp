/*
 * Checks BytePacer against a manual clock: it holds a long run to the byte rate the test names
 * give, allows only a small burst after idling, and treats zero baud as unpaced.
 */
#include "emulator/BytePacer.h"

#include <gtest/gtest.h>

namespace vantrel::emulator {
namespace {

using std::chrono::microseconds;

TEST(BytePacer, HoldsACableToThreeThousandOneHundredTwentyFiveBytesASecond) {
  BytePacer pacer(31250);
  ManualClock clock;
  // Ten seconds go by before the first byte, so the pacer starts after an idle spell, as it does
  // in the burst test.
  clock.Advance(std::chrono::seconds(10));
  std::size_t sent = 0;
  const TimePoint start = clock.Now();
  // Send as fast as the pacer lets, jumping to each moment it allows the next byte.
  while (clock.Now() - start < std::chrono::seconds(2)) {
    const std::size_t budget = pacer.Budget(clock.Now());
    if (budget == 0) {
      clock.AdvanceTo(pacer.ReadyAt());
      continue;
    }
    pacer.Spend(budget, clock.Now());
    sent += budget;
  }
  // Two seconds at 3125 bytes a second gives 6250 bytes, and the tolerance allows for the opening
  // burst.
  EXPECT_NEAR(static_cast<double>(sent), 6250.0, 40.0);
}

TEST(BytePacer, AnIdleSpellBuysOnlyAShortBurst) {
  BytePacer pacer(31250);
  ManualClock clock;
  clock.Advance(std::chrono::seconds(10));
  EXPECT_GT(pacer.Budget(clock.Now()), 0u);
  EXPECT_LE(pacer.Budget(clock.Now()), 32u);
  pacer.Spend(pacer.Budget(clock.Now()), clock.Now());
  EXPECT_EQ(pacer.Budget(clock.Now()), 0u);
  // 320 µs is one byte's time at 3125 bytes a second (1,000,000 / 3125), so exactly one byte comes
  // free.
  clock.Advance(microseconds(320));
  EXPECT_EQ(pacer.Budget(clock.Now()), 1u);
}

TEST(BytePacer, ZeroBaudIsFullSpeed) {
  BytePacer pacer(0);
  EXPECT_FALSE(pacer.Paced());
  EXPECT_EQ(pacer.Budget(TimePoint{}), std::numeric_limits<std::size_t>::max());
}

}  // namespace
}  // namespace vantrel::emulator
