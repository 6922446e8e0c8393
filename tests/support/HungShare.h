#pragma once
// A network share that has stopped answering, for tests of the windows: every call into it
// first waits until the window thread has shown, with a few ticks of a WindowHeartbeat, that it
// still handles its events while the call hangs; then it lets its own deadline pass on the fake
// clock (FakeDeadlineClock) and blocks until the test releases it. A wait that held the window
// thread would never tick: the call then gives up after kGiveUp of real time, its caller gets
// no answer all the same, and `unheard` tells the test.
//
// Shared with the calls (std::shared_ptr), which may outlive the test's scope.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/FakeDeadlineClock.h"

namespace vantrel::testing {

struct HungShare {
  static constexpr std::chrono::seconds kGiveUp{20};
  // Ticks of the window thread that each hung call waits for.
  static constexpr int kTicks = 3;

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Calls into the share that are hanging now; ticks of the window thread while one did; calls
  // that hung, and those that gave up waiting for the window.
  std::atomic<int> hanging{0};
  std::atomic<int> hung{0};
  std::atomic<int> unheard{0};

  static bool OnShare(const std::string& path, const std::string& mount = "/net") {
    return path == mount || path.rfind(mount + "/", 0) == 0;
  }

  void Hang() {
    ++hung;
    {
      std::unique_lock lock(mutex_);
      ++hanging;
      const int start = ticks_;
      if (!heard_.wait_for(lock, kGiveUp, [&] { return ticks_ >= start + kTicks; })) ++unheard;
      --hanging;
    }
    FakeDeadlineClock::DeadlinePassesForThisCall();
    released.wait();
  }
  void Release() { release.set_value(); }

  // The window thread handled an event while a call hung.
  void Tick() {
    {
      const std::lock_guard lock(mutex_);
      if (hanging == 0) return;
      ++ticks_;
    }
    heard_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable heard_;
  int ticks_ = 0;
};

// Ticks on the window thread for as long as it lives, telling the share.
class WindowHeartbeat {
 public:
  explicit WindowHeartbeat(std::shared_ptr<HungShare> share) : share_(std::move(share)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [share = share_] { share->Tick(); });
    timer_.start();
  }

 private:
  std::shared_ptr<HungShare> share_;
  QTimer timer_;
};

}  // namespace vantrel::testing
