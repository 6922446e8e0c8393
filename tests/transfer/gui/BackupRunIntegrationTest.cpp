// The program's backup run over a card that lists names no computer file may have (the
// stand-in's session in process, on the fake clock): those entries are left out and named in
// the summary with their reason, in both languages; everything else arrives byte for byte.

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"
#include "tests/support/TemporaryFolder.h"
#include "transfer/BackupRun.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// A host folder's card whose folder SONGS also lists two names a computer file cannot have,
// as a card written by another device may.
class CardWithForeignNames final : public emulator::Card {
 public:
  // Wraps another card and forwards every call to it unchanged, except List, which can add
  // entries; the wrapper takes ownership of the inner card.
  explicit CardWithForeignNames(std::unique_ptr<emulator::Card> inner) : inner_(std::move(inner)) {}

  emulator::CardError CreateFolder(std::string_view path) override { return inner_->CreateFolder(path); }
  emulator::CardError DeleteFile(std::string_view path) override { return inner_->DeleteFile(path); }
  emulator::CardError DeleteFolder(std::string_view path) override { return inner_->DeleteFolder(path); }
  emulator::CardError Rename(std::string_view from, std::string_view to) override { return inner_->Rename(from, to); }
  std::optional<std::vector<emulator::CardEntry>> List(std::string_view folder, std::string_view pattern) override {
    auto entries = inner_->List(folder, pattern);
    // Entries are added only when the listing succeeded (an empty optional passes through
    // untouched) and only for folder paths ending in SONGS. The host folder holds no files of
    // these names, so they exist only in what List reports.
    if (entries && folder.ends_with("SONGS")) {
      entries->push_back({"NO:GOOD.MID", 0, 90});
      entries->push_back({"TAB\tX.MID", 0, 12});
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

// Maps each path below root, written with forward slashes, to that file's bytes, so comparing two
// maps checks both the layout and the contents. For example, root/SONGS/A.MID becomes the key
// "SONGS/A.MID" and the folder becomes "SONGS/".
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      // The trailing slash keeps a folder's key apart from a file's key, and its empty value keeps
      // it from being mistaken for an empty file.
      tree[relative + "/"] = {};
    } else {
      // Binary mode keeps line endings from being translated, so the comparison is byte for byte.
      std::ifstream in(entry.path(), std::ios::binary);
      tree[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

}  // namespace

class BackupRunIntegrationTest : public QObject {
  Q_OBJECT

 private slots:
  void namesTheComputerCannotTakeAreReportedAsSkipped_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("summary");
    QTest::newRow("English")
        << kLanguageEnglish
        << QStringLiteral(
               "The card has been backed up to \"%1\" (3 folders, 3 files).\n\nThese were not received:\n"
               "0:\\SONGS\\NO:GOOD.MID: the name holds a character no computer file name may have (a control "
               "character, a slash, a backslash or a colon)\n"
               "0:\\SONGS\\TAB\\x09X.MID: the name holds a character no computer file name may have (a control "
               "character, a slash, a backslash or a colon)");
    QTest::newRow("Japanese")
        << kLanguageJapanese
        << QStringLiteral(
               "カードを\"%1\"にバックアップしました（フォルダ3個、ファイル3個）。\n\n次のものは受信しませんでした：\n"
               "0:\\SONGS\\NO:GOOD.MID: コンピュータのファイル名に使えない文字（制御文字、スラッシュ、バックスラッシュ、コロン）が含まれています\n"
               "0:\\SONGS\\TAB\\x09X.MID: コンピュータのファイル名に使えない文字（制御文字、スラッシュ、バックスラッシュ、コロン）が含まれています");
  }

  // Runs once per data row, so the same backup is checked against the English and the Japanese
  // summary.
  void namesTheComputerCannotTakeAreReportedAsSkipped() {
    QFETCH(int, language);
    QFETCH(QString, summary);
    // The language is set before the run because the expected summary text depends on it.
    SetLanguage(language);
    testing::StandInCard card;
    card.MakeFile("ROOT.TXT", 40);
    card.MakeFile("SONGS\\A.MID", 700);
    card.MakeFile("STYLES\\C.STY", 2500);
    std::string error;
    auto host = emulator::HostCardFolder::Open({card.Card().string(), emulator::kDefaultCardCapacity, false}, error);
    QVERIFY2(host != nullptr, error.c_str());
    // The engine reaches the card through the wrapper, so the backup sees the two extra names in
    // SONGS.
    const std::string failed = card.Connect({}, std::make_unique<CardWithForeignNames>(std::move(host)));
    QVERIFY2(failed.empty(), failed.c_str());
    testing::TemporaryFolder destination;
    ScriptedUserInterface ui;
    UserInterface face = ui.Interface();
    std::string currentFolder;
    TransferContext context{card.Engine(), face, currentFolder};

    const BackupResult result = RunBackup(context, destination.Path().string());

    QVERIFY(result.started);
    QVERIFY(!result.summary.cancelled);
    // The card folder holds only the three real files, so equal trees show that those files
    // arrived whole and that nothing was created for the skipped names.
    QCOMPARE(Tree(destination.Path()), Tree(card.Card()));
    // In the expected text, %1 is replaced by the destination path, and the tab in the second name
    // is written as the visible text \x09.
    QCOMPARE(QString::fromStdString(BackupSummaryText(result.summary, destination.Path().string())),
             summary.arg(QString::fromStdString(destination.Path().string())));
    // No message box is raised; the skipped names appear only in the summary.
    QCOMPARE(ui.MessageNumbers(), std::vector<int>{});
    // After the run, the current folder is left at the backup destination.
    QCOMPARE(currentFolder, destination.Path().string());
  }
};

}  // namespace vantrel

QTEST_MAIN(vantrel::BackupRunIntegrationTest)
#include "BackupRunIntegrationTest.moc"
