// The Receive and Transmit dialog against the stand-in: what stops a batch, or a part of it, and
// what it leaves behind on the computer and on the card.

#include "tests/transfer/gui/TransmitDialogIntegrationBench.h"

namespace vantrel::gui {

class TransmitDialogFailureIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLanguage(kLanguageEnglish); }

  void init() {
    if (!testing::StandInProcess::Available()) QSKIP("the stand-in or the port library is not built");
  }

  // What stops a batch, or a part of it, and what it leaves behind.
  void failuresLeaveTheFilesAsTheyWere_data() {
    QTest::addColumn<QString>("case_");
    QTest::addRow("receive: a folder has the name") << "folder";
    QTest::addRow("receive: read-only file replaced") << "readonly";
    QTest::addRow("receive: empty file") << "empty";
    QTest::addRow("receive: disk too small") << "disk";
    QTest::addRow("receive: card refuses") << "refuse";
    QTest::addRow("transmit: card too small") << "card";
    QTest::addRow("transmit: empty file") << "tempty";
    QTest::addRow("transmit: card falls silent") << "silent";
  }

  void failuresLeaveTheFilesAsTheyWere() {
    QFETCH(QString, case_);
    Bench bench;
    // The two files differ in size and seed, so a swapped or cut file fails the byte comparison.
    const Bytes a = Content(4000, 7);
    const Bytes b = Content(1500, 8);
    std::vector<std::string> faults;
    int mode = kTransmitModeReceive;
    // These are the message numbers expected since the connection, in the order they are shown.
    std::vector<int> expected;
    if (case_ == "folder") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      // A folder already holds A.MID's name in the destination.
      fs::create_directory(bench.computer / "A.MID");
      expected = {7};
    } else if (case_ == "readonly") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      bench.PutOnComputer("A.MID", Content(10, 1));
      // No write bit is left, so the existing A.MID is read-only; both files still arrive, and
      // A.MID is replaced.
      fs::permissions(bench.computer / "A.MID", fs::perms::owner_read | fs::perms::group_read);
      expected = {30, 14};
    } else if (case_ == "empty") {
      bench.PutOnCard("A.MID", {});
      bench.PutOnCard("B.MID", b);
      expected = {14};
    } else if (case_ == "disk") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      // Bench::Dialog then makes the free-space query return 1000 for any path, which is less than
      // A.MID's 4000 bytes.
      bench.freeSpace = 1000;
      expected = {11};
    } else if (case_ == "refuse") {
      bench.PutOnCard("A.MID", a);
      bench.PutOnCard("B.MID", b);
      faults = {"--fault", "nak:on=FileSizeRequest,n=all"};
      expected = {16};
    } else if (case_ == "card") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", a);
      bench.PutOnComputer("B.MID", b);
      faults = {"--capacity", "3K"};
      expected = {12};
    } else if (case_ == "tempty") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", {});
      bench.PutOnComputer("B.MID", b);
      expected = {18};
    } else if (case_ == "silent") {
      mode = kTransmitModeTransmit;
      bench.PutOnComputer("A.MID", a);
      bench.PutOnComputer("B.MID", b);
      faults = {"--fault", "silence:on=TransmitRequest"};
      expected = {20};
    }
    QVERIFY2(bench.Connect(faults), qPrintable(bench.Problem()));
    auto dialog = bench.Dialog(mode);
    // Receive picks the files in the card list; Transmit types their names into the computer
    // pane's field.
    if (mode == kTransmitModeReceive) {
      SelectCardItems(*dialog, {"A.MID", "B.MID"});
    } else {
      bench.TypeFileNames(*dialog, QStringLiteral("\"A.MID\" \"B.MID\""));
    }
    // The checks below run as soon as click returns, so the batch has ended by then.
    dialog->ActionButton()->click();
    QCOMPARE(bench.Shown(), expected);

    const bool receive = mode == kTransmitModeReceive;
    const fs::path source = receive ? bench.card : bench.computer;
    const fs::path destination = receive ? bench.computer : bench.card;
    // Only the runs whose last message is 14 or 18 moved both files: "readonly" ({30, 14}),
    // "empty" and "tempty". Every other case leaves no copy at all.
    const bool moved = expected.back() == 14 || expected.back() == 18;
    for (const char* name : {"A.MID", "B.MID"}) {
      const Bytes original = ReadBytes(source / name);
      if (case_ == "folder" && std::string(name) == "A.MID") {
        // The folder in A.MID's way is left in place.
        QVERIFY(fs::is_directory(destination / name));
      } else if (moved) {
        QVERIFY2(ReadBytes(destination / name) == original, name);
      } else {
        // Not even a partly written copy may remain.
        QVERIFY2(!fs::exists(destination / name), name);
      }
    }
    // The empty source must arrive as an empty file rather than be skipped.
    if (case_ == "empty" || case_ == "tempty") QCOMPARE(fs::file_size(destination / "A.MID"), std::uintmax_t(0));
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::TransmitDialogFailureIntegrationTest)
#include "TransmitDialogFailureIntegrationTest.moc"
