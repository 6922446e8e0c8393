#pragma once
// An instrument with a card in memory, for the runs' tests: it lists, sizes, sends and stores
// whole files and answers deletes and free-space queries, on top of the scripted port and the
// fake clock. Files it sends go out one block per millisecond of fake time, so the reply queue
// never overflows. Faults: a request kind answered with silence or a refusal, a file whose
// sending stops after some blocks, and a point in a transfer where it holds still until the
// user's Cancel has reached the engine (blocking the transaction's thread in real time).
//
// Threads: it runs on whichever thread runs transactions (the test thread, then a run's worker,
// then the test thread again); the fake clock and everything here follow that thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "card/CardFolderTree.h"
#include "protocol/Codec.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel::testing {

inline std::string CardKey(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
  return path;
}

class CardInstrument {
 public:
  enum class Fault { kNone, kSilent, kRefuse };

  struct File {
    Bytes bytes;
    bool readOnly = false;
  };

  explicit CardInstrument(FakeClock& clock) : clock_(clock), port_(clock) {
    port_.OnRequest([this](const ScriptedInstrument::Request& r) { Answer(r); });
  }

  ScriptedInstrument& Port() { return port_; }

  void AddFile(const std::string& path, Bytes bytes, bool readOnly = false) {
    files_[CardKey(path)] = {std::move(bytes), readOnly};
    names_[CardKey(path)] = path;
  }
  void AddFolder(const std::string& path) {
    folders_.insert(CardKey(path));
    names_[CardKey(path)] = path;
  }
  bool HasFolder(const std::string& path) const { return folders_.count(CardKey(path)) > 0; }
  const File* Find(const std::string& path) const {
    auto it = files_.find(CardKey(path));
    return it == files_.end() ? nullptr : &it->second;
  }
  std::size_t FileCount() const { return files_.size(); }

  std::uint32_t capacity = 1'000'000;
  // Milliseconds from a request to its answer; 0 answers while the program still sends.
  std::uint32_t answerDelay = 1;
  std::uint32_t Free() const {
    std::uint64_t used = 0;
    for (const auto& [path, file] : files_) used += file.bytes.size();
    return used >= capacity ? 0 : static_cast<std::uint32_t>(capacity - used);
  }

  // How a request kind ("FreeSpace", "FileSize", "Transmit", "DeleteFile", "Rename") is answered, from
  // its `after`-th occurrence on (0: the first).
  void SetFault(const std::string& request, Fault fault, int after = 0) { faults_[request] = {fault, after}; }
  // Sending `path` to the program stops after `blocks` blocks, without a word.
  void FallSilentIn(const std::string& path, std::size_t blocks) { silentIn_ = {CardKey(path), blocks}; }
  // Holds still at block `block` of `path` (either direction), calling `waitForCancel`, which
  // returns once the user's Cancel has cleared the continue flag.
  void HoldUntilCancelIn(const std::string& path, std::size_t block) { holdIn_ = {CardKey(path), block}; }
  std::function<void()> waitForCancel;
  // When it gives entries, they answer the listing of that folder (its card path as sent)
  // instead of the card's own: names a card could not hold, a name listed twice, a folder that
  // lists itself.
  std::function<std::optional<std::vector<protocol::ListEntry>>(const std::string& folder)> listingOf;
  // Called with each request's name after it has been answered (on the transaction's thread).
  std::function<void(const std::string& request)> afterAnswer;

  std::vector<std::string> RequestNames() const { return port_.RequestNames(); }
  std::size_t Count(const std::string& name) const { return port_.Count(name); }

 private:
  using Request = ScriptedInstrument::Request;

  // The fault for this occurrence of the request.
  Fault FaultFor(const std::string& request) {
    const int seen = seen_[request]++;
    auto it = faults_.find(request);
    return it != faults_.end() && seen >= it->second.second ? it->second.first : Fault::kNone;
  }

  std::string PathOf(MessageKind kind, const Request& r) {
    auto paths = protocol::RequestPaths(kind, r.bytes);
    return paths && !paths->empty() ? paths->front() : std::string();
  }

  void Answer(const Request& r) {
    AnswerOnly(r);
    if (afterAnswer) afterAnswer(r.name);
  }

  void AnswerOnly(const Request& r) {
    const std::string& name = r.name;
    const Fault fault = FaultFor(name);
    if (fault == Fault::kSilent) return;
    const bool refuse = fault == Fault::kRefuse;
    if (name == "Probe") {
      if (protocol::DeviceOf(r.bytes) == 0) port_.Reply(protocol::BuildProbeReply(0), answerDelay);
    } else if (name == "ModeQuery") {
      port_.Reply(protocol::BuildModeReadyReply(0), answerDelay);
    } else if (name == "FreeSpace") {
      port_.Reply(refuse ? protocol::BuildCommandNak(0) : protocol::BuildFreeSpaceReply(0, Free()), answerDelay);
    } else if (name == "FileSize") {
      const std::string path = CardKey(PathOf(MessageKind::FileSizeRequest, r));
      auto it = files_.find(path);
      if (refuse || it == files_.end()) {
        port_.Reply(protocol::BuildCommandNak(0), answerDelay);
      } else {
        sending_ = path;
        port_.Reply(protocol::BuildFileSizeReply(0, static_cast<std::uint32_t>(it->second.bytes.size())), answerDelay);
      }
    } else if (name == "HsReady") {
      SendFile();
    } else if (name == "HsAbort" || name == "HsCancel") {
      ++generation_;  // whatever is still scheduled stays unsent
      receiving_.clear();
    } else if (name == "Transmit") {
      auto size = protocol::ReadNumber28(r.bytes, 7);
      const std::string path = CardKey(PathOf(MessageKind::TransmitRequest, r));
      if (refuse || !size || *size > Free()) {
        port_.Reply(protocol::BuildHandshake(MessageKind::HsAbort, 0), answerDelay);
        return;
      }
      receiving_ = path;
      receivedBlocks_ = 0;
      files_[path] = {};  // a real card makes the file at once and fills it as blocks arrive
      names_[path] = path;
      port_.Reply(protocol::BuildHandshake(MessageKind::HsReady, 0), answerDelay);
    } else if (name == "DataBlock") {
      if (receiving_.empty()) return;
      if (holdIn_.first == receiving_ && holdIn_.second == receivedBlocks_) HoldUntilCancel();
      auto block = protocol::ParseDataBlock(r.bytes);
      std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
      const std::size_t n = protocol::DecodeBlock(block->encoded, decoded);
      Bytes& bytes = files_[receiving_].bytes;
      bytes.insert(bytes.end(), decoded.begin(), decoded.begin() + n);
      ++receivedBlocks_;
    } else if (name == "HsEnd") {
      receiving_.clear();
      port_.Reply(protocol::BuildHandshake(MessageKind::HsComplete, 0), answerDelay);
    } else if (name == "DeleteFile") {
      const std::string path = CardKey(PathOf(MessageKind::DeleteFileRequest, r));
      auto it = files_.find(path);
      if (refuse || it == files_.end() || it->second.readOnly) {
        port_.Reply(protocol::BuildCommandNak(0), answerDelay);
      } else {
        files_.erase(it);
        port_.Reply(protocol::BuildCommandAck(0), answerDelay);
      }
    } else if (name == "Rename") {
      auto paths = protocol::RequestPaths(MessageKind::RenameRequest, r.bytes);
      const bool named = paths && paths->size() == 2;
      auto it = named ? files_.find(CardKey((*paths)[0])) : files_.end();
      if (refuse || it == files_.end() || files_.count(CardKey((*paths)[1])) > 0) {
        port_.Reply(protocol::BuildCommandNak(0), answerDelay);
      } else {
        File file = std::move(it->second);
        files_.erase(it);
        files_[CardKey((*paths)[1])] = std::move(file);
        names_[CardKey((*paths)[1])] = (*paths)[1];
        port_.Reply(protocol::BuildCommandAck(0), answerDelay);
      }
    } else if (name == "CreateFolder") {
      const std::string path = PathOf(MessageKind::CreateFolderRequest, r);
      const bool taken = folders_.count(CardKey(path)) > 0 || files_.count(CardKey(path)) > 0;
      if (!refuse && !taken) AddFolder(path);
      port_.Reply(refuse || taken ? protocol::BuildCommandNak(0) : protocol::BuildCommandAck(0), answerDelay);
    } else if (name == "ListFirst") {
      std::string pattern = PathOf(MessageKind::ListFirstRequest, r);
      const std::string folder = pattern.substr(0, pattern.size() - 2);
      if (auto scripted = listingOf ? listingOf(folder) : std::nullopt) {
        listing_ = std::move(*scripted);
        next_ = 0;
      } else {
        Listing(CardKey(folder));
      }
      SendEntry(true);
    } else if (name == "ListNext") {
      SendEntry(false);
    }
  }

  void Listing(const std::string& folder) {
    listing_.clear();
    next_ = 0;
    auto inFolder = [&](const std::string& path) {
      return path.size() > folder.size() + 1 && path.starts_with(folder + "\\") &&
             path.find('\\', folder.size() + 1) == std::string::npos;
    };
    auto bare = [&](const std::string& key) { return names_[key].substr(folder.size() + 1); };
    for (const auto& key : folders_) {
      if (inFolder(key)) listing_.push_back(protocol::ListEntry{kCardAttributeFolder, 0, bare(key)});
    }
    for (const auto& [key, file] : files_) {
      if (inFolder(key)) {
        listing_.push_back(protocol::ListEntry{std::uint8_t(file.readOnly ? kCardAttributeReadOnly : 0),
                                               static_cast<std::uint32_t>(file.bytes.size()), bare(key)});
      }
    }
  }

  void SendEntry(bool first) {
    if (next_ >= listing_.size()) {
      port_.Reply(protocol::BuildCommandNak(0), answerDelay);
      return;
    }
    const protocol::ListEntry& e = listing_[next_++];
    port_.Reply(protocol::BuildListReply(0, first, e.attribute, e.size, e.name), answerDelay);
  }

  void SendFile() {
    const Bytes bytes = files_[sending_].bytes;
    const std::vector<Bytes> blocks = DataBlocksOf(bytes);
    const unsigned generation = generation_;
    std::size_t count = blocks.size();
    if (silentIn_.first == sending_) count = std::min(count, silentIn_.second);
    for (std::size_t i = 0; i < count; ++i) {
      const bool hold = holdIn_.first == sending_ && holdIn_.second == i;
      clock_.After(static_cast<std::uint32_t>(i + 1), [this, block = blocks[i], generation, hold] {
        if (generation != generation_) return;
        if (hold) HoldUntilCancel();
        if (generation == generation_) port_.Deliver(block);
      });
    }
    if (count < blocks.size()) return;
    clock_.After(static_cast<std::uint32_t>(count + 1), [this, generation] {
      if (generation == generation_) port_.Deliver(protocol::BuildHandshake(MessageKind::HsEnd, 0));
    });
  }

  void HoldUntilCancel() {
    if (waitForCancel) waitForCancel();
  }

  FakeClock& clock_;
  ScriptedInstrument port_;
  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  std::map<std::string, std::string> names_;  // key -> path as given
  std::map<std::string, std::pair<Fault, int>> faults_;
  std::map<std::string, int> seen_;
  std::pair<std::string, std::size_t> silentIn_;
  std::pair<std::string, std::size_t> holdIn_{"", SIZE_MAX};
  std::string sending_;
  std::string receiving_;
  std::size_t receivedBlocks_ = 0;
  unsigned generation_ = 0;
  std::vector<protocol::ListEntry> listing_;
  std::size_t next_ = 0;
};

}  // namespace vantrel::testing
