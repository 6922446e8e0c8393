// The MIDI port setup dialog, offscreen: what it lists and selects, what OK and Cancel do to
// the ports' devices, its texts in both languages and its template's sizes.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>

#include "RecordingDeviceLayer.h"
#include "portlink/PortlinkLibrary.h"
#include "portlink/gui/PortSetupDialog.h"
#include "tests/support/Screenshot.h"

namespace vantrel::portlink {

using testing::RecordingDeviceLayer;

// Each private slot is one test case, with init() run before each; controls are looked up by
// object name: "1002" and "1003" are the input and output lists, "1000" and "1001" their labels,
// "1" is OK and "2" is Cancel.
class PortSetupDialogTest : public QObject {
  Q_OBJECT

 private:
  // Runs SelectDevice and, once the dialog is up, |act| on it; |act| ends the dialog.
  static void SelectDeviceWith(PortlinkLibrary& library,
                               std::function<void(CPortSetupDlg&)> act,
                               const char* title = nullptr) {
    // The zero-delay timer is queued before SelectDevice is called, so it fires from the event
    // loop that runs while the dialog is modal and finds it as the active modal widget; |act| must
    // close the dialog or SelectDevice never returns.
    QTimer::singleShot(0, [act] {
      auto* dialog = qobject_cast<CPortSetupDlg*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      act(*dialog);
    });
    // Every test expects 1 here, including those that press Cancel, so the result does not tell OK
    // from Cancel.
    QCOMPARE(library.SelectDevice(title, nullptr, nullptr), 1);
  }

  // A missing list gives an empty QStringList rather than a crash, so a wrong id fails on the
  // comparison.
  static QStringList Items(const CPortSetupDlg& dialog, const char* id) {
    QStringList items;
    const auto* list = dialog.findChild<QComboBox*>(id);
    for (int i = 0; list != nullptr && i < list->count(); ++i) {
      items << list->itemText(i);
    }
    return items;
  }
  static void Choose(CPortSetupDlg& dialog, const char* id, int position) {
    dialog.findChild<QComboBox*>(id)->setCurrentIndex(position);
  }
  static void Press(CPortSetupDlg& dialog, const char* id) {
    // A real mouse click goes through the button's clicked signal, as a user's would, rather than
    // calling accept or reject directly.
    QTest::mouseClick(dialog.findChild<QPushButton*>(id), Qt::LeftButton);
  }

  static std::unique_ptr<PortlinkLibrary> MakeLibrary() {
    auto layer = std::make_unique<RecordingDeviceLayer>();
    // The missing middle name checks the placeholder text, which carries the device's position:
    // "(unnamed device 1)".
    layer->inputNames = {"In A", std::nullopt, "In C"};
    layer->outputNames = {"Out A", "Out B"};
    return std::make_unique<PortlinkLibrary>(std::move(layer), false);
  }

 private slots:
  // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared to make English the
  // language of every test that does not set its own.
  void init() {
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "en_US.UTF-8", 1);
  }

  // Device ids are positions in the lists: input id 2 selects "In C" at index 2 and output id 1
  // selects "Out B".
  void listsDevicesInOrderAndSelectsTheCurrentIds() {
    auto library = MakeLibrary();
    library->Input().SetDeviceID(2);
    library->Output().SetDeviceID(1);
    SelectDeviceWith(*library, [](CPortSetupDlg& dialog) {
      QCOMPARE(Items(dialog, "1002"), (QStringList{"In A", "(unnamed device 1)", "In C"}));
      QCOMPARE(Items(dialog, "1003"), (QStringList{"Out A", "Out B"}));
      QCOMPARE(dialog.findChild<QComboBox*>("1002")->currentIndex(), 2);
      QCOMPARE(dialog.findChild<QComboBox*>("1003")->currentIndex(), 1);
      ::vantrel::testing::SaveScreenshot(dialog, "port-setup-en");
      Press(dialog, "2");
    });
  }

  void okSetsBothPortsToTheChosenPositions() {
    auto library = MakeLibrary();
    SelectDeviceWith(*library, [](CPortSetupDlg& dialog) {
      Choose(dialog, "1002", 1);
      Choose(dialog, "1003", 1);
      Press(dialog, "1");
    });
    // The ports start at id 0, so these checks only pass if OK actually applied position 1 to
    // both.
    QCOMPARE(library->Input().GetDeviceID(), 1u);
    QCOMPARE(library->Output().GetDeviceID(), 1u);
  }

  // Cancel discards both choices: input keeps 2 and output keeps its starting 0.
  void cancelKeepsTheDeviceIds() {
    auto library = MakeLibrary();
    library->Input().SetDeviceID(2);
    SelectDeviceWith(*library, [](CPortSetupDlg& dialog) {
      Choose(dialog, "1002", 0);
      Choose(dialog, "1003", 1);
      Press(dialog, "2");
    });
    QCOMPARE(library->Input().GetDeviceID(), 2u);
    QCOMPARE(library->Output().GetDeviceID(), 0u);
  }

  // With no devices listed, OK leaves the input id at its starting 0.
  void emptyListsConfirmNothing() {
    auto layer = std::make_unique<RecordingDeviceLayer>();
    layer->inputNames = {};
    layer->outputNames = {};
    PortlinkLibrary library(std::move(layer), false);
    SelectDeviceWith(library, [](CPortSetupDlg& dialog) { Press(dialog, "1"); });
    QCOMPARE(library.Input().GetDeviceID(), 0u);
  }

  // An empty title or label means the dialog uses its own text. The caption is the same in both
  // languages, while Cancel follows the language flag.
  void textsFollowTheLanguageAndTheCaller_data() {
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("inputLabel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("inputText");
    QTest::newRow("Japanese, own texts")
        << true << "" << "" << "MIDIポート設定" << "ｷｬﾝｾﾙ" << "MIDI IN Port";
    QTest::newRow("English, own texts")
        << false << "" << "" << "MIDIポート設定" << "Cancel" << "MIDI IN Port";
    QTest::newRow("Japanese, caller's texts")
        << true << "MIDIﾎﾟｰﾄの設定" << "入力" << "MIDIﾎﾟｰﾄの設定" << "ｷｬﾝｾﾙ" << "入力";
    QTest::newRow("English, caller's title")
        << false << "MIDI Port Setup" << "" << "MIDI Port Setup" << "Cancel" << "MIDI IN Port";
  }
  // The dialog is built directly from a request, without a library, so only the request decides
  // its texts.
  void textsFollowTheLanguageAndTheCaller() {
    QFETCH(bool, japanese);
    QFETCH(QString, title);
    QFETCH(QString, inputLabel);
    PortSetupRequest request;
    request.japanese = japanese;
    request.title = title.toStdString();
    request.inputLabel = inputLabel.toStdString();
    CPortSetupDlg dialog(request);
    QTEST(dialog.windowTitle(), "caption");
    QTEST(dialog.findChild<QPushButton*>("2")->text(), "cancel");
    QTEST(dialog.findChild<QLabel*>("1000")->text(), "inputText");
    QCOMPARE(dialog.findChild<QLabel*>("1001")->text(), QString("MIDI OUT Port"));
    QCOMPARE(dialog.findChild<QPushButton*>("1")->text(), QString("OK"));
    QVERIFY(dialog.findChild<QPushButton*>("1")->isDefault());
    // Screen readers and automation find each control by a name of its own; a list is named
    // after its label.
    QTEST(dialog.findChild<QComboBox*>("1002")->accessibleName(), "inputText");
    // Every control, labels and buttons included, must carry a non-empty accessible name.
    for (const char* id : {"1000", "1001", "1002", "1003", "1", "2"}) {
      QVERIFY2(!dialog.findChild<QWidget*>(id)->accessibleName().isEmpty(), id);
    }
  }

  // LC_ALL is set only while the library is built and cleared before the dialog opens, yet the
  // dialog is Japanese: the language is fixed when the library is constructed.
  void libraryTakesItsLanguageFromTheLocaleAtLoad() {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    auto library = MakeLibrary();
    ::unsetenv("LC_ALL");
    SelectDeviceWith(*library, [](CPortSetupDlg& dialog) {
      QCOMPARE(dialog.findChild<QPushButton*>("2")->text(), QString("ｷｬﾝｾﾙ"));
      QCOMPARE(Items(dialog, "1002").at(1), QString("(名前のないデバイス 1)"));
      ::vantrel::testing::SaveScreenshot(dialog, "port-setup-ja");
      Press(dialog, "2");
    });
  }

  void layoutIsTheTemplateInDialogUnitsOfTheDialogFont() {
    CPortSetupDlg dialog(PortSetupRequest{});
    const QFontMetrics metrics(dialog.font());
    // x is the average character width, rounded: if the 52 letters advance 364 px, then 364/26 =
    // 14 and (14 + 1)/2 = 7, so the width is 211 * 7 / 4 = 369 with integer division.
    const int x = (metrics.horizontalAdvance(
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    // A vertical dialog unit is an eighth of the font height. With y = 16, the height is 115 * 16
    // / 8 = 230.
    const int y = metrics.height();
    QCOMPARE(dialog.size(), QSize(211 * x / 4, 115 * y / 8));
    QCOMPARE(dialog.findChild<QPushButton*>("1")->geometry(),
             QRect(47 * x / 4, 92 * y / 8, 50 * x / 4, 14 * y / 8));
    QCOMPARE(dialog.findChild<QPushButton*>("2")->geometry(),
             QRect(115 * x / 4, 92 * y / 8, 50 * x / 4, 14 * y / 8));
    QCOMPARE(dialog.findChild<QLabel*>("1001")->geometry(),
             QRect(37 * x / 4, 49 * y / 8, 155 * x / 4, 8 * y / 8));
    const QRect list = dialog.findChild<QComboBox*>("1003")->geometry();
    QCOMPARE(list.topLeft(), QPoint(47 * x / 4, 60 * y / 8));
    QCOMPARE(list.width(), 145 * x / 4);
    QVERIFY(!dialog.windowIcon().isNull());
  }
};

}  // namespace vantrel::portlink

// QTEST_MAIN supplies main, creates the QApplication that the modal dialogs and timers need, and
// runs every private slot.
QTEST_MAIN(vantrel::portlink::PortSetupDialogTest)
#include "PortSetupDialogTest.moc"
