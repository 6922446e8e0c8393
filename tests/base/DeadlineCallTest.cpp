// Calls that may hang, waited for no longer than a deadline: an answer in time comes back, a
// call that does not answer leaves its caller with none and ends on its own once released.

#include "base/DeadlineCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "tests/support/FakeDeadlineClock.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// What holds a call that stands for one on a file system that has stopped answering: its
// deadline passes, then it blocks until the test opens the gate.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> done;
};

TEST(DeadlineCallTest, AnAnswerInTimeComesBack) {
  testing::FakeDeadlineClock clock;
  const std::optional<std::string> answer =
      CallWithDeadline<std::string>(clock, kFileSystemAnswerTime, [] { return std::string("answered"); });
  EXPECT_EQ(answer, "answered");
}

TEST(DeadlineCallTest, AHungCallGivesNoAnswerAndEndsOnItsOwnOnceReleased) {
  testing::FakeDeadlineClock clock;
  auto gate = std::make_shared<Gate>();
  std::future<void> ended = gate->done.get_future();
  const std::optional<int> answer = CallWithDeadline<int>(clock, kFileSystemAnswerTime, [gate] {
    testing::FakeDeadlineClock::DeadlinePassesForThisCall();
    gate->opened.wait();
    gate->done.set_value();
    return 1;
  });
  EXPECT_FALSE(answer.has_value());
  // The call is still under way on its own thread; released, it finishes there.
  gate->open.set_value();
  EXPECT_EQ(ended.wait_for(60s), std::future_status::ready);
}

TEST(DeadlineCallTest, CallsSharingADeadlineAnswerEachForItself) {
  testing::FakeDeadlineClock clock;
  auto gate = std::make_shared<Gate>();
  const DeadlineClock::TimePoint deadline = clock.Now() + kFileSystemAnswerTime;
  PendingCall<int> hung = StartDeadlineCall<int>(clock, [gate] {
    testing::FakeDeadlineClock::DeadlinePassesForThisCall();
    gate->opened.wait();
    return 8;
  });
  PendingCall<int> quick = StartDeadlineCall<int>(clock, [] { return 7; });
  EXPECT_FALSE(hung.WaitUntil(deadline).has_value());
  EXPECT_EQ(quick.WaitUntil(deadline), 7);
  gate->open.set_value();
}

TEST(DeadlineCallTest, TheSystemClockGivesUpOnAHungCall) {
  auto gate = std::make_shared<Gate>();
  EXPECT_FALSE(CallWithDeadline<int>(SystemDeadlineClock(), 1ms, [gate] {
                 gate->opened.wait();
                 return 1;
               }).has_value());
  gate->open.set_value();
}

TEST(DeadlineCallTest, TheSystemClockWaitsForAQuickAnswer) {
  EXPECT_EQ(CallWithDeadline<int>(SystemDeadlineClock(), 60s, [] { return 3; }), 3);
}

}  // namespace
}  // namespace vantrel
