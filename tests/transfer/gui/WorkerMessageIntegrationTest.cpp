// A batch's worker asks the user while the progress window is up, with the program's own user
// interface and real threads: the question is shown on the window thread, which keeps polling
// the progress window meanwhile, and the worker goes on with the answer. A press of Cancel in
// the progress window reaches the worker through the engine.

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <future>

#include "app/gui/QtUserInterface.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "protocol/gui/ProgressDialog.h"
#include "shell/Language.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/NullPortLibrary.h"
#include "transfer/TransferRun.h"

namespace vantrel::gui {

using testing::ModalAnswerer;

namespace {

// No instrument: these batches never reach the ports.
class NoPorts final : public testing::NullPortLibrary {
 public:
  bool SelectDevice(const char*, const char*, const char*) override { return false; }
  bool OpenInput(MidiInCallback, std::int32_t) override { return false; }
  bool OpenOutput(std::int32_t) override { return false; }
  bool Dump(std::span<const std::uint8_t>) override { return false; }
};

}  // namespace

class WorkerMessageIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void theWorkersQuestionIsAnsweredOnTheWindowThread() {
    QMainWindow owner;
    owner.show();
    QtUserInterface ui(&owner);
    NoPorts ports;
    SystemClock clock;
    TransactionEngine engine(ports, clock);
    std::string folder;
    TransferContext context{engine, ui.Get(), folder};

    QThread* shownOn = nullptr;
    bool progressShown = false;
    bool ownerEnabled = true;
    ModalAnswerer answerer([&](QWidget& box) {
      shownOn = QThread::currentThread();
      progressShown = ui.ProgressDialog().isVisible();
      ownerEnabled = owner.isEnabled();
      ModalAnswerer::Press(box, "7");
    });
    ResetCounters(engine.Progress(), 0);
    const int result = RunWorkerWithProgress(context, kProgressReceive, [&] {
      return ui.ShowMessage(30, "A.MID");
    });
    QCOMPARE(result, 7);
    QCOMPARE(answerer.Answered(), 1);
    QCOMPARE(shownOn, qApp->thread());
    QVERIFY(progressShown);
    QVERIFY(!ownerEnabled);
    QVERIFY(owner.isEnabled());
    QVERIFY(!ui.ProgressDialog().isVisible());
  }

  void cancelInTheProgressWindowReachesTheWorker() {
    QtUserInterface ui;
    NoPorts ports;
    SystemClock clock;
    TransactionEngine engine(ports, clock);
    std::string folder;
    // The run's own polling passes the press to the engine; the relay only wakes the worker at
    // the run's next query after the press, when the run has passed it on.
    struct Relay final : ProgressWindow {
      explicit Relay(ProgressWindow& window) : window(window) {}
      bool Create(int mode) override { return window.Create(mode); }
      void SetPosition(int percent) override { window.SetPosition(percent); }
      void Destroy() override { window.Destroy(); }
      bool CancelRequested() override {
        if (seen == 1) {
          pressed.set_value();
          seen = 2;
        }
        const bool requested = window.CancelRequested();
        if (requested && seen == 0) seen = 1;
        return requested;
      }
      ProgressWindow& window;
      std::promise<void> pressed;
      int seen = 0;
    } relay(ui.ProgressDialog());
    std::future<void> pressed = relay.pressed.get_future();
    UserInterface face{ui.Get().messages, ui.Get().wait, relay, ui.Get().busy};
    TransferContext context{engine, face, folder};

    // The worker asks first, so that it is certain to be running when Cancel is pressed.
    ModalAnswerer answerer([&](QWidget& box) {
      ModalAnswerer::Press(box, "1");
      QTimer::singleShot(0, &ui, [&] { ui.ProgressDialog().findChild<QPushButton*>("2")->click(); });
    });
    ResetCounters(engine.Progress(), 0);
    const int result = RunWorkerWithProgress(context, kProgressTransmit, [&] {
      ui.ShowMessage(14);
      if (pressed.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return -1;
      return engine.Progress().continueFlag.load(std::memory_order_relaxed) == 0 ? 1 : 0;
    });
    QCOMPARE(result, 1);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::WorkerMessageIntegrationTest)
#include "WorkerMessageIntegrationTest.moc"
