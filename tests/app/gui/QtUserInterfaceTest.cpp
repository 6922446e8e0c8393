// The program's message boxes, offscreen: each kind of box with each of its answers, their
// texts, a box asked for by a worker thread, a box over a disabled owner, the release of a
// waiting worker when the application quits, the busy cursor, and the owner disabled while a wait
// or progress window exists.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <cstdlib>
#include <future>
#include <thread>

#include "app/gui/OverwriteDialog.h"
#include "app/gui/QtUserInterface.h"
#include "protocol/gui/ProgressDialog.h"
#include "protocol/gui/WaitDialog.h"
#include "shell/Language.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Screenshot.h"

namespace vantrel::gui {

using testing::ModalAnswerer;

namespace {

// What a test does to the box: press a button by its id, or press Esc.
void Answer(QWidget& box, const QString& how) {
  if (how == QLatin1String("Esc")) {
    QTest::keyClick(&box, Qt::Key_Escape);
  } else {
    QVERIFY2(ModalAnswerer::Press(box, how.toLatin1().constData()), qPrintable(how));
  }
}

QString ShownText(QWidget& box) {
  if (auto* message = qobject_cast<QMessageBox*>(&box)) return message->text();
  auto* question = box.findChild<QLabel*>(QStringLiteral("1039"));
  return question != nullptr ? question->text() : QString();
}

}  // namespace

class QtUserInterfaceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void eachKindOfBoxGivesItsResults_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("expected");
    QTest::newRow("ok: OK") << 14 << "1" << 1;
    QTest::newRow("ok: Esc") << 14 << "Esc" << 1;
    QTest::newRow("ok-cancel: OK") << 21 << "1" << 1;
    QTest::newRow("ok-cancel: Cancel") << 21 << "2" << 2;
    QTest::newRow("ok-cancel: Esc") << 28 << "Esc" << 2;
    QTest::newRow("overwrite: Yes") << 30 << "6" << 6;
    QTest::newRow("overwrite: Yes to All") << 30 << "1038" << 10;
    QTest::newRow("overwrite: No") << 30 << "7" << 7;
    QTest::newRow("overwrite: Cancel") << 30 << "2" << 2;
    QTest::newRow("overwrite: Esc") << 30 << "Esc" << 2;
    QTest::newRow("beyond the table: OK") << 34 << "1" << 1;
  }
  void eachKindOfBoxGivesItsResults() {
    QFETCH(int, number);
    QFETCH(QString, answer);
    QFETCH(int, expected);
    QtUserInterface ui;
    QString caption;
    ModalAnswerer answerer([&](QWidget& box) {
      caption = box.windowTitle();
      Answer(box, answer);
    });
    QCOMPARE(ui.Get().messages.ShowMessage(number, "SONG.MID"), expected);
    QCOMPARE(answerer.Answered(), 1);
    QCOMPARE(caption, QStringLiteral("Vantrel"));
  }

  void boxesShowTheTextWithItsArgumentAndTheExclamationIcon() {
    QtUserInterface ui;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString shot = QStringLiteral("question-en");
    ModalAnswerer answerer([&](QWidget& box) {
      text = ShownText(box);
      if (!shot.isEmpty()) ::vantrel::testing::SaveScreenshot(box, shot);
      if (auto* message = qobject_cast<QMessageBox*>(&box)) {
        icon = message->icon();
        for (QAbstractButton* button : message->buttons()) buttons << button->objectName();
      }
      Answer(box, QStringLiteral("Esc"));
    });
    ui.ShowMessage(21, "<b>A%sB.MID</b>");
    shot.clear();
    // Shown as it stands: neither markup nor a second format.
    QCOMPARE(text, QStringLiteral("Are you sure you want to convert \"<b>A%sB.MID</b>\" into SMF format 0?"));
    QCOMPARE(icon, QMessageBox::Warning);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"1", "2"}));

    ui.ShowMessage(6);
    QCOMPARE(text, QStringLiteral("Can't find \"%s\"."));

    shot = QStringLiteral("overwrite-en");
    ui.ShowMessage(30, "A.MID");
    QCOMPARE(text, QStringLiteral("The folder already contains a file named \"A.MID\".\n"
                                  "Would you like to replace the existing file with this one?"));
  }

  void japaneseBoxesUseTheJapaneseNameAndCancel() {
    SetLanguage(kLanguageJapanese);
    QtUserInterface ui;
    QString caption;
    QString cancel;
    ModalAnswerer answerer([&](QWidget& box) {
      caption = box.windowTitle();
      if (auto* button = box.findChild<QAbstractButton*>(QStringLiteral("2"))) cancel = button->text();
      Answer(box, QStringLiteral("2"));
    });
    const int result = ui.ShowMessage(28, "A.MID");
    SetLanguage(kLanguageEnglish);
    QCOMPARE(result, 2);
    QCOMPARE(caption, QStringLiteral("ﾊﾞﾝﾄﾚﾙ"));
    QCOMPARE(cancel, QStringLiteral("ｷｬﾝｾﾙ"));
  }

  void overwriteDialogKeepsItsTemplate() {
    COverwriteDlg dialog;
    dialog.SetQuestion(QStringLiteral("Q"));
    const QStringList ids{"6", "1038", "7", "2", "1036", "1039"};
    for (const QString& id : ids) {
      auto* control = dialog.findChild<QWidget*>(id);
      QVERIFY2(control != nullptr, qPrintable(id));
      if (id != QLatin1String("1036")) QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(id));
    }
    QVERIFY(dialog.findChild<QPushButton*>("6")->isDefault());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    // Buttons side by side in one row under the question, in the template's order.
    const auto x = [&](const char* id) { return dialog.findChild<QWidget*>(id)->x(); };
    QVERIFY(x("6") < x("1038") && x("1038") < x("7") && x("7") < x("2"));
    QVERIFY(dialog.findChild<QWidget*>("2")->geometry().right() < dialog.width());
  }

  // The answers that decide whether a file is replaced read in the reader's language.
  void overwriteAnswersInTheCurrentLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("Japanese") << int(kLanguageJapanese)
                              << QStringList{"はい(&Y)", "すべて上書き(&A)", "いいえ(&N)", "ｷｬﾝｾﾙ"};
    QTest::newRow("English") << int(kLanguageEnglish) << QStringList{"&Yes", "Yes to &All", "&No", "Cancel"};
  }
  void overwriteAnswersInTheCurrentLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, captions);
    SetLanguage(language);
    COverwriteDlg dialog;
    SetLanguage(kLanguageEnglish);
    const QStringList ids{"6", "1038", "7", "2"};
    for (int i = 0; i < ids.size(); ++i) {
      QCOMPARE(dialog.findChild<QPushButton*>(ids[i])->text(), captions[i]);
    }
  }

  void aWorkersMessageIsShownOnTheWindowThread() {
    QtUserInterface ui;
    QThread* shownOn = nullptr;
    ModalAnswerer answerer([&](QWidget& box) {
      shownOn = QThread::currentThread();
      Answer(box, QStringLiteral("1038"));
    });
    std::promise<int> answer;
    std::future<int> answered = answer.get_future();
    std::thread worker([&] { answer.set_value(ui.ShowMessage(30, "A.MID")); });
    // The window thread handles events while it waits, as the progress window's polls do.
    QTRY_VERIFY_WITH_TIMEOUT(answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
    worker.join();
    QCOMPARE(answered.get(), 10);
    QCOMPARE(shownOn, qApp->thread());
  }

  void aBoxOverADisabledOwnerCanStillBeAnswered() {
    QMainWindow owner;
    owner.show();
    owner.setEnabled(false);
    QtUserInterface ui(&owner);
    bool enabled = false;
    ModalAnswerer answerer([&](QWidget& box) {
      enabled = box.isEnabled();
      // A disabled box could not be answered: close it so that the test fails instead of waiting.
      if (enabled) {
        Answer(box, QStringLiteral("2"));
      } else {
        box.close();
      }
    });
    QCOMPARE(ui.ShowMessage(21, "A.MID"), 2);
    QVERIFY(enabled);
  }

  void busyCursorNestsAndComesFromAnyThread() {
    QtUserInterface ui;
    BusyCursor& busy = ui.Get().busy;
    {
      BusyCursorScope outer(busy);
      QVERIFY(QApplication::overrideCursor() != nullptr);
      QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
      { BusyCursorScope inner(busy); }
      QVERIFY(QApplication::overrideCursor() != nullptr);
    }
    QVERIFY(QApplication::overrideCursor() == nullptr);

    std::thread worker([&] { busy.Begin(); });
    worker.join();
    QTRY_VERIFY(QApplication::overrideCursor() != nullptr);
    std::thread ender([&] { busy.End(); });
    ender.join();
    QTRY_VERIFY(QApplication::overrideCursor() == nullptr);
  }

  void destroyingTheUserInterfaceEndsItsBusyCursor() {
    // A cursor left on by a run that never ended goes with the user interface too.
    auto ui = std::make_unique<QtUserInterface>();
    ui->Begin();
    ui.reset();
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // Last: it ends the application's event loop.
  void aWaitingWorkerIsReleasedWithCancelWhenTheApplicationQuits() {
    QtUserInterface ui;
    // Whichever comes first, the box or the quit, the worker is answered and nothing replaced.
    ModalAnswerer answerer([](QWidget&) { QCoreApplication::quit(); });
    std::promise<int> answer;
    std::future<int> answered = answer.get_future();
    std::thread worker([&] { answer.set_value(ui.ShowMessage(30, "A.MID")); });
    QTimer::singleShot(50, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const bool released = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!released) std::abort();  // a worker left waiting would hang the test
    worker.join();
    QCOMPARE(answered.get(), 2);
  }

  void theOwnerIsDisabledWhileAWindowExists_data() {
    QTest::addColumn<bool>("progress");
    QTest::newRow("progress window") << true;
    QTest::newRow("wait window") << false;
  }
  void theOwnerIsDisabledWhileAWindowExists() {
    QFETCH(bool, progress);
    QMainWindow owner;
    owner.show();
    QtUserInterface ui(&owner);
    const auto create = [&] { return progress ? ui.Get().progress.Create(kProgressReceive) : ui.Get().wait.Create(); };
    const auto destroy = [&] { progress ? ui.Get().progress.Destroy() : ui.Get().wait.Destroy(); };
    QWidget& window = progress ? static_cast<QWidget&>(ui.ProgressDialog()) : ui.WaitDialog();

    QVERIFY(create());
    QVERIFY(!owner.isEnabled());
    // The window itself stays usable.
    QVERIFY(window.isVisible());
    QVERIFY(window.isEnabled());
    destroy();
    QVERIFY(owner.isEnabled());
    QVERIFY(!window.isVisible());

    // An owner that was disabled already stays disabled afterwards.
    owner.setEnabled(false);
    QVERIFY(create());
    destroy();
    QVERIFY(!owner.isEnabled());
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::QtUserInterfaceTest)
#include "QtUserInterfaceTest.moc"
