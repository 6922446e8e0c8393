// The Receive and Transmit dialog against the stand-in: the answers to the overwrite question
// decide which files of a batch move, compared byte for byte on both sides.

#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

class TransmitDialogOverwriteIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // Existing files A and B at the destination, C new; the answers decide which are replaced.
  void overwriteAnswersDecideWhatMoves_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("replaced");  // of A and B
    QTest::addColumn<bool>("newArrives");   // C
    QTest::addColumn<QList<int>>("messages");
    for (int mode : {int(kTransmitModeReceive), int(kTransmitModeTransmit)}) {
      const char* name = mode == kTransmitModeReceive ? "receive" : "transmit";
      const int done = mode == kTransmitModeReceive ? 14 : 18;
      QTest::addRow("%s yes yes", name) << mode << QList<int>{6, 6} << "AB" << true << QList<int>{30, 30, done};
      QTest::addRow("%s yes to all", name) << mode << QList<int>{10} << "AB" << true << QList<int>{30, done};
      QTest::addRow("%s no no", name) << mode << QList<int>{7, 7} << "" << true << QList<int>{30, 30, done};
      QTest::addRow("%s yes no", name) << mode << QList<int>{6, 7} << "A" << true << QList<int>{30, 30, done};
      QTest::addRow("%s cancel", name) << mode << QList<int>{2} << "" << false << QList<int>{30};
    }
  }

  void overwriteAnswersDecideWhatMoves() {
    QFETCH(int, mode);
    QFETCH(QList<int>, answers);
    QFETCH(QString, replaced);
    QFETCH(bool, newArrives);
    QFETCH(QList<int>, messages);
    Bench bench;
    const bool receive = mode == kTransmitModeReceive;
    // The source side holds the new contents, the destination the old ones.
    std::map<std::string, Bytes> fresh{{"A.MID", Content(3000, 1)}, {"B.MID", Content(5000, 2)}, {"C.MID", Content(700, 3)}};
    std::map<std::string, Bytes> old{{"A.MID", Content(100, 4)}, {"B.MID", Content(200, 5)}};
    for (const auto& [name, bytes] : fresh) receive ? bench.PutOnCard(name, bytes) : bench.PutOnComputer(name, bytes);
    for (const auto& [name, bytes] : old) receive ? bench.PutOnComputer(name, bytes) : bench.PutOnCard(name, bytes);
    QVERIFY2(bench.Connect(), qPrintable(bench.Problem()));
    for (int answer : answers) bench.scripted.QueueAnswer(answer);
    auto dialog = bench.Dialog(mode);
    if (receive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID", "C.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\" \"C.MID\""));
    }
    dialog->ActionButton()->click();

    QCOMPARE(bench.Shown(), std::vector<int>(messages.begin(), messages.end()));
    QVERIFY(dialog->isVisible());
    const fs::path destination = receive ? bench.computer : bench.card;
    for (const char* name : {"A.MID", "B.MID"}) {
      const Bytes expected = replaced.contains(QLatin1Char(name[0])) ? fresh[name] : old[name];
      QVERIFY2(ReadBytes(destination / name) == expected, name);
    }
    QCOMPARE(fs::exists(destination / "C.MID"), newArrives);
    if (newArrives) QVERIFY(ReadBytes(destination / "C.MID") == fresh["C.MID"]);
    // The source is never touched.
    const fs::path source = receive ? bench.card : bench.computer;
    for (const auto& [name, bytes] : fresh) QVERIFY(ReadBytes(source / name) == bytes);
    if (!receive) {
      // The card list shows what the card holds now.
      QCOMPARE(CardItems(*dialog).contains(QStringLiteral("C.MID")), newArrives);
    }
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogOverwriteIntegrationTest)
#include "TransmitDialogOverwriteIntegrationTest.moc"
