// The Transmit dialog with Verify after Transmit on, against the stand-in: each file is read
// back in the same progress window once stored, and a file the card stored otherwise than it was
// sent is named in the last message instead of the message of success.

#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

class VerifyAfterTransmitIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  void aFileStoredChangedIsNamed_data() {
    QTest::addColumn<bool>("verify");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("changed");  // the files the card stored changed
    QTest::addRow("intact") << true << QStringList{} << int(kMessageTransmitted) << QString() << QString();
    QTest::addRow("second changed") << true << QStringList{"--fault", "corrupt:byte=1500,n=2"}
                                    << int(kMessageVerifyDiffers) << QStringLiteral("0:\\B.MID")
                                    << QStringLiteral("B.MID");
    QTest::addRow("both changed") << true << QStringList{"--fault", "corrupt:n=all"} << int(kMessageVerifyDiffers)
                                  << QStringLiteral("0:\\A.MID, 0:\\B.MID") << QStringLiteral("A.MID B.MID");
    // Off, the card's word is taken: the changed files go unnoticed.
    QTest::addRow("off") << false << QStringList{"--fault", "corrupt:n=all"} << int(kMessageTransmitted)
                         << QString() << QStringLiteral("A.MID B.MID");
  }

  void aFileStoredChangedIsNamed() {
    QFETCH(bool, verify);
    QFETCH(QStringList, faults);
    QFETCH(int, message);
    QFETCH(QString, named);
    QFETCH(QString, changed);
    Bench bench;
    const std::map<std::string, Bytes> files{{"A.MID", Content(3000, 1)}, {"B.MID", Content(2000, 2)}};
    for (const auto& [name, bytes] : files) bench.PutOnComputer(name, bytes);
    std::vector<std::string> options;
    for (const QString& fault : faults) options.push_back(fault.toStdString());
    QVERIFY2(bench.Connect(options), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(kTransmitModeTransmit);
    bench.context->verifyAfterTransmit = verify;
    bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\""));
    dialog->ActionButton()->click();

    QCOMPARE(bench.Shown(), std::vector<int>{message});
    QCOMPARE(QString::fromStdString(bench.scripted.Messages().back().argument.value_or("")), named);
    // Every file stays on the card as stored, changed or not, in its full size.
    for (const auto& [name, bytes] : files) {
      const Bytes stored = ReadBytes(bench.card / name);
      QCOMPARE(stored.size(), bytes.size());
      QCOMPARE(stored == bytes, !changed.contains(QString::fromStdString(name)));
    }
    // Nothing read back lands on the computer.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(bench.computer)) ++entries;
    QCOMPARE(entries, files.size());
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::VerifyAfterTransmitIntegrationTest)
#include "VerifyAfterTransmitIntegrationTest.moc"
