// The Receive and Transmit dialog against the stand-in: the Transmit name list is checked before
// anything moves.

#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

// Each row types a name list into the Transmit dialog and checks the whole outcome: the messages
// shown, what the card holds, the bytes sent and the batch count.
class TransmitDialogNamesIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // The Transmit name list: quoted, unquoted, missing names, folders and names the card cannot
  // hold, checked before anything moves.
  void transmitNamesAreCheckedFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");
    // The message numbers the dialog shows, in order; rows that send nothing expect one number
    // other than the 18 the sending rows expect.
    QTest::addColumn<QList<int>>("messages");
    QTest::addRow("quoted") << "\"A.MID\" \"B.MID\"" << QStringList{"A.MID", "B.MID"} << QList<int>{18};
    QTest::addRow("unquoted then quoted") << "A.MID \"B.MID\"" << QStringList{"A.MID", "B.MID"} << QList<int>{18};
    QTest::addRow("one bare name") << "B.MID" << QStringList{"B.MID"} << QList<int>{18};
    QTest::addRow("a folder is passed over") << "\"SONGS\" \"A.MID\"" << QStringList{"A.MID"} << QList<int>{18};
    // One bad name rejects the whole list, so even A.MID, which exists, must not arrive.
    QTest::addRow("missing") << "\"A.MID\" \"GONE.MID\"" << QStringList{} << QList<int>{6};
    QTest::addRow("not 8.3") << "\"A.MID\" \"LONGNAME.MIDI\"" << QStringList{} << QList<int>{8};
    QTest::addRow("only a folder") << "SONGS" << QStringList{} << QList<int>{5};
    QTest::addRow("empty") << "" << QStringList{} << QList<int>{5};
  }

  void transmitNamesAreCheckedFirst() {
    QFETCH(QString, text);
    QFETCH(QStringList, sent);
    QFETCH(QList<int>, messages);
    Bench bench;
    bench.PutOnComputer("A.MID", Content(1200, 1));
    bench.PutOnComputer("B.MID", Content(900, 2));
    // LONGNAME.MIDI does exist on the computer, so the "not 8.3" row fails on the name's form
    // rather than on a missing file.
    bench.PutOnComputer("LONGNAME.MIDI", Content(50, 3));
    // SONGS is a folder, which a list of only that name turns into a rejected, empty batch.
    fs::create_directory(bench.computer / "SONGS");
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeTransmit);
    bench.TypeFileNames(*dialog, text);
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), std::vector<int>(messages.begin(), messages.end()));
    QStringList onCard;
    // Every entry on the card is listed, so a stray folder or extra file would fail the comparison
    // below.
    for (const auto& entry : fs::directory_iterator(bench.card)) onCard << QString::fromStdString(entry.path().filename());
    // Sorted because the directory order is unspecified; the expected lists are written in sorted
    // order.
    onCard.sort();
    QCOMPARE(onCard, sent);
    for (const QString& name : sent) {
      QVERIFY(ReadBytes(bench.card / name.toStdString()) == ReadBytes(bench.computer / name.toStdString()));
    }
    // All accepted names go in a single batch; a rejected list must start none.
    QCOMPARE(dialog->BatchesRun(), sent.isEmpty() ? 0 : 1);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogNamesIntegrationTest)
#include "TransmitDialogNamesIntegrationTest.moc"
