#pragma once
// A call into the file system that may never return (a folder read, a volume's size or a look-up
// on a network share that has stopped answering), made so that its caller waits for it no longer
// than a deadline.
//
// Threads: StartDeadlineCall starts one thread per call, detached at once; it runs the call and
// stores the answer in state it shares with the PendingCall. The caller's thread waits in
// PendingCall::WaitUntil, on the clock it chose, and gets no answer once the deadline has
// passed. A call that outlives its deadline is left to end on its own thread whenever the system
// lets it: it owns copies of everything it uses and the shared state, so its caller (and the
// window that asked) may be gone by then. Nothing joins it. Only the answer and its flag are
// shared, under the state's mutex.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace vantrel {

// How long a volume or a folder look-up may take before it counts as not ready.
inline constexpr std::chrono::milliseconds kFileSystemAnswerTime{1000};

// What a call shares with its caller: whether it has answered, under the mutex, and the
// condition variable notified when it does.
struct CallSignal {
  std::mutex mutex;
  std::condition_variable answer;
  bool answered = false;
  // Set by a clock that lets deadlines pass call by call (a test's), for the call that is
  // late; the computer's clock does not look at it.
  bool overdue = false;
  // Set, under the mutex, by a clock whose waiting thread does not sleep on `answer` (the window
  // thread goes on with its events meanwhile): called under the mutex whenever `answered` or
  // `overdue` is set, so that it must only hand the news on, never block.
  std::function<void()> wake;

  // Sets `flag` and tells whoever waits.
  void Raise(bool CallSignal::*flag) {
    {
      const std::lock_guard lock(mutex);
      this->*flag = true;
      if (wake) wake();
    }
    answer.notify_all();
  }
};

// The call that the calling thread runs for StartDeadlineCall; null on any other thread.
std::shared_ptr<CallSignal> RunningDeadlineCall();
namespace detail {
void SetRunningDeadlineCall(std::shared_ptr<CallSignal> signal);
}  // namespace detail

// The time that deadlines are measured in, and the waiting for an answer against it. Tests put
// a clock of their own in its place, so that no test waits for real time to pass.
class DeadlineClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~DeadlineClock() = default;
  virtual TimePoint Now() const = 0;
  // With `lock` held on signal->mutex: returns once signal->answered is set or `deadline` has
  // passed on this clock.
  virtual void WaitUntil(const std::shared_ptr<CallSignal>& signal, std::unique_lock<std::mutex>& lock,
                         TimePoint deadline) = 0;
};

// The computer's steady clock.
DeadlineClock& SystemDeadlineClock();

template <typename T>
class PendingCall {
 public:
  // The answer, or none when it had not come by `deadline` (or the call could not be started).
  [[nodiscard]] std::optional<T> WaitUntil(DeadlineClock::TimePoint deadline) {
    if (state_ == nullptr) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    clock_->WaitUntil(state_, lock, deadline);
    return state_->value;
  }
  // The same, waiting `timeout` from now.
  [[nodiscard]] std::optional<T> WaitFor(std::chrono::milliseconds timeout) { return WaitUntil(clock_->Now() + timeout); }

 private:
  template <typename U, typename F>
  friend PendingCall<U> StartDeadlineCall(DeadlineClock& clock, F call);

  struct State : CallSignal {
    std::optional<T> value;
  };
  std::shared_ptr<State> state_;
  DeadlineClock* clock_ = nullptr;
};

// Starts `call` (a callable returning T, holding copies of what it uses) on a thread of its own.
template <typename T, typename F>
[[nodiscard]] PendingCall<T> StartDeadlineCall(DeadlineClock& clock, F call) {
  PendingCall<T> pending;
  pending.clock_ = &clock;
  auto state = std::make_shared<typename PendingCall<T>::State>();
  try {
    std::thread([state, call = std::move(call)]() mutable {
      detail::SetRunningDeadlineCall(state);
      std::optional<T> value;
      try {
        value.emplace(call());
      } catch (...) {
        return;  // no answer, as a call that never ends; nothing may leave this thread
      }
      {
        const std::lock_guard lock(state->mutex);
        state->value = std::move(value);
      }
      state->Raise(&CallSignal::answered);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the call is not made here, where it could hang its caller. It gives
    // no answer, as a call that does not answer in time.
    return pending;
  }
  pending.state_ = std::move(state);
  return pending;
}

// Starts `call` and waits for its answer at most `timeout` on `clock`.
template <typename T, typename F>
[[nodiscard]] std::optional<T> CallWithDeadline(DeadlineClock& clock, std::chrono::milliseconds timeout, F call) {
  return StartDeadlineCall<T>(clock, std::move(call)).WaitFor(timeout);
}

}  // namespace vantrel
