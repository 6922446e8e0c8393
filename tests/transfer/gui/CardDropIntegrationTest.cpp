// Drag and drop in the transfer dialog against the stand-in's card (its session in process, on
// the fake clock): computer files dropped onto the card list go through the transmit batch with
// its questions, drops it cannot take say why and send nothing, and card files dragged onto the
// computer pane's file list go through the receive batch. The drags are the toolkit's events,
// sent to the lists' viewports as the window system's drag would deliver them.

#include <QAbstractItemView>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/DragEvents.h"
#include "tests/support/StandInCard.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/gui/CardDrop.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"

namespace vantrel::gui {

namespace fs = std::filesystem;
using testing::Drag;
using testing::DragAnswer;
using testing::FileUrl;
using testing::UrlData;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

QStringList Names(const QTreeWidget* list) {
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

// The transfer dialog over the in-process card, with files on the card and in the computer
// folder it shows, and a folder elsewhere the desktop's files are dragged from.
struct DropRig {
  explicit DropRig(int mode) {
    card.MakeFolder("SONGS");
    WriteText(card.Card() / "OLD.MID", "old on card");
    WriteText(card.Card() / "CARD.MID", "from the card");
    failed = card.Connect();
    if (!failed.empty()) return;
    context = std::make_unique<TransferContext>(TransferContext{card.Engine(), ui, currentFolder});
    icons.Create();
    dialog = std::make_unique<CTransmitDlg>(mode, *context, memory, std::vector<std::string>{}, icons);
    dialog->SetComputerFolder(computer.Path().string());
    dialog->show();
  }

  QWidget* CardViewport() const { return dialog->CardPane()->List()->viewport(); }
  QWidget* ComputerViewport() const {
    auto* list = dialog->ComputerPane()->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    return list != nullptr ? list->viewport() : nullptr;
  }
  fs::path Desktop(const std::string& name, const std::string& text) const {
    WriteText(desktop.Path() / name, text);
    return desktop.Path() / name;
  }
  // Drops `data` onto `target` and waits for the drop's handling to end.
  bool DropAndWait(QWidget* target, const QMimeData& data) {
    QSignalSpy handled(dialog->Drop(), &CCardDrop::DropHandled);
    if (!Drag(target, data, true).accepted) return false;
    return handled.wait(20000);
  }
  void SelectCardFiles(const QStringList& names) const {
    QTreeWidget* list = dialog->CardPane()->List();
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (names.contains(list->topLevelItem(i)->text(0))) list->topLevelItem(i)->setSelected(true);
    }
  }

  testing::StandInCard card;
  testing::TemporaryFolder computer;
  testing::TemporaryFolder desktop;
  std::string failed;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::string currentFolder;
  std::unique_ptr<TransferContext> context;
  CFileIconList icons;
  DialogMemory memory;
  std::unique_ptr<CTransmitDlg> dialog;
};

}  // namespace

class CardDropIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void modes_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("receive") << int(kTransmitModeReceive);
    QTest::newRow("transmit") << int(kTransmitModeTransmit);
  }

  // Files from the desktop dropped onto the card list arrive whole in the open card folder,
  // through the transmit batch (its progress and its closing message), and the list shows them.
  void FilesDroppedOnTheCardListArriveOnTheCard_data() { modes_data(); }
  void FilesDroppedOnTheCardListArriveOnTheCard() {
    QFETCH(int, mode);
    DropRig rig(mode);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    const std::string big(70000, 'x');
    const auto data = UrlData({FileUrl(rig.Desktop("NEW.MID", "new song")), FileUrl(rig.Desktop("BIG.SYX", big))});

    // The cursor offers a copy, never a move that would cost the desktop its files.
    const DragAnswer hover = Drag(rig.CardViewport(), *data, false);
    QVERIFY(hover.accepted);
    QCOMPARE(hover.action, Qt::CopyAction);
    QVERIFY(rig.DropAndWait(rig.CardViewport(), *data));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageTransmitted});
    QCOMPARE(ReadText(rig.card.Card() / "NEW.MID"), std::string("new song"));
    QCOMPARE(ReadText(rig.card.Card() / "BIG.SYX"), big);
    QCOMPARE(rig.dialog->BatchesRun(), 1);
    QVERIFY(rig.dialog->isVisible());
    const QStringList shown = Names(rig.dialog->CardPane()->List());
    QVERIFY2(shown.contains("NEW.MID") && shown.contains("BIG.SYX"), qPrintable(shown.join(' ')));
    // The desktop keeps its files.
    QVERIFY(fs::exists(rig.desktop.Path() / "NEW.MID"));
  }

  // Into a folder below the root, too: the open folder is the destination.
  void AFileDroppedGoesIntoTheOpenFolder() {
    DropRig rig(kTransmitModeTransmit);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    CCardPane* pane = rig.dialog->CardPane();
    QTreeWidget* list = pane->List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(0) == "SONGS") pane->OpenCardFolder(CCardPane::NodeOf(list->topLevelItem(i)));
    }
    QCOMPARE(rig.dialog->CardModel().GetNodePath(pane->CurrentFolder()), std::string("0:\\SONGS"));

    QVERIFY(rig.DropAndWait(rig.CardViewport(), *UrlData({FileUrl(rig.Desktop("IN.MID", "inside"))})));

    QCOMPARE(ReadText(rig.card.Card() / "SONGS" / "IN.MID"), std::string("inside"));
    QVERIFY(!fs::exists(rig.card.Card() / "IN.MID"));
    QCOMPARE(Names(list), QStringList{"IN.MID"});
  }

  // A dropped file whose name the card holds already asks the overwrite question; the answer
  // decides, as for the Transmit button.
  void ADroppedNameOnTheCardAsksBeforeReplacing_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("onCard");
    QTest::addColumn<QList<int>>("messages");
    QTest::newRow("yes") << int(kBoxYes) << "new from desktop" << QList<int>{kMessageOverwrite, kMessageTransmitted};
    QTest::newRow("no") << int(kBoxNo) << "old on card" << QList<int>{kMessageOverwrite};
    QTest::newRow("cancel") << int(kBoxCancel) << "old on card" << QList<int>{kMessageOverwrite};
  }
  void ADroppedNameOnTheCardAsksBeforeReplacing() {
    QFETCH(int, answer);
    QFETCH(QString, onCard);
    QFETCH(QList<int>, messages);
    DropRig rig(kTransmitModeTransmit);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    rig.scripted.QueueAnswer(answer);

    QVERIFY(rig.DropAndWait(rig.CardViewport(), *UrlData({FileUrl(rig.Desktop("OLD.MID", "new from desktop"))})));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>(messages.begin(), messages.end()));
    QCOMPARE(rig.scripted.Messages().front().argument.value_or(""), std::string("OLD.MID"));
    QCOMPARE(QString::fromStdString(ReadText(rig.card.Card() / "OLD.MID")), onCard);
  }

  // A drop the card cannot take is refused whole with the message that names why; nothing is
  // sent, not even the good files beside it.
  void ADropThatCannotBeTakenSaysWhyAndSendsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("named");
    QTest::newRow("folder") << "folder" << int(kMessageDropFolder) << "MUSIC";
    QTest::newRow("long name") << "long" << int(kMessageDropCardName) << "LONGNAME1.MID";
    QTest::newRow("long extension") << "extension" << int(kMessageDropCardName) << "SONG.MIDI";
    QTest::newRow("web address") << "web" << int(kMessageDropNotLocal) << "https://example.org/A.MID";
    QTest::newRow("another computer") << "share" << int(kMessageDropNotLocal) << "file://server/songs/A.MID";
    QTest::newRow("named twice") << "twice" << int(kMessageDropNamedTwice) << "GOOD.MID";
  }
  void ADropThatCannotBeTakenSaysWhyAndSendsNothing() {
    QFETCH(QString, kind);
    QFETCH(int, message);
    QFETCH(QString, named);
    DropRig rig(kTransmitModeTransmit);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    QList<QUrl> urls{FileUrl(rig.Desktop("GOOD.MID", "good"))};
    if (kind == "folder") {
      fs::create_directories(rig.desktop.Path() / "MUSIC");
      urls << FileUrl(rig.desktop.Path() / "MUSIC");
    } else if (kind == "long") {
      urls << FileUrl(rig.Desktop("LONGNAME1.MID", "x"));
    } else if (kind == "extension") {
      urls << FileUrl(rig.Desktop("SONG.MIDI", "x"));
    } else if (kind == "web" || kind == "share") {
      urls << QUrl(named);
    } else {
      fs::create_directories(rig.desktop.Path() / "other");
      WriteText(rig.desktop.Path() / "other" / "GOOD.MID", "other");
      urls << FileUrl(rig.desktop.Path() / "other" / "GOOD.MID");
    }

    QVERIFY(rig.DropAndWait(rig.CardViewport(), *UrlData(urls)));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{message});
    QCOMPARE(QString::fromStdString(rig.scripted.Messages().front().argument.value_or("")), named);
    QVERIFY(!fs::exists(rig.card.Card() / "GOOD.MID"));
    QCOMPARE(rig.dialog->BatchesRun(), 0);
    // Each message has its Japanese text.
    QVERIFY(!MessageTemplate(message, kLanguageJapanese).empty());
  }

  // The cursor offers nothing for a drag that holds no files, nor while a name is being typed
  // in the card list; the card list's own files cannot be dropped back onto it.
  void TheCursorRefusesWhatTheCardListCannotTake() {
    DropRig rig(kTransmitModeReceive);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    QMimeData text;
    text.setText(QStringLiteral("A.MID"));
    QVERIFY(!Drag(rig.CardViewport(), text, false).accepted);
    // Only a move offered: the files would be taken from the desktop.
    QVERIFY(!Drag(rig.CardViewport(), *UrlData({FileUrl(rig.Desktop("A.MID", "a"))}), false, Qt::MoveAction).accepted);
    rig.SelectCardFiles({"CARD.MID"});
    std::unique_ptr<QMimeData> own(rig.dialog->Drop()->CardFilesData(rig.dialog->CardPane()->SelectedFiles()));
    QVERIFY(!Drag(rig.CardViewport(), *own, false).accepted);
    QVERIFY(rig.scripted.MessageNumbers().empty());
  }

  // Card files dragged from the card list onto the computer pane's file list arrive in the
  // folder it shows, through the receive batch, in either mode.
  void CardFilesDraggedToTheComputerPaneArriveOnDisk_data() { modes_data(); }
  void CardFilesDraggedToTheComputerPaneArriveOnDisk() {
    QFETCH(int, mode);
    DropRig rig(mode);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    QVERIFY(rig.ComputerViewport() != nullptr);
    rig.SelectCardFiles({"CARD.MID"});
    // The drag starts from a press on the selected file and a move beyond the drag distance.
    std::unique_ptr<QMimeData> carried;
    rig.dialog->Drop()->SetDragStarter([&](QMimeData* data) { carried.reset(data); });
    QTreeWidget* list = rig.dialog->CardPane()->List();
    QTreeWidgetItem* item = list->findItems("CARD.MID", Qt::MatchExactly).value(0);
    QVERIFY(item != nullptr);
    const QPoint at = list->visualItemRect(item).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QMouseEvent moved(QEvent::MouseMove, QPointF(at + QPoint(30, 0)), list->viewport()->mapToGlobal(QPointF(at + QPoint(30, 0))),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &moved);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 0));
    QVERIFY(carried != nullptr);

    QVERIFY(rig.DropAndWait(rig.ComputerViewport(), *carried));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageReceived});
    QCOMPARE(ReadText(rig.computer.Path() / "CARD.MID"), std::string("from the card"));
    QVERIFY(!fs::exists(rig.computer.Path() / "OLD.MID"));
    QVERIFY(fs::exists(rig.card.Card() / "CARD.MID"));
  }

  // A drag starts from a press on a card file and a move beyond the drag distance, carrying the
  // selection; a press on a selected file keeps the others selected for the drag, and turns out
  // a plain click (that file alone selected) when the button comes up without a drag.
  void TheCardListDragsItsSelection_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QList<int>>("moves");  // pixels to the right of the press, button held
    QTest::addColumn<QStringList>("carried");  // empty: no drag started
    QTest::addColumn<QStringList>("selectedAfter");
    const QStringList both{"CARD.MID", "OLD.MID"};
    QTest::newRow("press on the selection drags all of it") << both << "CARD.MID" << QList<int>{2, 30} << both << both;
    QTest::newRow("press on another file drags that one")
        << QStringList{"OLD.MID"} << "CARD.MID" << QList<int>{2, 30} << QStringList{"CARD.MID"} << QStringList{"CARD.MID"};
    QTest::newRow("click on the selection selects one") << both << "OLD.MID" << QList<int>{} << QStringList{}
                                                        << QStringList{"OLD.MID"};
    QTest::newRow("short move is no drag") << both << "CARD.MID" << QList<int>{2} << QStringList{} << QStringList{"CARD.MID"};
    QTest::newRow("folders are not dragged") << QStringList{} << "SONGS" << QList<int>{2, 30} << QStringList{}
                                             << QStringList{"SONGS"};
  }
  void TheCardListDragsItsSelection() {
    QFETCH(QStringList, selected);
    QFETCH(QString, pressed);
    QFETCH(QList<int>, moves);
    QFETCH(QStringList, carried);
    QFETCH(QStringList, selectedAfter);
    DropRig rig(kTransmitModeReceive);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    rig.SelectCardFiles(selected);
    std::unique_ptr<QMimeData> data;
    rig.dialog->Drop()->SetDragStarter([&](QMimeData* started) { data.reset(started); });
    QTreeWidget* list = rig.dialog->CardPane()->List();
    QTreeWidgetItem* item = list->findItems(pressed, Qt::MatchExactly).value(0);
    QVERIFY(item != nullptr);
    const QPoint at = list->visualItemRect(item).center();

    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    for (int dx : moves) {
      QMouseEvent moved(QEvent::MouseMove, QPointF(at + QPoint(dx, 0)),
                        list->viewport()->mapToGlobal(QPointF(at + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &moved);
    }
    // The drag, had it started, would have taken the release.
    if (data == nullptr) QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(moves.value(0), 0));

    QStringList carriedNames;
    for (NameTreeNode* node : rig.dialog->Drop()->CardFilesOf(data.get())) {
      carriedNames << QString::fromStdString(rig.dialog->CardModel().GetNodePath(node)).mid(3);
    }
    QCOMPARE(carriedNames, carried);
    QStringList selectedNames;
    for (QTreeWidgetItem* chosen : list->selectedItems()) selectedNames << chosen->text(0);
    selectedNames.sort();
    QCOMPARE(selectedNames, selectedAfter);
  }

  // A card file dragged onto a computer file of its name asks the overwrite question.
  void ACardFileOverAComputerFileAsksBeforeReplacing() {
    DropRig rig(kTransmitModeReceive);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    WriteText(rig.computer.Path() / "CARD.MID", "kept on disk");
    rig.scripted.QueueAnswer(kBoxNo);
    rig.SelectCardFiles({"CARD.MID"});
    std::unique_ptr<QMimeData> carried(rig.dialog->Drop()->CardFilesData(rig.dialog->CardPane()->SelectedFiles()));

    QVERIFY(rig.DropAndWait(rig.ComputerViewport(), *carried));

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageOverwrite});
    QCOMPARE(ReadText(rig.computer.Path() / "CARD.MID"), std::string("kept on disk"));
  }

  // The computer pane takes card files of this dialog only: not the same data from another
  // dialog, and no computer files, which its file model would otherwise copy or move.
  void TheComputerPaneTakesOnlyThisDialogsCardFiles() {
    DropRig rig(kTransmitModeReceive);
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    rig.SelectCardFiles({"CARD.MID"});
    std::unique_ptr<QMimeData> carried(rig.dialog->Drop()->CardFilesData(rig.dialog->CardPane()->SelectedFiles()));
    QMimeData forged;
    QByteArray bytes = carried->data(QString::fromLatin1(kCardFilesMimeType));
    bytes[6] = static_cast<char>(bytes[6] ^ 1);  // inside the dialog's mark
    forged.setData(QString::fromLatin1(kCardFilesMimeType), bytes);
    QVERIFY(!Drag(rig.ComputerViewport(), forged, true).accepted);
    const auto desktopFile = UrlData({FileUrl(rig.Desktop("DESK.MID", "desk"))});
    QVERIFY(!Drag(rig.ComputerViewport(), *desktopFile, true).accepted);

    QVERIFY(!fs::exists(rig.computer.Path() / "DESK.MID"));
    QVERIFY(!fs::exists(rig.computer.Path() / "CARD.MID"));
    QVERIFY(fs::exists(rig.desktop.Path() / "DESK.MID"));
    QCOMPARE(rig.dialog->BatchesRun(), 0);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::CardDropIntegrationTest)
#include "CardDropIntegrationTest.moc"
