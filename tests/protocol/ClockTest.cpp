// The fake clock that the protocol tests run on, and differences across the 32-bit wrap.

#include <gtest/gtest.h>

#include <vector>

#include "protocol/Clock.h"

namespace vantrel {
namespace {

// A Waitable whose readiness the test sets by hand; WaitRealTime does nothing, so only the fake
// clock's own jumps move time.
class NeverReady final : public Waitable {
 public:
  bool Ready() override { return ready; }
  void WaitRealTime(std::uint32_t) override {}
  bool ready = false;
};

TEST(Clock, ElapsedIsRightAcrossTheWrap) {
  // The difference is unsigned and wraps: 0x100 steps up to the wrap plus 0x100 after it gives
  // 0x200.
  EXPECT_EQ(Elapsed(0xFFFFFF00u, 0x00000100u), 0x200u);
  EXPECT_EQ(Elapsed(5, 5), 0u);
}

TEST(FakeClock, WaitJumpsToTheEndOrToTheNextAction) {
  FakeClock clock(0xFFFFFFF0u);
  NeverReady waitable;
  clock.WaitFor(waitable, 60000);
  EXPECT_EQ(clock.Passed(), 60000u);
  EXPECT_EQ(clock.Now(), static_cast<std::uint32_t>(0xFFFFFFF0u + 60000u));

  std::vector<int> ran;
  // The two actions are scheduled out of order, so the 100 ms one must fire first and end the 1000
  // ms wait at 60000 + 100.
  clock.After(300, [&] { ran.push_back(2); });
  clock.After(100, [&] { ran.push_back(1); });
  clock.WaitFor(waitable, 1000);
  EXPECT_EQ(clock.Passed(), 60100u);
  EXPECT_EQ(ran, std::vector<int>{1});
  // Sleep runs the 300 ms action on its way and then goes its full 1000 ms, from 60100 to 61100.
  clock.Sleep(1000);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(clock.Passed(), 61100u);
}

TEST(FakeClock, ReadyWaitableDoesNotMoveTime) {
  FakeClock clock;
  NeverReady waitable;
  waitable.ready = true;
  clock.WaitFor(waitable, 500);
  EXPECT_EQ(clock.Passed(), 0u);
}

}  // namespace
}  // namespace vantrel
