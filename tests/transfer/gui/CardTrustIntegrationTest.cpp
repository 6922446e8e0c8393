// The transfer dialog and its card pane over a card that lists a name twice, stops answering,
// answers late or lists a folder only in part (the stand-in's session in process, on the fake
// clock, with its fault rules): no file is lost on the computer, the pane never shows a folder it
// could not list as empty, and after a command whose outcome is uncertain it shows what the card
// holds.

#include <QAction>
#include <QComboBox>
#include <QTreeWidget>
#include <QWidget>
#include <QtTest>

#include <cctype>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"

namespace vantrel::gui {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

QStringList Names(const QTreeWidget* list) {
  QStringList names;
  for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
  return names;
}

// A host folder's card whose folders list each file a second time, in small letters, as a card
// with a damaged folder may.
class CardListingTwice final : public emulator::Card {
 public:
  explicit CardListingTwice(std::unique_ptr<emulator::Card> inner) : inner_(std::move(inner)) {}

  emulator::CardError CreateFolder(std::string_view path) override { return inner_->CreateFolder(path); }
  emulator::CardError DeleteFile(std::string_view path) override { return inner_->DeleteFile(path); }
  emulator::CardError DeleteFolder(std::string_view path) override { return inner_->DeleteFolder(path); }
  emulator::CardError Rename(std::string_view from, std::string_view to) override { return inner_->Rename(from, to); }
  std::optional<std::vector<emulator::CardEntry>> List(std::string_view folder, std::string_view pattern) override {
    auto entries = inner_->List(folder, pattern);
    if (!entries) return entries;
    const std::size_t count = entries->size();
    for (std::size_t i = 0; i < count; ++i) {
      if (((*entries)[i].attribute & emulator::kAttributeFolder) != 0) continue;
      emulator::CardEntry twin = (*entries)[i];
      for (char& c : twin.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      entries->push_back(twin);
    }
    return entries;
  }
  std::uint64_t FreeBytes() override { return inner_->FreeBytes(); }
  std::unique_ptr<emulator::CardFileReader> OpenForReading(std::string_view path) override {
    return inner_->OpenForReading(path);
  }
  std::unique_ptr<emulator::CardFileWriter> OpenForWriting(std::string_view path, std::uint32_t size,
                                                           emulator::CardError& error) override {
    return inner_->OpenForWriting(path, size, error);
  }

 private:
  std::unique_ptr<emulator::Card> inner_;
};

// A card pane on a window of its own over the in-process card.
struct PaneRig {
  explicit PaneRig(const std::vector<std::string>& faults) {
    card.MakeFolder("SONGS");
    card.MakeFile("A.MID");
    card.MakeFile("B.MID");
    failed = card.Connect(faults);
    if (!failed.empty()) return;
    operations = std::make_unique<CardOperations>(model, card.Engine(), scripted);
    icons.Create();
    window = std::make_unique<QWidget>();
    window->resize(500, 300);
    pane = std::make_unique<CCardPane>(kCardPaneTransmit, window.get(), model, *operations, icons, ui,
                                       kLanguageEnglish);
    pane->List()->setGeometry(10, 40, 480, 250);
    window->show();
    pane->OpenCardFolder(nullptr);
  }
  ~PaneRig() {
    pane.reset();
    window.reset();
  }

  testing::StandInCard card;
  std::string failed;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  CCardFolderTree model;
  std::unique_ptr<CardOperations> operations;
  CFileIconList icons;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<CCardPane> pane;
};

}  // namespace

class CardTrustIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  // A folder that lists a file twice (letter case ignored): both would become one computer
  // file; the second is left out and the last message names it.
  void AFileListedTwiceIsNotReceivedOverTheFirst() {
    testing::StandInCard card;
    std::ofstream(card.Card() / "DUP.MID") << "upper";
    std::string failed;
    auto host = emulator::HostCardFolder::Open({card.Card().string(), emulator::kDefaultCardCapacity, false}, failed);
    QVERIFY2(host != nullptr, failed.c_str());
    failed = card.Connect({}, std::make_unique<CardListingTwice>(std::move(host)));
    QVERIFY2(failed.empty(), failed.c_str());
    testing::TemporaryFolder computer;
    ScriptedUserInterface scripted;
    UserInterface ui = scripted.Interface();
    std::string currentFolder;
    TransferContext context{card.Engine(), ui, currentFolder};
    CFileIconList icons;
    icons.Create();
    DialogMemory memory;
    CTransmitDlg dialog(kTransmitModeReceive, context, memory, {}, icons);
    dialog.SetComputerFolder(computer.Path().string());
    dialog.show();
    QTreeWidget* list = dialog.CardPane()->List();
    QCOMPARE(list->topLevelItemCount(), 2);
    list->selectAll();

    dialog.ReceiveAction();

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(computer.Path())) files.push_back(entry.path());
    QCOMPARE(files.size(), std::size_t{1});
    QCOMPARE(scripted.MessageNumbers(), std::vector<int>{kMessageReceivedExcept});
    const std::string leftOut = scripted.Messages().front().argument.value_or("");
    QVERIFY2(leftOut == "DUP.MID" || leftOut == "dup.mid", leftOut.c_str());
    QCOMPARE(ReadText(files.front()), std::string("upper"));
  }

  // Without file types of their own both dialogs offer every file under the same name, and the
  // card list shows every file.
  void WithoutFileTypesBothDialogsShowTheSameDefault() {
    testing::StandInCard card;
    card.MakeFile("A.MID");
    card.MakeFile("NOTES");
    const std::string failed = card.Connect();
    QVERIFY2(failed.empty(), failed.c_str());
    ScriptedUserInterface scripted;
    UserInterface ui = scripted.Interface();
    std::string currentFolder;
    TransferContext context{card.Engine(), ui, currentFolder};
    CFileIconList icons;
    icons.Create();
    DialogMemory memory;
    CTransmitDlg receive(kTransmitModeReceive, context, memory, {}, icons);
    CTransmitDlg transmit(kTransmitModeTransmit, context, memory, {}, icons);

    QVERIFY(receive.FileTypeCombo() != nullptr && transmit.FileTypeCombo() != nullptr);
    QCOMPARE(receive.FileTypeCombo()->count(), 1);
    QCOMPARE(receive.FileTypeCombo()->currentText(), QStringLiteral("All Files"));
    QCOMPARE(transmit.FileTypeCombo()->currentText(), receive.FileTypeCombo()->currentText());
    QCOMPARE(Names(receive.CardPane()->List()), (QStringList{"A.MID", "NOTES"}));
  }

  // Refresh with the card gone keeps what the pane showed and says that the card did not answer.
  void RefreshWithTheCardGoneKeepsTheList() {
    PaneRig rig({"disconnect:on=ListFirstRequest,n=2"});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());
    const QStringList shown = Names(rig.pane->List());
    QCOMPARE(shown, (QStringList{"SONGS", "A.MID", "B.MID"}));

    rig.pane->Refresh();

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageNoInstrument});
    QCOMPARE(Names(rig.pane->List()), shown);
    // Nor does a folder it could not list open as an empty one.
    rig.pane->OpenCardFolder(rig.operations->FindNodeByPath("0:\\SONGS"));
    QCOMPARE(Names(rig.pane->List()), shown);
  }

  // A new folder the card does not answer in time: the connection is blamed, not a full card,
  // and the list then shows whether the card made it.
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
    PaneRig rig({fault.toStdString()});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());

    rig.pane->CreateNewFolder();
    QVERIFY(rig.pane->NameEdit() != nullptr);
    QTest::keyClick(rig.pane->NameEdit(), Qt::Key_Return);
    QTRY_VERIFY(!rig.pane->NameEditActive());

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageNoInstrument});
    QCOMPARE(fs::is_directory(rig.card.HostPath("DIR")), made);
    QCOMPARE(Names(rig.pane->List()).contains("DIR"), made);
    if (made) QVERIFY(CCardPane::NodeOf(rig.pane->List()->findItems("DIR", Qt::MatchExactly, 0).front()) != nullptr);
  }

  // A listing the card breaks off shows what came and is said to be incomplete.
  void AListingCutShortIsSaidToBeIncomplete() {
    PaneRig rig({"silence:on=ListNextRequest,n=all"});
    QVERIFY2(rig.failed.empty(), rig.failed.c_str());

    QCOMPARE(rig.scripted.MessageNumbers(), std::vector<int>{kMessageListingIncomplete});
    QCOMPARE(rig.scripted.Messages().front().argument, std::optional<std::string>("0:"));
    QCOMPARE(Names(rig.pane->List()).size(), 1);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::CardTrustIntegrationTest)
#include "CardTrustIntegrationTest.moc"
