#include "widgets/WindowDeadlineClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>

namespace vantrel::gui {

namespace {

// The longest a timer of the toolkit may be set for; a later deadline is waited for in steps.
constexpr std::chrono::milliseconds kLongestStep{std::numeric_limits<int>::max()};
// What QEventLoop::exec gives when the application is leaving and starts no loop.
constexpr int kLoopRefused = -1;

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
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  while (!signal->answered && !signal->overdue) {
    const TimePoint now = time_.Now();
    if (now >= deadline) break;
    // The answer ends the loop from the call's thread: posted, so it is safe from there, and
    // kept in the queue should it come before the loop runs. It is taken back under the mutex
    // before the loop is gone, so it never reaches a loop that no longer exists.
    signal->wake = [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); };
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
