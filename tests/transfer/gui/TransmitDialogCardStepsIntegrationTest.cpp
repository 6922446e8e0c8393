// The Receive and Transmit dialog's card steps run off the window thread: against a card that
// never answers (the stand-in's session in process, its fault rules, and a fake clock that stalls
// instead of letting the deadline come), the window thread keeps handling its events, the wait
// window appears and its Cancel ends the step. A cancelled listing is reported as one cut short;
// a cancelled new folder is not reported, and the folder is listed again, as after a silence.

#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cstddef>
#include <memory>

#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {
namespace {

QStringList ListTexts(const QTreeWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(0);
  return texts;
}

enum Operation { kOpen, kOpenWhereItWas, kOpenFolder, kRefresh, kNewFolder };

}  // namespace

class TransmitDialogCardStepsIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    SetLanguage(kLanguageEnglish);
    icons_.Create();
  }

  void CancelEndsAStepTheCardNeverAnswers_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<int>>("messages");
    QTest::newRow("open") << int(kOpen) << "silence:on=ListFirstRequest" << QList<int>{kMessageListingIncomplete};
    // Opening the last folder lists the root and the path; once that is cancelled, the root is
    // not asked for again.
    QTest::newRow("open where it was") << int(kOpenWhereItWas) << "silence:on=ListFirstRequest,n=all"
                                       << QList<int>{kMessageListingIncomplete};
    QTest::newRow("open a folder") << int(kOpenFolder) << "silence:on=ListFirstRequest,n=2"
                                   << QList<int>{kMessageListingIncomplete};
    QTest::newRow("refresh") << int(kRefresh) << "silence:on=ListFirstRequest,n=2"
                             << QList<int>{kMessageListingIncomplete};
    QTest::newRow("new folder") << int(kNewFolder) << "silence:on=CreateFolderRequest" << QList<int>{};
  }
  void CancelEndsAStepTheCardNeverAnswers() {
    QFETCH(int, operation);
    QFETCH(QString, fault);
    QFETCH(QList<int>, messages);
    testing::StandInCard card;
    card.MakeFolder("SONGS");
    card.MakeFile("A.MID");
    const std::string failed = card.Connect({fault.toStdString()});
    QVERIFY2(failed.empty(), failed.c_str());
    card.clock.SetStalled(true);
    DialogMemory memory;
    if (operation == kOpenWhereItWas) memory.cardFolder = "0:\\SONGS";
    // Still stalled after its Cancel, the silent card holds up a step that should not have been
    // taken until it shows a wait window of its own; otherwise time runs again after the
    // Cancel: the card's deadlines, and the next step's wait for the cancelled request's late
    // answer, pass as they would.
    const bool stallAfterCancel = operation == kOpen || operation == kOpenWhereItWas;

    ScriptedUserInterface scripted;
    UserInterface ui = scripted.Interface();
    int ticks = 0;
    int stalls = 0;
    scripted.OnWaitTick([&] {
      ++ticks;
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      // Cancel is pressed once the step is stuck on the silent card, when the window shows.
      if (card.clock.StalledWaits() > stalls) {
        stalls = card.clock.StalledWaits();
        scripted.CancelWaitAtQuery(1);
        if (!stallAfterCancel) card.clock.SetStalled(false);
      }
    });
    // The window thread's timer and the longest gap between its runs.
    QTimer timer;
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    int fired = 0;
    timer.setInterval(2);
    connect(&timer, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceLast.restart());
      ++fired;
    });
    sinceLast.start();
    timer.start();

    std::string currentFolder;
    TransferContext context{card.Engine(), ui, currentFolder};
    CTransmitDlg dialog(kTransmitModeTransmit, context, memory, {}, icons_);
    dialog.show();
    CCardPane* pane = dialog.CardPane();
    if (operation != kOpen && operation != kOpenWhereItWas) {
      QCOMPARE(ListTexts(pane->List()), (QStringList{"SONGS", "A.MID"}));
      card.MakeFile("LATE.MID");
      ticks = 0;
      fired = 0;
      switch (operation) {
        case kOpenFolder:
          pane->OpenCardFolder(CCardPane::NodeOf(pane->List()->topLevelItem(0)));
          break;
        case kRefresh:
          pane->Refresh();
          break;
        case kNewFolder:
          pane->CreateNewFolder();
          QVERIFY(pane->NameEdit() != nullptr);
          QTest::keyClick(pane->NameEdit(), Qt::Key_Return);
          break;
      }
      QTRY_VERIFY(!pane->NameEditActive());
    }
    const std::vector<std::string> events = scripted.Events();
    // One Cancel ends what the user asked for: no second wait window.
    QCOMPARE(std::count(events.begin(), events.end(), "wait create"), std::ptrdiff_t{1});
    QCOMPARE(std::count(events.begin(), events.end(), "wait cancel"), std::ptrdiff_t{1});
    QVERIFY2(ticks > 1, "the window thread did not handle its events while the step ran");
    QVERIFY2(fired > 1, "the window thread's timer did not run while the step ran");
    QVERIFY(!scripted.WaitOpen());
    QList<int> shown;
    for (int number : scripted.MessageNumbers()) shown << number;
    QCOMPARE(shown, messages);
    if (operation == kNewFolder) {
      // The outcome is uncertain: the folder is listed again and shows what the card holds.
      QTRY_VERIFY(ListTexts(pane->List()).contains("LATE.MID"));
      QCOMPARE(ListTexts(pane->List()), (QStringList{"SONGS", "A.MID", "LATE.MID"}));
    }
    qInfo("longest stretch without an answer from the window thread: %lld ms", longest);
  }

 private:
  CFileIconList icons_;
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogCardStepsIntegrationTest)
#include "TransmitDialogCardStepsIntegrationTest.moc"
