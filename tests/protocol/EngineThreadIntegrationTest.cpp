// The engine on the system clock with an instrument on its own thread, as the port library's
// input thread would deliver: replies wake the waiting transaction, split chunks reassemble,
// and a cancel from another thread ends a wait.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "protocol/TransactionEngine.h"
#include "tests/support/NullPortLibrary.h"
#include "tests/support/ScriptedInstrument.h"

namespace vantrel {
namespace {

using protocol::Bytes;
using protocol::MessageKind;
using testing::DataBlocksOf;
using testing::RequestName;
using testing::SampleFile;

// Answers on its own thread; each reply goes to the callback in two chunks.
class ThreadedInstrument final : public testing::NullPortLibrary {
 public:
  explicit ThreadedInstrument(Bytes cardFile) : cardFile_(std::move(cardFile)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~ThreadedInstrument() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Set before the first request: answer nothing, and cancel the engine's transfer when its
  // HsReady arrives (so the cancel races the engine's wait for a first block).
  bool silent = false;
  TransactionEngine* cancelOnReady = nullptr;
  Bytes Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  bool Dump(std::span<const std::uint8_t> bytes) override {
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back(bytes.begin(), bytes.end());
    }
    wake_.notify_one();
    return true;
  }

 private:
  void Send(const Bytes& message) {
    const std::size_t cut = message.size() / 2;
    TransactionEngine::OnMidiInput(message.data(), static_cast<std::uint32_t>(cut));
    TransactionEngine::OnMidiInput(message.data() + cut, static_cast<std::uint32_t>(message.size() - cut));
  }
  void Serve() {
    for (;;) {
      Bytes request;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
        if (stopping_) return;
        request = std::move(requests_.front());
        requests_.pop_front();
      }
      const std::string name = RequestName(request);
      if (silent) {
        if (name == "HsReady" && cancelOnReady != nullptr) cancelOnReady->CancelTransfer();
        continue;
      }
      if (name == "FileSize") {
        Send(protocol::BuildFileSizeReply(0, static_cast<std::uint32_t>(cardFile_.size())));
      } else if (name == "HsReady") {
        for (const Bytes& block : DataBlocksOf(cardFile_)) Send(block);
        Send(protocol::BuildHandshake(MessageKind::HsEnd, 0));
      } else if (name == "Transmit") {
        Send(protocol::BuildHandshake(MessageKind::HsReady, 0));
      } else if (name == "DataBlock") {
        auto block = protocol::ParseDataBlock(request);
        std::array<std::uint8_t, protocol::kMaxBlockFileBytes> decoded{};
        std::size_t n = protocol::DecodeBlock(block->encoded, decoded);
        std::lock_guard lock(mutex_);
        received_.insert(received_.end(), decoded.begin(), decoded.begin() + n);
      } else if (name == "HsEnd") {
        Send(protocol::BuildHandshake(MessageKind::HsComplete, 0));
      }
    }
  }

  Bytes cardFile_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Bytes> requests_;
  Bytes received_;
  bool stopping_ = false;
  std::thread thread_;
};

TEST(EngineThreadIntegration, FilesMoveBothWaysWithRepliesFromAnotherThread) {
  // This instrument sends its blocks without the pace of a wire, so the received file stays
  // within what the reply queue holds at once.
  const Bytes cardFile = SampleFile(20 * 210 - 7);
  ThreadedInstrument instrument(cardFile);
  SystemClock clock;
  TransactionEngine engine(instrument, clock);
  engine.SetPacing(0, kDefaultIntervalByteCount);

  Bytes received(cardFile.size());
  ASSERT_EQ(engine.ReceiveFile("0:\\F.MID", received), TxOk);
  EXPECT_EQ(received, cardFile);

  const Bytes file = SampleFile(100000);
  ASSERT_EQ(engine.TransmitFile("0:\\G.MID", file), TxOk);
  EXPECT_EQ(instrument.Received(), file);
}

TEST(EngineThreadIntegration, CancelFromAnotherThreadEndsAWaitAtOnce) {
  ThreadedInstrument instrument(SampleFile(1000));
  SystemClock clock;
  TransactionEngine engine(instrument, clock);
  instrument.silent = true;
  instrument.cancelOnReady = &engine;
  // The receive waits up to 2000 ms for a block that never comes; the cancel must end it
  // long before that.
  const std::uint32_t start = clock.Now();
  Bytes destination(1000);
  EXPECT_EQ(engine.ReceiveFileData(destination), TxRefused);
  EXPECT_LT(Elapsed(start, clock.Now()), 1500u);
}

}  // namespace
}  // namespace vantrel
