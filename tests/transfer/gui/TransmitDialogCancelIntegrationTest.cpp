// The Receive and Transmit dialog against the stand-in: Cancel in the middle of a batch.

#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

class TransmitDialogCancelIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // Cancel while the second of three files moves: the first stays whole, the rest never arrive.
  void cancelDuringTheSecondOfThreeFiles_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("message");
    QTest::addRow("receive") << int(kTransmitModeReceive) << QStringList{"--fault", "delay:on=HsReady,ms=3000,n=2"} << 15;
    QTest::addRow("transmit") << int(kTransmitModeTransmit) << QStringList{"--fault", "wait:at=request,ms=3000,n=2"} << 19;
  }

  void cancelDuringTheSecondOfThreeFiles() {
    QFETCH(int, mode);
    QFETCH(QStringList, faults);
    QFETCH(int, message);
    Bench bench;
    const bool receive = mode == kTransmitModeReceive;
    const std::map<std::string, Bytes> files{{"A.MID", Content(2000, 1)}, {"B.MID", Content(3000, 2)}, {"C.MID", Content(4000, 3)}};
    // Receive takes the files from the card and Transmit takes them from the computer folder, so
    // the sources go on the side the mode reads.
    for (const auto& [name, bytes] : files) receive ? bench.PutOnCard(name, bytes) : bench.PutOnComputer(name, bytes);
    std::vector<std::string> extra;
    for (const QString& fault : faults) extra.push_back(fault.toStdString());
    QVERIFY2(bench.Connect(extra), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(mode);
    if (receive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID", "C.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\" \"C.MID\""));
    }
    // This is armed after Connect, which disarms it. CancelRequested then reports one Cancel once
    // the engine's current index reaches 1, that is, while the second file moves.
    bench.cancel.Arm(bench.engine.get(), 1);
    dialog->ActionButton()->click();

    // Shown drops the messages from before the connection, so the batch must end with exactly this
    // one.
    QCOMPARE(bench.Shown(), std::vector<int>{message});
    const fs::path destination = receive ? bench.computer : bench.card;
    QVERIFY(ReadBytes(destination / "A.MID") == files.at("A.MID"));
    QVERIFY(!fs::exists(destination / "B.MID"));
    QVERIFY(!fs::exists(destination / "C.MID"));
    // Nothing half-written is left beside them.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(destination)) left.push_back(entry.path().filename());
    // A.MID must be the only entry left in the destination, in either mode.
    QCOMPARE(left.size(), receive ? std::size_t(1) : std::size_t(1));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogCancelIntegrationTest)
#include "TransmitDialogCancelIntegrationTest.moc"
