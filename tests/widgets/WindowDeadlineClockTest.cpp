// The window thread's deadline clock, offscreen: while a file-system call hangs, the thread goes
// on with its events (a timer fires in the middle of the wait), the answer ends the wait as soon
// as it comes, and a call that does not answer gives nothing once its deadline has passed.
// Deadlines pass on a fake
// clock; no test waits for real time to pass.

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/FakeDeadlineClock.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

// A call that blocks until the test opens it. Shared with the call, which may outlive the test.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  // Where a clock that does not let the window thread run would leave the test hanging, the
  // call gives up after this (real time), and the test fails instead.
  static constexpr std::chrono::seconds kGiveUp{20};
  bool Wait() const { return opened.wait_for(kGiveUp) == std::future_status::ready; }
};

}  // namespace

class WindowDeadlineClockTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowThreadHandlesItsEventsWhileACallHangs_data() {
    QTest::addColumn<bool>("answers");
    QTest::newRow("the call answers") << true;
    QTest::newRow("the deadline passes") << false;
  }
  void theWindowThreadHandlesItsEventsWhileACallHangs() {
    QFETCH(bool, answers);
    testing::FakeDeadlineClock time;
    CWindowDeadlineClock clock(time);
    auto gate = std::make_shared<Gate>();
    auto release = std::make_shared<Gate>();
    // The call ends only once a timer of the window thread has fired: a wait that held the
    // thread would never see it.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] {
      if (++ticks == 3) gate->open.set_value();
    });
    timer.start();
    const std::optional<int> answer = CallWithDeadline<int>(clock, kFileSystemAnswerTime, [gate, release, answers] {
      const bool opened = gate->Wait();
      if (!answers) {
        // Late: it stays hung until the test has its answer.
        testing::FakeDeadlineClock::DeadlinePassesForThisCall();
        release->Wait();
      }
      return opened ? 7 : -1;
    });
    timer.stop();
    release->open.set_value();
    QVERIFY(ticks >= 3);
    if (answers) {
      QCOMPARE(answer, std::optional<int>(7));
    } else {
      QCOMPARE(answer, std::nullopt);
    }
  }

  void severalCallsShareOneDeadline() {
    // One hung call among answering ones, asked side by side: each answer is taken, the hung
    // one gives nothing.
    testing::FakeDeadlineClock time;
    CWindowDeadlineClock clock(time);
    auto gate = std::make_shared<Gate>();
    std::vector<PendingCall<int>> calls;
    for (int i = 0; i < 4; ++i) {
      calls.push_back(StartDeadlineCall<int>(clock, [gate, i] {
        if (i == 1) {
          testing::FakeDeadlineClock::DeadlinePassesForThisCall();
          gate->Wait();
        }
        return i * 10;
      }));
    }
    const auto deadline = clock.Now() + kFileSystemAnswerTime;
    std::vector<std::optional<int>> answers;
    for (auto& call : calls) answers.push_back(call.WaitUntil(deadline));
    gate->open.set_value();
    QCOMPARE(answers, (std::vector<std::optional<int>>{0, std::nullopt, 20, 30}));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::WindowDeadlineClockTest)
#include "WindowDeadlineClockTest.moc"
