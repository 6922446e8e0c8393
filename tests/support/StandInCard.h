#pragma once
// A card in a temporary folder, served by the stand-in instrument's own session in the test
// process on the fake clock, with the stand-in's fault rules, and an engine connected to it
// (remote mode on), for the windows' tests: a card that answers late, stops answering or goes
// on listing for ever costs no real time. Make the card's folders and files, then Connect.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Faults.h"
#include "emulator/HostCardFolder.h"
#include "protocol/Clock.h"
#include "protocol/Connection.h"
#include "protocol/TransactionEngine.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInPort.h"
#include "tests/support/TemporaryFolder.h"

namespace vantrel::testing {

class StandInCard {
 public:
  StandInCard() { std::filesystem::create_directories(Card()); }

  std::filesystem::path Card() const { return folder_.Path() / "card"; }
  // A card path below the root with "\" or "/": "SONGS\\A.MID".
  std::filesystem::path HostPath(std::string path) const {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return Card() / path;
  }
  void MakeFolder(const std::string& path) { std::filesystem::create_directories(HostPath(path)); }
  void MakeFile(const std::string& path, std::size_t size = 16) {
    std::filesystem::create_directories(HostPath(path).parent_path());
    std::ofstream(HostPath(path), std::ios::binary) << std::string(size, 'B');
  }

  // Empty when connected, else what went wrong. `card` stands in for the host folder when given.
  std::string Connect(const std::vector<std::string>& faults = {}, std::unique_ptr<emulator::Card> card = nullptr) {
    std::string error;
    std::vector<emulator::FaultRule> rules;
    for (const std::string& fault : faults) {
      auto rule = emulator::ParseFaultRule(fault, error);
      if (!rule) return error;
      rules.push_back(*rule);
    }
    card_ = std::move(card);
    if (card_ == nullptr) card_ = emulator::HostCardFolder::Open({Card().string(), emulator::kDefaultCardCapacity, false}, error);
    if (card_ == nullptr) return error;
    port_ = std::make_unique<StandInPort>(clock, *card_, std::move(rules));
    engine_ = std::make_unique<TransactionEngine>(*port_, clock);
    ScriptedUserInterface connecting;
    UserInterface ui = connecting.Interface();
    return OpenConnection(*engine_, ui) ? std::string() : "the stand-in did not answer the connection";
  }

  TransactionEngine& Engine() { return *engine_; }
  FakeClock clock;

 private:
  TemporaryFolder folder_;
  std::unique_ptr<emulator::Card> card_;
  std::unique_ptr<StandInPort> port_;
  std::unique_ptr<TransactionEngine> engine_;
};

}  // namespace vantrel::testing
