// A card step on its worker thread: the caller handles its events every tick meanwhile, the wait
// window appears only once the step has lasted its delay, and its Cancel ends a request the card
// never answers, for that step only.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "protocol/CardStep.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedInstrument;
using Request = ScriptedInstrument::Request;

// A wait window on the caller's thread that records what the runner does with it.
class RecordingWait final : public WaitWindow {
 public:
  bool Create() override {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    events.push_back("create at tick " + std::to_string(ticks.load()));
    shown = true;
    return true;
  }
  void SetText(std::string_view text) override { events.push_back("text " + std::string(text)); }
  void ProcessPendingEvents() override { ADD_FAILURE() << "a step handles only non-input events"; }
  void ProcessNonInputEvents() override {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    ++ticks;
    if (onTick) onTick();
    ticked.notify_all();
  }
  bool CancelRequested() override {
    const bool pressed = pressCancel && shown;
    if (pressed) events.push_back("cancel");
    pressCancel = false;
    return pressed;
  }
  void Destroy() override {
    events.push_back("destroy");
    shown = false;
  }

  // The step's side: waits until the caller has ticked `count` times (10 s at most).
  bool AwaitTicks(int count) {
    std::unique_lock lock(mutex);
    return ticked.wait_for(lock, 10s, [&] { return ticks.load() >= count; });
  }

  std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  std::atomic<bool> shown{false};
  bool pressCancel = false;
  std::function<void()> onTick;
  std::vector<std::string> events;
  std::mutex mutex;
  std::condition_variable_any ticked;
};

class CardStepIntegrationTest : public ::testing::Test {
 protected:
  // Time for the wait window's delay moves only when a test moves it.
  StepTiming Timing() {
    StepTiming timing;
    timing.tick = 1ms;
    timing.windowDelay = 500ms;
    timing.now = [this] { return std::chrono::steady_clock::time_point(now); };
    return timing;
  }

  std::chrono::steady_clock::duration now{};
  FakeClock clock;
  ScriptedInstrument instrument{clock};
  TransactionEngine engine{instrument, clock};
  RecordingWait wait;
};

TEST_F(CardStepIntegrationTest, TheStepRunsOnAWorkerWhileTheCallerHandlesItsEvents) {
  std::thread::id stepThread;
  bool sawTicks = false;
  EXPECT_FALSE(RunCardStep(engine, wait, "busy", [&] {
    stepThread = std::this_thread::get_id();
    sawTicks = wait.AwaitTicks(3);
  }, Timing()));
  EXPECT_NE(stepThread, wait.caller);
  EXPECT_TRUE(sawTicks) << "the caller did not handle its events while the step ran";
  // Shorter than the delay: no window.
  EXPECT_EQ(wait.events, std::vector<std::string>{});
}

TEST_F(CardStepIntegrationTest, TheWaitWindowAppearsOnlyOnceTheDelayHasPassed) {
  // Each tick moves the delay's clock by 100 ms: the window is due at the sixth tick.
  wait.onTick = [&] { now += 100ms; };
  EXPECT_FALSE(RunCardStep(engine, wait, "Waiting for the card...", [&] {
    std::unique_lock lock(wait.mutex);
    wait.ticked.wait_for(lock, 10s, [&] { return wait.shown.load(); });
  }, Timing()));
  EXPECT_EQ(wait.events, (std::vector<std::string>{"create at tick 5", "text Waiting for the card...", "destroy"}));
}

TEST_F(CardStepIntegrationTest, CancelEndsARequestTheCardNeverAnswersForThatStepOnly) {
  // The card is silent and its deadline never comes: only Cancel ends the wait.
  clock.SetStalled(true);
  wait.onTick = [&] {
    now += 100ms;
    if (wait.shown && wait.events.size() == 2) wait.pressCancel = true;
  };
  TxResult result = TxOk;
  EXPECT_TRUE(RunCardStep(engine, wait, "busy", [&] { result = engine.ListFirst("0:"); }, Timing()));
  EXPECT_EQ(result, TxCancelled);
  EXPECT_EQ(wait.events, (std::vector<std::string>{"create at tick 5", "text busy", "cancel", "destroy"}));
  EXPECT_FALSE(engine.StepCancelled());

  // The next step is not cancelled: the card's answer counts again, once the cancelled request's
  // late answer has been waited out (time runs again).
  clock.SetStalled(false);
  instrument.OnRequest([&](const Request& r) {
    if (r.name == "DeleteFile") instrument.Reply(protocol::BuildCommandAck(0));
  });
  EXPECT_FALSE(RunCardStep(engine, wait, "busy", [&] { result = engine.DeleteFileOnCard("0:\\A.MID"); }, Timing()));
  EXPECT_EQ(result, TxOk);
}

TEST_F(CardStepIntegrationTest, AFailureOfTheStepReachesTheCaller) {
  EXPECT_THROW((void)RunCardStep(engine, wait, "busy", [] { throw std::runtime_error("out of memory"); }, Timing()),
               std::runtime_error);
}

// Connecting as a step: found on the worker; and against an instrument that never answers the
// probe, Cancel ends the search with nothing to tell and the ports closed again.
TEST_F(CardStepIntegrationTest, ConnectingOffTheWindowThreadFindsTheInstrumentOrIsCancelled) {
  ScriptedUserInterface scripted;
  UserInterface face = scripted.Interface();
  UserInterface ui{face.messages, wait, face.progress, face.busy};
  instrument.OnRequest([&](const Request& r) {
    if (r.name == "Probe" && protocol::DeviceOf(r.bytes) == 2) instrument.Reply(protocol::BuildProbeReply(2), 20);
    if (r.name == "ModeQuery") instrument.Reply(protocol::BuildModeReadyReply(2), 20);
  });
  EXPECT_TRUE(OpenConnectionOffThread(engine, ui, Timing()));
  EXPECT_EQ(engine.DeviceNumber(), 2);
  CloseConnection(engine);

  instrument.OnRequest([](const Request&) {});
  clock.SetStalled(true);
  wait.ticks = 0;
  wait.onTick = [&] {
    now += 100ms;
    if (wait.shown && !wait.pressCancel && wait.events.size() == 2) wait.pressCancel = true;
  };
  EXPECT_FALSE(OpenConnectionOffThread(engine, ui, Timing()));
  const std::string text = "text " + MessageText(kMessageConfirmingConnections);
  EXPECT_EQ(wait.events, (std::vector<std::string>{"create at tick 5", text, "cancel", "destroy"}));
  EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{});
  EXPECT_EQ(instrument.Calls().back(), "close output");
  EXPECT_FALSE(engine.StepCancelled());
}

}  // namespace
}  // namespace vantrel
