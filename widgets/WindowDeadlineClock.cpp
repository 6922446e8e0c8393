#include "widgets/WindowDeadlineClock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace vantrel::gui {

namespace {

// The longest a timer of the toolkit may be set for; a later deadline is waited for in steps.
constexpr std::chrono::milliseconds kLongestStep{std::numeric_limits<int>::max()};
// What QEventLoop::exec gives when the application is leaving and starts no loop.
constexpr int kLoopRefused = -1;

// The event counter that the call's thread raises when it answers, watched by the waiting loop.
// A counter rather than a posted call: nothing is made on the call's thread that the window
// thread later frees, and the write and the read order the two threads for every checker.
class AnswerCounter {
 public:
  AnswerCounter() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~AnswerCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  AnswerCounter(const AnswerCounter&) = delete;
  AnswerCounter& operator=(const AnswerCounter&) = delete;

  int Descriptor() const { return fd_; }
  void Raise() const {
    const std::uint64_t one = 1;
    // Cannot block, and a full counter already wakes the reader.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
  }
  void Clear() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd_, &count, sizeof count);
  }

 private:
  const int fd_;
};

bool OnApplicationThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

}  // namespace

CWindowDeadlineClock& CWindowDeadlineClock::Shared() {
  static CWindowDeadlineClock clock;
  return clock;
}

void CWindowDeadlineClock::WaitUntil(const std::shared_ptr<CallSignal>& signal, std::unique_lock<std::mutex>& lock,
                                     TimePoint deadline) {
  if (!OnApplicationThread()) {
    time_.WaitUntil(signal, lock, deadline);
    return;
  }
  AnswerCounter counter;
  if (counter.Descriptor() < 0) {
    // Without a counter the answer could not wake the loop: wait as the clock keeps time.
    time_.WaitUntil(signal, lock, deadline);
    return;
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QSocketNotifier answered(counter.Descriptor(), QSocketNotifier::Read);
  QObject::connect(&answered, &QSocketNotifier::activated, &loop, [&counter, &loop] {
    counter.Clear();
    loop.quit();
  });
  while (!signal->answered && !signal->overdue) {
    const TimePoint now = time_.Now();
    if (now >= deadline) break;
    // The answer raises the counter from the call's thread. It is taken back under the mutex
    // before the counter is gone, so a call that answers late never writes to a closed one.
    signal->wake = [&counter] { counter.Raise(); };
    lock.unlock();
    // Rounded up, so the loop does not wake just before the deadline and go round again. On a
    // clock whose time passes only by the test's word the timer merely looks again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    timer.start(static_cast<int>(std::clamp(left, std::chrono::milliseconds{1}, kLongestStep).count()));
    const int ended = loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    lock.lock();
    signal->wake = nullptr;
    // The application is closing and runs no more loops: the rest of the wait is a plain one.
    if (ended == kLoopRefused) {
      time_.WaitUntil(signal, lock, deadline);
      return;
    }
  }
}

}  // namespace vantrel::gui
