// The Control window's card steps run off the window thread: against a card that never answers
// (the stand-in's session in process, its fault rules, and a fake clock that stalls instead of
// letting the deadline come), the window thread keeps handling its events while the step waits,
// the wait window appears and its Cancel ends the step. A cancelled listing is reported as one cut
// short; a cancelled change is not reported, and the folder is listed again, as after a silence.
// The longest stretch in which the window thread did not answer is printed per operation.

#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>

#include "control/gui/ControlDialog.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/control/gui/ControlWindowRig.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {
namespace {

using testing::ListTexts;

// Records the longest gap between the runs of a quick timer on the window thread.
class GapMeter {
 public:
  GapMeter() {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (clock_.isValid()) longest_ = std::max(longest_, clock_.restart());
      ++fired_;
    });
  }
  void Start() {
    clock_.start();
    timer_.start();
  }
  qint64 Longest() const { return longest_; }
  int Fired() const { return fired_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
  int fired_ = 0;
};

// A card with a folder and two files and the Control window over it, connected before the
// faults count; the card then never answers what the faults silence.
struct Rig : testing::ControlWindowRig {
  explicit Rig(const std::vector<std::string>& faults) {
    card.MakeFolder("SONGS\\OLD");
    card.MakeFile("A.MID");
    card.MakeFile("B.MID");
    if (!Connect(faults)) return;
    card.clock.SetStalled(true);
    // Each time the runner lets the window thread handle its events: the test's own events
    // (the meter's timer) are handled as the program's wait window would handle them.
    scripted.OnWaitTick([this] {
      ++ticks;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      // Cancel is pressed once the step is stuck on the silent card, when the window shows.
      // Then time runs again, unless asked otherwise: the card's deadlines, and the next step's
      // wait for the cancelled request's late answer, pass as they would.
      if (card.clock.StalledWaits() > stalls) {
        stalls = card.clock.StalledWaits();
        scripted.CancelWaitAtQuery(1);
        if (!stallAfterCancel) card.clock.SetStalled(false);
      }
    });
  }
  // The window goes before the counts below: ending it may still let the window thread tick.
  ~Rig() { window.reset(); }

  int ticks = 0;
  int stalls = 0;
  // Still stalled after a Cancel, the card's silence holds up every further step until the
  // next Cancel: a step that should not have been taken shows its own wait window.
  bool stallAfterCancel = false;
};

enum Operation { kOpen, kRefresh, kOpenFolder, kNewFolder, kRename, kDelete };

}  // namespace

class ControlCardStepsIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void CancelEndsAStepTheCardNeverAnswers_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("messages");
    // Opening lists the root, then SONGS for its "+"; the connection itself lists nothing. Once
    // the root's listing is cancelled, the window asks the card nothing more for its opening,
    // not even a card that would answer now, and says that it did not list all.
    QTest::newRow("open") << int(kOpen) << "silence:on=ListFirstRequest" << QList<int>{kMessageListingIncomplete};
    QTest::newRow("open a silent card") << int(kOpen) << "silence:on=ListFirstRequest,n=all"
                                        << QList<int>{kMessageListingIncomplete};
    QTest::newRow("refresh") << int(kRefresh) << "silence:on=ListFirstRequest,n=3"
                             << QList<int>{kMessageListingIncomplete};
    QTest::newRow("open a folder") << int(kOpenFolder) << "silence:on=ListFirstRequest,n=3"
                                   << QList<int>{kMessageListingIncomplete};
    QTest::newRow("new folder") << int(kNewFolder) << "silence:on=CreateFolderRequest" << QList<int>{};
    QTest::newRow("rename") << int(kRename) << "silence:on=RenameRequest" << QList<int>{};
    QTest::newRow("delete") << int(kDelete) << "silence:on=DeleteFileRequest" << QList<int>{kMessageConfirmDelete};
  }
  void CancelEndsAStepTheCardNeverAnswers() {
    QFETCH(int, operation);
    QFETCH(QString, fault);
    QFETCH(QList<int>, messages);
    Rig rig({fault.toStdString()});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    GapMeter meter;
    meter.Start();
    if (operation == kOpen) {
      rig.stallAfterCancel = true;
      rig.Open();
      // The window is open on what it has: the card, nothing listed.
      QVERIFY(rig.window->isVisible());
      QCOMPARE(rig.window->Tree()->topLevelItemCount(), 1);
      QCOMPARE(ListTexts(rig.window->List()), QStringList{});
    } else {
      rig.Open();
      QCOMPARE(ListTexts(rig.window->List()), (QStringList{"SONGS", "A.MID", "B.MID"}));
      // Put on the card behind the window's back: only a new listing shows it.
      rig.card.MakeFile("LATE.MID");
      rig.ticks = 0;
      switch (operation) {
        case kRefresh:
          rig.window->Refresh();
          break;
        case kOpenFolder:
          rig.window->OpenFolder(rig.window->Operations().FindNodeByPath("0:\\SONGS\\OLD"));
          break;
        case kNewFolder: {
          rig.window->Editor().NewFolderCommand();
          QVERIFY(rig.window->Editor().NameEdit() != nullptr);
          QTest::keyClick(rig.window->Editor().NameEdit(), Qt::Key_Return);
          break;
        }
        case kRename: {
          rig.window->List()->setCurrentItem(rig.Item("A.MID"));
          rig.window->Editor().BeginListEdit(rig.Item("A.MID"));
          CNameEdit* edit = rig.window->Editor().NameEdit();
          QVERIFY(edit != nullptr);
          edit->selectAll();
          QTest::keyClicks(edit, "C.MID");
          QTest::keyClick(edit, Qt::Key_Return);
          break;
        }
        case kDelete:
          rig.window->Editor().DeleteOne(ItemNode(rig.Item("A.MID")));
          break;
      }
      QTRY_VERIFY(!rig.window->Editor().Editing());
    }
    const std::vector<std::string> events = rig.scripted.Events();
    // One Cancel ends what the user asked for: no second wait window.
    QCOMPARE(std::count(events.begin(), events.end(), "wait create"), std::ptrdiff_t{1});
    QCOMPARE(std::count(events.begin(), events.end(), "wait cancel"), std::ptrdiff_t{1});
    QVERIFY2(rig.ticks > 1, "the window thread did not handle its events while the step ran");
    QVERIFY2(meter.Fired() > 1, "the window thread's timer did not run while the step ran");
    QVERIFY(!rig.scripted.WaitOpen());
    QList<int> shown;
    for (int number : rig.scripted.MessageNumbers()) shown << number;
    QCOMPARE(shown, messages);
    if (operation == kNewFolder || operation == kRename || operation == kDelete) {
      // The outcome is uncertain: the folder is listed again and shows what the card holds.
      QTRY_VERIFY(rig.Item("LATE.MID") != nullptr);
      QCOMPARE(ListTexts(rig.window->List()), (QStringList{"SONGS", "A.MID", "B.MID", "LATE.MID"}));
    }
    qInfo("longest stretch without an answer from the window thread: %lld ms", meter.Longest());
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlCardStepsIntegrationTest)
#include "ControlCardStepsIntegrationTest.moc"
