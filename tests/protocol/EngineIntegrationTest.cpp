// The engine, the connection and the card operations through libPortlink.so and the stand-in
// instrument over a virtual MIDI device, on real threads and the system clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/Connection.h"
#include "protocol/ScriptedInstrument.h"
#include "protocol/StandInProcess.h"
#include "shell/ScriptedUserInterface.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using protocol::Bytes;
using testing::SampleFile;
using testing::StandInProcess;
using testing::SelectLastDevice;
using testing::TemporaryFolder;
using testing::WriteFile;

constexpr const char* kInstrumentName = "TestInstrument";

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EngineIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!StandInProcess::Available()) GTEST_SKIP() << "libPortlink.so or vantrel-instrument not built";
    fs::create_directory(Card());
    fs::create_directory(Devices());
  }
  void TearDown() override {
    if (connected_) CloseConnection(*engine);
    engine.reset();
    if (binding) binding->Release();
    standIn.Stop();
  }

  fs::path Card() const { return folder.Path() / "card"; }
  fs::path Devices() const { return folder.Path() / "devices"; }

  // Starts the stand-in with `options` and connects to it as the program does.
  void Connect(const std::vector<std::string>& options = {}) {
    ASSERT_TRUE(standIn.Start(Devices(), Card(), kInstrumentName, options));
    binding = std::make_unique<CPortBinding>();
    ASSERT_TRUE(binding->Bind());
    SelectLastDevice(*binding);
    engine = std::make_unique<TransactionEngine>(*binding, clock);
    engine->SetPacing(0, kDefaultIntervalByteCount);
    connected_ = OpenConnection(*engine, ui);
    ASSERT_TRUE(connected_) << "messages shown: " << scripted.MessageNumbers().size();
  }

  TemporaryFolder folder;
  StandInProcess standIn;
  SystemClock clock;
  std::unique_ptr<CPortBinding> binding;
  std::unique_ptr<TransactionEngine> engine;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  bool connected_ = false;
};

TEST_F(EngineIntegrationTest, ListsCreatesRenamesAndDeletes) {
  fs::create_directory(Card() / "SONGS");
  WriteFile(Card() / "SONGS" / "A.MID", SampleFile(10));
  WriteFile(Card() / "B.MID", SampleFile(20));
  Connect();
  CCardFolderTree tree;
  CardOperations card(tree, *engine, scripted);

  NameTreeNode* songs = card.OpenPath("0:\\SONGS");
  ASSERT_NE(songs, nullptr);
  NameTreeNode* a = card.FindNodeByPath("0:\\SONGS\\A.MID");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(tree.GetEntrySize(a), 10);
  EXPECT_EQ(tree.GetEntrySize(card.FindNodeByPath("0:\\B.MID")), 20);

  NameTreeNode* made = card.CreateFolder(tree.CardRoot(), "NEW");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(fs::is_directory(Card() / "NEW"));
  EXPECT_EQ(card.CreateFolder(tree.CardRoot(), "NEW"), nullptr) << "the name is taken";

  ASSERT_TRUE(card.RenameEntry(a, "C.MID"));
  EXPECT_EQ(ReadFile(Card() / "SONGS" / "C.MID"), SampleFile(10));

  EXPECT_FALSE(card.DeleteEntry(songs)) << "a folder with entries stays";
  ASSERT_TRUE(card.DeleteEntry(made));
  EXPECT_FALSE(fs::exists(Card() / "NEW"));
  ASSERT_TRUE(card.DeleteEntry(card.FindNodeByPath("0:\\B.MID")));
  EXPECT_FALSE(fs::exists(Card() / "B.MID"));

  std::uint32_t freeBytes = 0;
  EXPECT_EQ(engine->QueryFreeSpace(&freeBytes), TxOk);
  EXPECT_GT(freeBytes, 0u);
}

TEST_F(EngineIntegrationTest, FindsAnInstrumentThatAnswersOnlyOnDeviceThree) {
  WriteFile(Card() / "A.MID", SampleFile(5));
  Connect({"--device", "3"});
  EXPECT_EQ(engine->DeviceNumber(), 3);
  protocol::ListEntry entry;
  ASSERT_EQ(engine->ListFirst("0:", &entry), TxOk);
  EXPECT_EQ(entry.name, "A.MID");
}

TEST_F(EngineIntegrationTest, FilesMoveByteForByteBothWays) {
  Connect();
  for (std::size_t size : {0u, 1u, 210u, 211u, 100000u}) {
    SCOPED_TRACE(size);
    const Bytes file = SampleFile(size);
    const std::string name = "F" + std::to_string(size) + ".MID";
    engine->Progress().currentFileBytes = 0;
    ASSERT_EQ(engine->TransmitFile("0:\\" + name, file), TxOk);
    EXPECT_EQ(ReadFile(Card() / name), file);
    EXPECT_EQ(engine->Progress().currentFileBytes.load(), size);

    Bytes received(size, 0xEE);
    ASSERT_EQ(engine->ReceiveFile("0:\\" + name, received), TxOk);
    EXPECT_EQ(received, file);
  }
}

TEST_F(EngineIntegrationTest, PacedTransmitAndAReceiveOfAChangedSize) {
  Connect();
  engine->SetPacing(kDefaultIntervalTime, kDefaultIntervalByteCount);
  const Bytes file = SampleFile(1000);
  ASSERT_EQ(engine->TransmitFile("0:\\P.MID", file), TxOk);
  EXPECT_EQ(ReadFile(Card() / "P.MID"), file);
  Bytes tooLong(1001);
  EXPECT_EQ(engine->ReceiveFile("0:\\P.MID", tooLong), TxRefused);
  Bytes missing(5);
  EXPECT_EQ(engine->ReceiveFile("0:\\NONE.MID", missing), TxRefused);
  // The connection still works after the refusals.
  Bytes received(1000);
  ASSERT_EQ(engine->ReceiveFile("0:\\P.MID", received), TxOk);
  EXPECT_EQ(received, file);
}

}  // namespace
}  // namespace vantrel
