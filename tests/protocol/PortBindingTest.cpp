// Binding the port library's entries by name, and releasing it.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "protocol/PortBinding.h"

namespace vantrel {
namespace {

// The extern "C" fakes have no state of their own, so they log through this pointer, which the
// fixture points at its log for each test and clears afterwards.
std::vector<std::string>* callLog = nullptr;

extern "C" {
std::int32_t FakeInClose() {
  callLog->push_back("_ENTRYinClose");
  return 1;
}
std::int32_t FakeOutClose() {
  callLog->push_back("_ENTRYoutClose");
  return 1;
}
// Logs only the byte count, so a test can see how many bytes reached the library.
std::int32_t FakeDump(const std::uint8_t*, std::uint32_t count) {
  callLog->push_back("_ENTRYoutDump " + std::to_string(count));
  return 1;
}
// Returns 7 so the test can see the library's result passed back through SetDeviceId.
std::uint32_t FakeSetDeviceId(std::int32_t kind, std::uint32_t id) {
  callLog->push_back("_ENTRYcomSetDeviceID " + std::to_string(kind) + " " + std::to_string(id));
  return 7;
}
// Every name without a fake of its own resolves here.
std::int32_t FakeOther() { return 1; }
}

// A library given as a table: every name resolves except those listed as missing.
class TableModule final : public ModuleLoader {
 public:
  // With loads false, Load fails and no name is ever looked up.
  TableModule(std::vector<std::string>& log, std::set<std::string> missing, bool loads = true)
      : log_(log), missing_(std::move(missing)), loads_(loads) {}
  bool Load(const std::string& path) override {
    log_.push_back("load " + path);
    loaded_ = loads_;
    return loads_;
  }
  bool Loaded() const override { return loaded_; }
  // Each lookup is logged before the missing check, so a missing name is still the last find
  // recorded.
  void* Find(const char* name) override {
    std::string n(name);
    log_.push_back("find " + n);
    if (missing_.count(n) != 0) return nullptr;
    if (n == "_ENTRYinClose") return reinterpret_cast<void*>(&FakeInClose);
    if (n == "_ENTRYoutClose") return reinterpret_cast<void*>(&FakeOutClose);
    if (n == "_ENTRYoutDump") return reinterpret_cast<void*>(&FakeDump);
    if (n == "_ENTRYcomSetDeviceID") return reinterpret_cast<void*>(&FakeSetDeviceId);
    return reinterpret_cast<void*>(&FakeOther);
  }
  void Unload() override {
    log_.push_back("unload");
    loaded_ = false;
  }

 private:
  std::vector<std::string>& log_;
  std::set<std::string> missing_;
  bool loads_;
  bool loaded_ = false;
};

class PortBindingTest : public ::testing::Test {
 protected:
  PortBindingTest() { callLog = &log; }
  ~PortBindingTest() override { callLog = nullptr; }

  // Keeps only the looked-up names, in order, with the "find " prefix removed.
  std::vector<std::string> Finds() const {
    std::vector<std::string> finds;
    for (const auto& entry : log)
      if (entry.rfind("find ", 0) == 0) finds.push_back(entry.substr(5));
    return finds;
  }

  std::vector<std::string> log;
};

// Eighteen lookups of fourteen distinct names: the four com entries are found once for the input
// port and again for the output port.
const std::vector<std::string> kBindOrder = {
    "_ENTRYctrlGetSysCurInstrument", "_ENTRYctrlSelectDevice",
    "_ENTRYcomSetDeviceID", "_ENTRYcomGetDeviceID", "_ENTRYcomGetErrorText", "_ENTRYcomGetLastResult",
    "_ENTRYinOpen", "_ENTRYinClose", "_ENTRYinStart", "_ENTRYinStop",
    "_ENTRYcomSetDeviceID", "_ENTRYcomGetDeviceID", "_ENTRYcomGetErrorText", "_ENTRYcomGetLastResult",
    "_ENTRYoutOpen", "_ENTRYoutClose", "_ENTRYoutWrite", "_ENTRYoutDump"};

TEST_F(PortBindingTest, BindsAllFourteenEntriesInOrder) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{}));
  ASSERT_TRUE(binding.BindPath("/opt/x/libPortlink.so"));
  EXPECT_EQ(log.front(), "load /opt/x/libPortlink.so");
  EXPECT_EQ(Finds(), kBindOrder);
}

TEST_F(PortBindingTest, EachPortPassesItsOwnKind) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{}));
  ASSERT_TRUE(binding.BindPath("lib"));
  // In the log below the input kind shows as 1 and the output kind as 0.
  EXPECT_EQ(binding.SetDeviceId(PORTLINK_KIND_INPUT, 3), 7u);
  binding.SetDeviceId(PORTLINK_KIND_OUTPUT, 4);
  const std::uint8_t message[] = {0xF0, 0xF7};
  EXPECT_TRUE(binding.Dump(message));
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"_ENTRYcomSetDeviceID 1 3", "_ENTRYcomSetDeviceID 0 4",
                                      "_ENTRYoutDump 2"}));
}

// The dump entry is the last one looked up, so every other lookup still happens before binding
// fails.
TEST_F(PortBindingTest, LibraryLackingOnlyTheDumpFailsAfterFindingAllOthers) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{"_ENTRYoutDump"}));
  EXPECT_FALSE(binding.BindPath("lib"));
  EXPECT_EQ(Finds(), kBindOrder);
}

TEST_F(PortBindingTest, MissingEntryStopsTheSearchThere) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{"_ENTRYinOpen"}));
  EXPECT_FALSE(binding.BindPath("lib"));
  EXPECT_EQ(Finds().back(), "_ENTRYinOpen");
  // _ENTRYinOpen is the seventh name in kBindOrder, so the lookups end after seven finds.
  EXPECT_EQ(Finds().size(), 7u);
}

TEST_F(PortBindingTest, ReleaseClosesInputThenOutputThenUnloads) {
  {
    CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{}));
    ASSERT_TRUE(binding.BindPath("lib"));
    // Cleared so the log holds only what Release does.
    log.clear();
    binding.Release();
    EXPECT_EQ(log, (std::vector<std::string>{"_ENTRYinClose", "_ENTRYoutClose", "unload"}));
    log.clear();
  }
  EXPECT_TRUE(log.empty()) << "a released binding does nothing more when destroyed";
}

TEST_F(PortBindingTest, ReleaseOfALibraryThatNeverLoadedDoesNothing) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{}, false));
  EXPECT_FALSE(binding.BindPath("lib"));
  log.clear();
  binding.Release();
  EXPECT_TRUE(log.empty());
  // With nothing bound, Dump reports false.
  EXPECT_FALSE(binding.Dump(std::span<const std::uint8_t>()));
}

TEST_F(PortBindingTest, PartlyBoundLibraryIsUnloadedOnRelease) {
  CPortBinding binding(std::make_unique<TableModule>(log, std::set<std::string>{"_ENTRYoutOpen"}));
  EXPECT_FALSE(binding.BindPath("lib"));
  log.clear();
  binding.Release();
  // The output port's close entry comes after the missing one and was never found.
  EXPECT_EQ(log, (std::vector<std::string>{"_ENTRYinClose", "unload"}));
}

TEST(PortBindingFolder, ExecutableFolderHoldsThisTest) {
  // ExecutableFolder must match the VANTREL_BIN_DIR macro.
  EXPECT_EQ(ExecutableFolder(), VANTREL_BIN_DIR);
}

TEST(PortBindingFolder, MissingLibraryFailsToBind) {
  // A binding made with its default loader must fail for a path that does not exist.
  CPortBinding binding;
  EXPECT_FALSE(binding.BindPath(std::string(VANTREL_BIN_DIR) + "/no-such-library.so"));
}

}  // namespace
}  // namespace vantrel
