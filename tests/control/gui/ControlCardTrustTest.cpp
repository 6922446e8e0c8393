// The Control window over a card that stops answering, answers late, or lists a folder only in
// part (the stand-in's session in process, on the fake clock, with its fault rules): the window
// says what happened, never shows a folder it could not list as empty, and after a command whose
// outcome is uncertain shows what the card holds.

#include <QListWidget>
#include <QtTest>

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

// A card with two files and a folder, the window over it, and the messages it shows.
struct Rig : testing::ControlWindowRig {
  explicit Rig(const std::vector<std::string>& faults) {
    card.MakeFolder("SONGS");
    card.MakeFile("A.MID");
    card.MakeFile("B.MID");
    if (!Connect(faults)) return;
    Open();
  }
};

}  // namespace

class ControlCardTrustTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  // The card gone after the window opened: a confirmed Delete says that the card did not
  // answer, and neither Delete nor Refresh shows the card emptier than it is.
  void ACardGoneIsSaidAndNotShownAsEmpty() {
    Rig rig({"disconnect:on=DeleteFileRequest"});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    const QStringList shown = ListTexts(rig.window->List());
    QCOMPARE(shown, (QStringList{"SONGS", "A.MID", "B.MID"}));

    rig.window->Editor().DeleteOne(ItemNode(rig.Item("A.MID")));
    QCoreApplication::processEvents();  // the listing it asks for afterwards
    QCOMPARE(rig.scripted.MessageNumbers(), (std::vector<int>{kMessageConfirmDelete, kMessageNoInstrument}));
    QCOMPARE(ListTexts(rig.window->List()), shown);

    rig.window->Refresh();
    QCOMPARE(rig.scripted.MessageNumbers(),
             (std::vector<int>{kMessageConfirmDelete, kMessageNoInstrument, kMessageNoInstrument}));
    QCOMPARE(ListTexts(rig.window->List()), shown);
    QVERIFY(std::filesystem::exists(rig.card.HostPath("A.MID")));
  }

  // New Folder that the card does not answer in time: the connection is blamed, not a full
  // card, and the window then shows whether the card made the folder.
  void NewFolderWithoutAnAnswer_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("made");
    QTest::newRow("card gone") << "disconnect:on=CreateFolderRequest" << false;
    QTest::newRow("answered after the limit") << "delay:on=CreateFolderRequest,ms=11000" << true;
    QTest::newRow("answer lost") << "silence:on=CreateFolderRequest" << false;
  }
  void NewFolderWithoutAnAnswer() {
    QFETCH(QString, fault);
    QFETCH(bool, made);
    Rig rig({fault.toStdString()});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());

    rig.window->Editor().NewFolderCommand();
    CNameEdit* edit = rig.window->Editor().NameEdit();
    QVERIFY(edit != nullptr);
    const QString name = edit->text();
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!rig.window->Editor().Editing());
    QCoreApplication::processEvents();

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageNoInstrument});
    QCOMPARE(std::filesystem::is_directory(rig.card.HostPath(name.toStdString())), made);
    QTRY_COMPARE(rig.Item(name) != nullptr, made);
  }

  // A listing the card breaks off is shown with what came, and said to be incomplete.
  void AListingCutShortIsSaidToBeIncomplete() {
    Rig rig({"silence:on=ListNextRequest,n=all"});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());

    rig.window->Refresh();

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageListingIncomplete});
    QCOMPARE(rig.scripted.Messages().front().argument, std::optional<std::string>("0:"));
    QCOMPARE(ListTexts(rig.window->List()).size(), 1);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::ControlCardTrustTest)
#include "ControlCardTrustTest.moc"
