// The Receive and Transmit dialog against the stand-in instrument over a virtual device and the
// real port library: the window around a batch, the keys, the folder and file type kept for the
// next dialog, the program's own Transmit command, and the controls' ids and names. The batches
// themselves are in the TransmitDialog*IntegrationTest files beside this one.

#include "tests/app/gui/TestProgram.h"
#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

class TransmitDialogIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // Receive without a file selected, into a folder that has gone, and the window around a batch.
  void receiveNeedsFilesAndAFolder() {
    Bench bench;
    bench.PutOnCard("A.MID", Content(500, 1));
    fs::create_directory(bench.card / "SONGS");
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Receive(Card->Computer)"));

    SelectCardItems(*dialog, {"SONGS"});
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), Numbers({5}));

    fs::path gone = bench.root / "gone";
    fs::create_directory(gone);
    dialog->SetComputerFolder(gone.string());
    fs::remove(gone);
    SelectCardItems(*dialog, {"A.MID"});
    dialog->ActionButton()->click();
    QCOMPARE(bench.texts.size(), 1);
    QVERIFY(bench.texts.front().startsWith(QString::fromStdString(gone.string()) + "\nThe path does not exist."));
    QCOMPARE(dialog->BatchesRun(), 0);

    // The window is hidden while its batch runs and comes back afterwards.
    dialog->SetComputerFolder(bench.computer.string());
    bool hiddenDuringRun = false;
    bench.scripted.OnMessage([&](int) { hiddenDuringRun = !dialog->isVisible(); });
    dialog->ActionButton()->click();
    QVERIFY(hiddenDuringRun);
    QVERIFY(dialog->isVisible());
    QVERIFY(ReadBytes(bench.computer / "A.MID") == ReadBytes(bench.card / "A.MID"));
    QCOMPARE(bench.currentFolder, bench.computer.string());
  }

  // The card folder open when a dialog closes is where the next one opens; the file type chosen
  // last is the next dialog's.
  void theNextDialogOpensWhereTheLastClosed() {
    Bench bench;
    fs::create_directories(bench.card / "SONGS" / "OLD");
    bench.PutOnCard("SONGS/OLD/X.MID", Content(10, 1));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    const std::vector<std::string> types{"MIDI", "*.mid", "All files", "*.*"};
    {
      auto dialog = bench.Dialog(kTransmitModeTransmit, types);
      QCOMPARE(dialog->FileTypeCombo()->currentIndex(), 1);
      CCardPane* pane = dialog->CardPane();
      pane->OpenCardFolder(dialog->CardModel().FirstChild(dialog->CardModel().CardRoot()));
      pane->OpenCardFolder(dialog->CardModel().FirstChild(pane->CurrentFolder()));
      dialog->FileTypeCombo()->setCurrentIndex(0);
      emit dialog->ComputerPane()->filterSelected(dialog->ComputerPane()->nameFilters().front());
      dialog->reject();
    }
    QCOMPARE(QString::fromStdString(bench.memory.cardFolder).toUpper(), QStringLiteral("0:\\SONGS\\OLD"));
    QCOMPARE(bench.memory.transferFileType, 1);
    {
      auto dialog = bench.Dialog(kTransmitModeReceive, types);
      QCOMPARE(QString::fromStdString(dialog->CardModel().GetNodePath(dialog->CardPane()->CurrentFolder())).toUpper(),
               QStringLiteral("0:\\SONGS\\OLD"));
      QCOMPARE(dialog->FileTypeCombo()->currentIndex(), 0);
      QCOMPARE(CardItems(*dialog), QStringList{"X.MID"});
    }
    // Both live in the memory the dialog is handed: a new run opens at the card root with the
    // list's last type.
    DialogMemory newRun;
    CTransmitDlg fresh(kTransmitModeReceive, *bench.context, newRun, types, bench.icons);
    QCOMPARE(fresh.CardPane()->CurrentFolder(), fresh.CardModel().CardRoot());
    QCOMPARE(fresh.FileTypeCombo()->currentIndex(), 1);
  }

  // Alt+A selects every file of the list the files come from.
  void selectAllTakesTheSourceList() {
    Bench bench;
    bench.PutOnCard("A.MID", Content(10, 1));
    bench.PutOnCard("B.MID", Content(10, 2));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("1048")) != nullptr);
    QApplication::setActiveWindow(dialog.get());
    QTRY_VERIFY(dialog->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : dialog.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(dialog->CardPane()->List()->selectedItems().size(), 2);
    QVERIFY(dialog->CardPane()->List()->hasFocus());
    QCOMPARE(dialog->CardPane()->SelectedFiles().size(), std::size_t(2));
  }

  // Enter in the card list opens a selected folder; with files selected in Receive it receives.
  void enterOpensAFolderOrReceives() {
    Bench bench;
    fs::create_directory(bench.card / "SONGS");
    bench.PutOnCard("SONGS/WALTZ.MID", Content(2500, 4));
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QTreeWidget* list = dialog->CardPane()->List();
    QApplication::setActiveWindow(dialog.get());
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    SelectCardItems(*dialog, {"SONGS"});
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(dialog->CardModel().GetNodePath(dialog->CardPane()->CurrentFolder())),
             QStringLiteral("0:\\SONGS"));
    QCOMPARE(dialog->BatchesRun(), 0);

    SelectCardItems(*dialog, {"WALTZ.MID"});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog->BatchesRun(), 1);
    QCOMPARE(bench.Shown(), Numbers({14}));
    QVERIFY(ReadBytes(bench.computer / "WALTZ.MID") == ReadBytes(bench.card / "SONGS" / "WALTZ.MID"));
  }

  // The program's Transmit command with its own windows: the dialog, the overwrite question and
  // the closing message, answered as a user would; the folder worked in is kept.
  void theProgramsTransmitCommandUsesItsOwnWindows() {
    Bench bench;
    const Bytes a = Content(6000, 1);
    const Bytes b = Content(3000, 2);
    bench.PutOnComputer("A.MID", a);
    bench.PutOnComputer("B.MID", b);
    bench.PutOnCard("A.MID", Content(10, 3));
    QVERIFY(bench.StartInstrument());
    fs::create_directories(bench.root / "config" / "Zelmora");
    std::ofstream(bench.root / "config" / "Zelmora" / "Vantrel.conf")
        << "[Settings]\nCurrentFolder=" << bench.computer.string() << "\n";

    AppEnvironment env = testing::ProgramEnvironment(bench.root / "Vantrel.ini",
                                                     bench.root / "config" / "Zelmora" / "Vantrel.conf",
                                                     QStringLiteral("VantrelDialogTest"));
    // The windows are the point here, not the pacing of the blocks.
    std::ofstream(env.iniPath) << "[Transmit]\nIntervalTime(msec)=0\n";
    QStringList texts;
    env.showText = [&](const QString& text) { texts << text; };
    CVantrelApp app(env);
    QCOMPARE(app.InitInstance(), CVantrelApp::StartResult::kRunning);
    testing::SelectLastDevice(*app.Library());

    QStringList seen;
    testing::ModalAnswerer answerer([&](QWidget& window) {
      if (auto* dialog = qobject_cast<CTransmitDlg*>(&window)) {
        if (dialog->BatchesRun() == 0) {
          seen << dialog->windowTitle();
          bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\""));
          dialog->ActionButton()->click();
        } else {
          seen << QStringLiteral("again");
          testing::ModalAnswerer::Press(window, "2");
        }
      } else if (window.findChild<QAbstractButton*>(QStringLiteral("1038")) != nullptr) {
        seen << QStringLiteral("overwrite");
        testing::ModalAnswerer::Press(window, "6");
      } else {
        seen << QStringLiteral("message");
        testing::ModalAnswerer::Press(window, "1");
      }
    });
    app.MainFrame()->Action(kCommandTransmit)->trigger();

    QCOMPARE(seen, (QStringList{"Transmit(Computer->Card)", "overwrite", "message", "again"}));
    QCOMPARE(texts, QStringList{});
    QVERIFY(ReadBytes(bench.card / "A.MID") == a);
    QVERIFY(ReadBytes(bench.card / "B.MID") == b);
    QCOMPARE(app.Settings().currentFolder, bench.computer.string());
    app.ExitInstance();
  }

  // The pointer over the action button lights the picture up; leaving, or pressing, ends it.
  void thePictureFollowsThePointerOverTheActionButton() {
    Bench bench;
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeReceive);
    QPushButton* action = dialog->ActionButton();
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), action->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(action, &enter);
    QVERIFY(dialog->PictureHighlighted());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(action, &leave);
    QVERIFY(!dialog->PictureHighlighted());
    QApplication::sendEvent(action, &enter);
    action->click();  // nothing is selected: message 5
    QVERIFY(!dialog->PictureHighlighted());
    QCOMPARE(bench.Shown(), Numbers({5}));
  }

  // Every control of the dialog has its id and a name to be read out.
  void controlsHaveIdsAndNames() {
    Bench bench;
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    for (int mode : {int(kTransmitModeReceive), int(kTransmitModeTransmit)}) {
      auto dialog = bench.Dialog(mode);
      QStringList ids{"2", "1000", "1001", "1010", "1048", mode == kTransmitModeReceive ? "1022" : "1023"};
      if (mode == kTransmitModeReceive) ids << "1002" << "1005" << "1004" << "1006";
      for (const QString& id : ids) {
        auto* widget = dialog->findChild<QWidget*>(id);
        QVERIFY2(widget != nullptr, qPrintable(id));
        QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(id));
      }
      QCOMPARE(dialog->ActionButton()->text(), mode == kTransmitModeReceive ? QStringLiteral("&Receive") : QStringLiteral("&Transmit"));
      dialog->reject();
    }
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogIntegrationTest)
#include "TransmitDialogIntegrationTest.moc"
