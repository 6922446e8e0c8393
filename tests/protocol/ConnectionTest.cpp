// Opening and closing the connection: ports, probe, remote mode, wait window and messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel {
namespace {

using testing::ScriptedInstrument;
using protocol::Bytes;
using Request = ScriptedInstrument::Request;

// The engine and the scripted instrument share one fake clock, so replies scheduled 20 ms ahead
// and the engine's waits fall on a single timeline; English is set so that MessageText gives the
// strings the wait window is checked against.
class ConnectionTest : public ::testing::Test {
 protected:
  ConnectionTest() { SetLanguage(kLanguageEnglish); }

  // The instrument answers the probe on `device` only (none when -1) and, if `remoteMode`,
  // confirms remote mode.
  void Instrument(int device, bool remoteMode = true) {
    // Runs for each request the engine sends; a probe is answered only when addressed to `device`,
    // while a mode query is answered whatever device it names.
    instrument.OnRequest([=, this](const Request& r) {
      auto addressed = protocol::DeviceOf(r.bytes);
      if (r.name == "Probe" && addressed == device) instrument.Reply(protocol::BuildProbeReply(device), 20);
      if (r.name == "ModeQuery" && remoteMode) instrument.Reply(protocol::BuildModeReadyReply(device), 20);
    });
  }
  std::vector<Request> Named(const std::string& name) const {
    std::vector<Request> found;
    for (const auto& r : instrument.Requests())
      if (r.name == name) found.push_back(r);
    return found;
  }
  // The calls on the ports after the last probe or mode query.
  std::vector<std::string> CallsAfterTheProbe() const {
    const auto& calls = instrument.Calls();
    // Searches backwards so the last probe or mode query is found; base() of that reverse iterator
    // points just past it, and when none exists it is begin(), so the whole list is returned.
    auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
      return c == "send Probe" || c == "send ModeQuery";
    });
    return std::vector<std::string>(last.base(), calls.end());
  }

  FakeClock clock;
  ScriptedInstrument instrument{clock};
  TransactionEngine engine{instrument, clock};
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
};

TEST_F(ConnectionTest, InstrumentOnlyOnDeviceThreeIsFoundAfterThreeSilentProbes) {
  Instrument(3);
  ASSERT_TRUE(OpenConnection(engine, ui));
  EXPECT_EQ(engine.DeviceNumber(), 3);
  std::vector<Request> probes = Named("Probe");
  ASSERT_EQ(probes.size(), 4u);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(probes[n].bytes, protocol::BuildProbeRequest(n));
  // Devices 0, 1 and 2 stay silent, and each unanswered probe costs the same fixed wait before the
  // next goes out.
  for (int n = 1; n < 4; ++n) EXPECT_EQ(probes[n].time - probes[n - 1].time, 1001u);
  // The ports settle for a second after opening and again after input starts.
  EXPECT_EQ(probes[0].time, 2000u);
  EXPECT_EQ(Named("RemoteModeSet")[0].bytes, protocol::BuildRemoteModeSet(3, 1));
  EXPECT_EQ(Named("ModeQuery")[0].bytes[2], 0x53);
  // A successful connection shows no message, only the wait window's create, text and destroy.
  EXPECT_TRUE(scripted.MessageNumbers().empty());
  EXPECT_EQ(scripted.Events(), (std::vector<std::string>{
                                   "wait create", "wait text " + MessageText(2), "wait destroy"}));
  EXPECT_EQ(std::vector<std::string>(instrument.Calls().begin(), instrument.Calls().begin() + 3),
            (std::vector<std::string>{"open input", "open output", "start input"}));

  // Requests after the connection carry the device number found.
  (void)engine.DeleteFileOnCard("0:\\A.MID");  // only the request is looked at
  EXPECT_EQ(instrument.Requests().back().bytes[2], 0x53);
}

struct FailureCase {
  const char* name;
  int device;  // the instrument's device number, -1 for none
  bool remoteMode;
  bool failInput;
  bool failOutput;
  int message;
  std::vector<std::string> closing;  // port calls after the last probe or mode query
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ConnectionFailureTest : public ConnectionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConnectionFailureTest, ShowsTheReasonAndClosesThePorts) {
  const FailureCase& c = GetParam();
  Instrument(c.device, c.remoteMode);
  instrument.failOpenInput = c.failInput;
  instrument.failOpenOutput = c.failOutput;
  EXPECT_FALSE(OpenConnection(engine, ui));
  EXPECT_EQ(scripted.MessageNumbers(), std::vector<int>{c.message});
  EXPECT_EQ(CallsAfterTheProbe(), c.closing);
  EXPECT_FALSE(scripted.WaitOpen());
  // Messages 3 and 4 come after both ports opened and remote mode was entered, so the connection
  // is left through remote mode; messages of 1 fail while opening ports, before any request.
  if (c.message >= 3) {
    // Remote mode is left on device number 0, whatever number answered.
    EXPECT_EQ(Named("RemoteModeSet").back().bytes, protocol::BuildRemoteModeSet(0, 0));
  }
}

// Input stops before the remote mode request is sent and is closed before output.
const std::vector<std::string> kLeaveAndClose = {"stop input", "send RemoteModeSet", "close input",
                                                 "close output"};

INSTANTIATE_TEST_SUITE_P(
    Faults, ConnectionFailureTest,
    ::testing::Values(
        FailureCase{"InputInUse", 0, true, true, false, 1, {"open input"}},
        FailureCase{"OutputInUse", 0, true, false, true, 1, {"open input", "open output", "close input"}},
        FailureCase{"NoInstrument", -1, true, false, false, 3, kLeaveAndClose},
        FailureCase{"NoRemoteMode", 5, false, false, false, 4, kLeaveAndClose}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, WithoutAnInstrumentAllSixteenNumbersAreProbed) {
  Instrument(-1);
  EXPECT_FALSE(OpenConnection(engine, ui));
  EXPECT_EQ(Named("Probe").size(), 16u);
  EXPECT_EQ(Named("Probe").back().bytes, protocol::BuildProbeRequest(15));
  // Two settle waits of 1000 ms plus 16 unanswered probes of 1001 ms each.
  EXPECT_EQ(clock.Passed(), 2000u + 16 * 1001u);
}

TEST_F(ConnectionTest, GoesOnWithoutAWaitWindowThatCannotBeMade) {
  // Creation fails, and any later call on the window counts as a failure, so OpenConnection must
  // skip the window entirely once Create returns false.
  class NoWindow final : public WaitWindow {
   public:
    bool Create() override { return false; }
    void SetText(std::string_view) override { ADD_FAILURE() << "no window to write to"; }
    void ProcessPendingEvents() override { ADD_FAILURE() << "no window to serve"; }
    void Destroy() override { ADD_FAILURE() << "no window to destroy"; }
  } noWindow;
  // The same interface with only the wait window replaced.
  UserInterface withoutWindow{ui.messages, noWindow, ui.progress, ui.busy};
  Instrument(0);
  EXPECT_TRUE(OpenConnection(engine, withoutWindow));
}

struct SettleCase {
  const char* name;
  bool virtualInput;
  bool virtualOutput;
  std::uint64_t firstProbe;  // when the first probe goes out
};

void PrintTo(const SettleCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ConnectionSettleTest : public ConnectionTest, public ::testing::WithParamInterface<SettleCase> {};

// A cable on either port waits a second after opening and again after input starts; virtual
// devices on both are ready at once. The instrument's own moment before the mode query stays.
TEST_P(ConnectionSettleTest, OnlyCablesWaitForThePortsToSettle) {
  const SettleCase& c = GetParam();
  instrument.virtualInput = c.virtualInput;
  instrument.virtualOutput = c.virtualOutput;
  Instrument(0);
  ASSERT_TRUE(OpenConnection(engine, ui));
  EXPECT_EQ(Named("Probe")[0].time, c.firstProbe);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> settling;
  // Each sleep is a (start time, length) pair; settling sleeps are those before the first probe or
  // lasting kPortSettleTime.
  for (const auto& sleep : clock.Sleeps())
    if (sleep.first < c.firstProbe || sleep.second == kPortSettleTime) settling.push_back(sleep);
  // A first probe at time 0 means both ports are virtual, so no settle wait may happen at all.
  if (c.firstProbe == 0) {
    EXPECT_TRUE(settling.empty());
  } else {
    EXPECT_EQ(settling, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0, kPortSettleTime},
                                                                              {kPortSettleTime, kPortSettleTime}}));
  }
  EXPECT_EQ(std::vector<std::string>(instrument.Calls().begin(), instrument.Calls().begin() + 4),
            (std::vector<std::string>{"open input", "open output", "start input", "send Probe"}));
  // The wait between setting remote mode and querying it applies whatever the ports are.
  EXPECT_EQ(Named("ModeQuery")[0].time - Named("RemoteModeSet")[0].time, kRemoteModeQueryDelay);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ConnectionSettleTest,
    ::testing::Values(SettleCase{"BothCables", false, false, 2000},
                      SettleCase{"VirtualInputCableOutput", true, false, 2000},
                      SettleCase{"CableInputVirtualOutput", false, true, 2000},
                      SettleCase{"BothVirtual", true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, CloseLeavesRemoteModeOnDeviceZeroAndClosesInputFirst) {
  Instrument(3);
  ASSERT_TRUE(OpenConnection(engine, ui));
  const std::size_t before = instrument.Calls().size();
  EXPECT_TRUE(CloseConnection(engine));
  EXPECT_EQ(std::vector<std::string>(instrument.Calls().begin() + before, instrument.Calls().end()),
            kLeaveAndClose);
  // The last request leaves remote mode on device 0, even though device 3 answered.
  EXPECT_EQ(instrument.Requests().back().bytes, protocol::BuildRemoteModeSet(0, 0));
}

TEST_F(ConnectionTest, RepliesLeftFromAnEarlierConnectionAreDropped) {
  // This reply is queued before the connection opens, as if left from an earlier one; unless it is
  // dropped, device 0 would appear to answer instead of 2.
  instrument.Reply(protocol::BuildProbeReply(0));
  Instrument(2);
  ASSERT_TRUE(OpenConnection(engine, ui));
  EXPECT_EQ(engine.DeviceNumber(), 2);
}

}  // namespace
}  // namespace vantrel
