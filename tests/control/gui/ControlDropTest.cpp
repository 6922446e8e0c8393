// Computer files dropped onto the Control window's file list (the stand-in's session in process,
// on the fake clock): they are transmitted into the open card folder with the transmit run's
// questions, the list then shows them, and a drop the card cannot take says why and sends
// nothing.

#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "control/gui/ControlDialog.h"
#include "control/gui/ControlDrop.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/control/gui/ControlWindowRig.h"
#include "tests/support/DragEvents.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::gui {
namespace {

namespace fs = std::filesystem;
using testing::Drag;
using testing::FileUrl;
using testing::ListTexts;
using testing::UrlData;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A card with a folder and a file, the window over it opened on the folder.
struct Rig : testing::ControlWindowRig {
  Rig() {
    card.MakeFolder("SONGS");
    card.MakeFile("SONGS\\OLD.MID");
    card.MakeFile("TOP.MID");
    if (!Connect()) return;
    memory.cardFolder = "0:\\SONGS";
    Open();
  }

  QWidget* Viewport() const { return window->List()->viewport(); }
  bool DropAndWait(const QMimeData& data) {
    QSignalSpy handled(window->Drop(), &CControlDrop::DropHandled);
    if (!Drag(Viewport(), data, true).accepted) return false;
    return handled.wait(20000);
  }

  testing::TemporaryFolder desktop;
};

}  // namespace

class ControlDropTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  // The files arrive whole in the open folder and the list shows them, as after Transmit.
  void DroppedFilesArriveInTheOpenFolderAndAreListed() {
    Rig rig;
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    QCOMPARE(ListTexts(rig.window->List()), QStringList{"OLD.MID"});
    const auto data = UrlData({FileUrl(Write(rig.desktop.Path() / "NEW.MID", "new song")),
                               FileUrl(Write(rig.desktop.Path() / "B.SYX", std::string(5000, 'b')))});
    const testing::DragAnswer hover = Drag(rig.Viewport(), *data, false);
    QVERIFY(hover.accepted);
    QCOMPARE(hover.action, Qt::CopyAction);

    QVERIFY(rig.DropAndWait(*data));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageTransmitted});
    QCOMPARE(ReadText(rig.card.Card() / "SONGS" / "NEW.MID"), std::string("new song"));
    QCOMPARE(ReadText(rig.card.Card() / "SONGS" / "B.SYX"), std::string(5000, 'b'));
    QCOMPARE(ListTexts(rig.window->List()), (QStringList{"B.SYX", "NEW.MID", "OLD.MID"}));
    QCOMPARE(rig.window->Model().GetNodePath(rig.window->OpenFolderNode()), std::string("0:\\SONGS"));
    QVERIFY(rig.window->isEnabled());
  }

  // A name the folder holds asks the overwrite question; No keeps the card's file.
  void ADroppedNameInTheFolderAsksBeforeReplacing_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes") << int(kBoxYes) << true;
    QTest::newRow("no") << int(kBoxNo) << false;
  }
  void ADroppedNameInTheFolderAsksBeforeReplacing() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Rig rig;
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    const std::string before = ReadText(rig.card.Card() / "SONGS" / "OLD.MID");
    rig.scripted.QueueAnswer(answer);

    QVERIFY(rig.DropAndWait(*UrlData({FileUrl(Write(rig.desktop.Path() / "OLD.MID", "replacement"))})));

    QCOMPARE(rig.scripted.MessageNumbers().front(), kMessageOverwrite);
    QCOMPARE(ReadText(rig.card.Card() / "SONGS" / "OLD.MID"), replaced ? std::string("replacement") : before);
    QCOMPARE(ListTexts(rig.window->List()), QStringList{"OLD.MID"});
  }

  // A folder, a name the card cannot hold, an address of another computer: refused with the
  // reason, nothing sent.
  void ADropThatCannotBeTakenSaysWhy_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("message");
    QTest::newRow("folder") << "folder" << int(kMessageDropFolder);
    QTest::newRow("long name") << "long" << int(kMessageDropCardName);
    QTest::newRow("web address") << "web" << int(kMessageDropNotLocal);
  }
  void ADropThatCannotBeTakenSaysWhy() {
    QFETCH(QString, kind);
    QFETCH(int, message);
    Rig rig;
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    QList<QUrl> urls{FileUrl(Write(rig.desktop.Path() / "GOOD.MID", "good"))};
    if (kind == "folder") {
      fs::create_directories(rig.desktop.Path() / "MUSIC");
      urls << FileUrl(rig.desktop.Path() / "MUSIC");
    } else if (kind == "long") {
      urls << FileUrl(Write(rig.desktop.Path() / "TOOLONGNAME.MID", "x"));
    } else {
      urls << QUrl(QStringLiteral("https://example.org/A.MID"));
    }

    QVERIFY(rig.DropAndWait(*UrlData(urls)));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{message});
    QVERIFY(!fs::exists(rig.card.Card() / "SONGS" / "GOOD.MID"));
    QCOMPARE(ListTexts(rig.window->List()), QStringList{"OLD.MID"});
  }

  // While a name is typed the list is the edit's: the cursor offers nothing.
  void NoDropWhileANameIsTyped() {
    Rig rig;
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    const auto data = UrlData({FileUrl(Write(rig.desktop.Path() / "NEW.MID", "new"))});
    rig.window->Editor().NewFolderCommand();
    QTRY_VERIFY(rig.window->Editor().Editing());
    QVERIFY(!Drag(rig.Viewport(), *data, false).accepted);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlDropTest)
#include "ControlDropTest.moc"
