// The entry points against a device layer that throws: no exception reaches the C caller, each
// call fails with the result that names the cause (where a 1/0 answer cannot, the port's last
// result does), and the library goes on working once the devices do.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>

#include "RecordingDeviceLayer.h"
#include "portlink/EntryPoints.h"
#include "portlink/PortlinkLibrary.h"

namespace vantrel::portlink {
namespace {

using testing::RecordingDeviceLayer;

// Every listing, opening and error text throws |thrown|, while it is set.
class ThrowingDeviceLayer : public RecordingDeviceLayer {
 public:
  // While non-null, each overridden call rethrows this exception before reaching the recording
  // layer; the test sets it from a Failure and sets it back to nullptr to let calls through again.
  std::exception_ptr thrown;

  std::uint32_t DeviceCount(PortKind kind) override {
    ThrowIfSet();
    return RecordingDeviceLayer::DeviceCount(kind);
  }
  MidiResult ProductName(PortKind kind, std::uint32_t id, std::string& name) override {
    ThrowIfSet();
    return RecordingDeviceLayer::ProductName(kind, id, name);
  }
  MidiResult OpenInput(std::uint32_t id, InputNotifications& receiver,
                       std::unique_ptr<MidiInputDevice>& device) override {
    ThrowIfSet();
    return RecordingDeviceLayer::OpenInput(id, receiver, device);
  }
  MidiResult OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                        std::unique_ptr<MidiOutputDevice>& device) override {
    ThrowIfSet();
    return RecordingDeviceLayer::OpenOutput(id, receiver, device);
  }
  MidiResult ErrorText(PortKind kind, MidiResult code, std::string& text) override {
    ThrowIfSet();
    return RecordingDeviceLayer::ErrorText(kind, code, text);
  }

 private:
  // Rethrowing does not clear thrown, so every later listing, opening or error-text call keeps
  // failing the same way until the test resets it.
  void ThrowIfSet() const {
    if (thrown) {
      std::rethrow_exception(thrown);
    }
  }
};

// Input callback that discards every chunk; these tests look only at the answers of the entry
// points, never at data received.
void Receive(const std::uint8_t*, std::uint32_t) {}

// Three and four bytes long, matching the lengths that OutWrite and OutDump are given below.
const std::uint8_t kNoteOn[] = {0x90, 0x40, 0x7F};
const std::uint8_t kSysEx[] = {0xF0, 0x43, 0x10, 0xF7};

// Pairs an exception with the MidiResult the entry points must report for it: bad_alloc becomes
// kMidiNoMemory, the runtime_error becomes kMidiError.
struct Failure {
  const char* name;
  std::function<std::exception_ptr()> make;
  MidiResult result;
};

const Failure kFailures[] = {
    {"NoMemory", [] { return std::make_exception_ptr(std::bad_alloc()); }, kMidiNoMemory},
    {"Other", [] { return std::make_exception_ptr(std::runtime_error("lost")); }, kMidiError},
};

// Where the cause of a failure shows: in the answer itself, in a port's last result (the
// answer is then 0), or nowhere but in the answer 0.
enum class Tells { Answer, InputPort, OutputPort, Nothing };

struct EntryCase {
  const char* name;
  std::function<std::uint32_t(EntryPoints&)> call;
  Tells tells;
};

// Each lambda returns uint32_t so one std::function type fits all rows; the 1/0 answers are cast,
// so a failed call reads as 0.
const EntryCase kEntries[] = {
    {"SetDeviceID", [](EntryPoints& e) { return e.ComSetDeviceID(PORTLINK_KIND_OUTPUT, 1); },
     Tells::OutputPort},
    {"SelectDevice",
     [](EntryPoints& e) { return static_cast<std::uint32_t>(e.CtrlSelectDevice("T", "I", "O")); },
     Tells::Nothing},
    {"InOpen", [](EntryPoints& e) { return static_cast<std::uint32_t>(e.InOpen(Receive, 1)); },
     Tells::InputPort},
    {"OutOpen", [](EntryPoints& e) { return static_cast<std::uint32_t>(e.OutOpen(2)); },
     Tells::OutputPort},
    {"OutWrite", [](EntryPoints& e) { return static_cast<std::uint32_t>(e.OutWrite(kNoteOn, 3)); },
     Tells::OutputPort},
    {"OutDump", [](EntryPoints& e) { return static_cast<std::uint32_t>(e.OutDump(kSysEx, 4)); },
     Tells::OutputPort},
    {"GetErrorText",
     [](EntryPoints& e) {
       // The buffer lives only for this call; the PortlinkString starts with length 0 and a
       // capacity of 64.
       char buffer[64];
       PortlinkString text{buffer, sizeof(buffer), 0};
       return e.ComGetErrorText(PORTLINK_KIND_INPUT, &text);
     },
     Tells::Answer},
};

void PrintTo(const EntryCase& entry, std::ostream* out) { *out << entry.name; }
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// Each test gets one entry point and one failure, so the seven entries and two failures make
// fourteen tests.
class EntryPointsTest : public ::testing::TestWithParam<std::tuple<EntryCase, Failure>> {
 protected:
  EntryPointsTest() {
    auto layer = std::make_unique<ThrowingDeviceLayer>();
    // The library takes ownership of the layer; devices_ keeps a raw pointer to it that stays
    // valid while library_ lives.
    devices_ = layer.get();
    library_ = std::make_unique<PortlinkLibrary>(std::move(layer), /*startInputThread=*/false);
  }

  ThrowingDeviceLayer* devices_;
  std::unique_ptr<PortlinkLibrary> library_;
  // Declared after library_, so it is built once the library exists; the lambda hands out
  // *library_ on each call.
  EntryPoints entries_{[this]() -> PortlinkLibrary& { return *library_; }};
};

TEST_P(EntryPointsTest, AThrowingDeviceLayerFailsTheCallWithItsCauseAndTheLibraryGoesOn) {
  const auto& [entry, failure] = GetParam();
  // Set before the call so that every device-layer method the call reaches throws.
  devices_->thrown = failure.make();
  const std::uint32_t answer = entry.call(entries_);
  if (entry.tells == Tells::Answer) {
    EXPECT_EQ(answer, failure.result);
  } else {
    // 0: a failed 1/0 call, and for SetDeviceID the device the port keeps.
    EXPECT_EQ(answer, 0u);
  }
  if (entry.tells == Tells::InputPort || entry.tells == Tells::OutputPort) {
    const std::int32_t kind =
        entry.tells == Tells::InputPort ? PORTLINK_KIND_INPUT : PORTLINK_KIND_OUTPUT;
    EXPECT_EQ(entries_.ComGetLastResult(kind), failure.result);
  }

  // With the layer no longer throwing, the same EntryPoints object must open, start and close
  // input, write output and clear the output port's last result to kMidiNoError.
  devices_->thrown = nullptr;
  EXPECT_EQ(entries_.InOpen(Receive, 1), 1);
  EXPECT_EQ(entries_.InStart(), 1);
  EXPECT_EQ(entries_.InClose(), 1);
  EXPECT_EQ(entries_.OutWrite(kNoteOn, 3), 1);
  EXPECT_EQ(entries_.ComGetLastResult(PORTLINK_KIND_OUTPUT), kMidiNoError);
  EXPECT_EQ(entries_.OutClose(), 1);
}

INSTANTIATE_TEST_SUITE_P(Exports, EntryPointsTest,
                         ::testing::Combine(::testing::ValuesIn(kEntries),
                                            ::testing::ValuesIn(kFailures)),
                         [](const auto& info) {
                           // Names like InOpen_NoMemory, from the entry's and the failure's names.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// The library is made at the first call; one that cannot be made fails every call, and
// GetLastResult says why. The next call tries again.
TEST(EntryPoints, ALibraryThatCannotBeMadeFailsEachCallAndIsMadeByALaterOne) {
  // While false, the factory throws bad_alloc on every call, so no library exists and each entry
  // point must fail without one.
  bool memoryLeft = false;
  std::unique_ptr<PortlinkLibrary> library;
  EntryPoints entries([&]() -> PortlinkLibrary& {
    if (!memoryLeft) {
      throw std::bad_alloc();
    }
    // Made once and reused by every later call.
    if (library == nullptr) {
      library = std::make_unique<PortlinkLibrary>(std::make_unique<RecordingDeviceLayer>(),
                                                  /*startInputThread=*/false);
    }
    return *library;
  });
  char buffer[64];
  PortlinkString text{buffer, sizeof(buffer), 0};

  // With no library to ask, the last result for any kind reports the memory failure that stopped
  // it.
  EXPECT_EQ(entries.ComGetLastResult(PORTLINK_KIND_INPUT), kMidiNoMemory);
  EXPECT_EQ(entries.ComGetErrorText(PORTLINK_KIND_INPUT, &text), kMidiNoMemory);
  EXPECT_EQ(entries.ComSetDeviceID(PORTLINK_KIND_OUTPUT, 1), 0u);
  EXPECT_EQ(entries.ComGetDeviceID(PORTLINK_KIND_OUTPUT), 0u);
  EXPECT_EQ(entries.CtrlGetSysCurInstrument(&text), 0);
  EXPECT_EQ(entries.InOpen(Receive, 0), 0);
  EXPECT_EQ(entries.InStop(), 0);
  EXPECT_EQ(entries.OutWrite(kNoteOn, 3), 0);

  // From here the factory can build the library. SetDeviceID still answers 0 while the port then
  // reports 1, so its answer is the id the fresh port held before, not the new one.
  memoryLeft = true;
  EXPECT_EQ(entries.ComSetDeviceID(PORTLINK_KIND_OUTPUT, 1), 0u);
  EXPECT_EQ(entries.OutDump(kSysEx, 4), 1);
  EXPECT_EQ(entries.ComGetLastResult(PORTLINK_KIND_OUTPUT), kMidiNoError);
  EXPECT_EQ(entries.ComGetDeviceID(PORTLINK_KIND_OUTPUT), 1u);
}

}  // namespace
}  // namespace vantrel::portlink
