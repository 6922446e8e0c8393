/*
 * Lists virtual devices from the device directory and opens them as ports. Connect finds a device
 * by its position among the sorted socket files and hands out one shared VirtualConnection per
 * socket path, opening one only when no live one exists. The input and output device classes each
 * hold a shared pointer to it, so the connection lasts while either port is open. Each port class
 * forwards its calls to the connection; once Close has released it, starting and sending return
 * kMidiInvalidHandle.
 */
#include "portlink/VirtualDeviceLayer.h"

#include "portlink/InputBufferQueue.h"
#include "portlink/MidiStreamParser.h"
#include "portlink/VirtualConnection.h"
#include "portlink/VirtualDeviceDirectory.h"

namespace vantrel::portlink {
namespace {

using virtualmidi::DeviceName;

class VirtualInputDevice : public QueuedInputDevice {
 public:
  VirtualInputDevice(std::shared_ptr<VirtualConnection> connection, InputNotifications& receiver)
      : QueuedInputDevice(receiver), connection_(std::move(connection)) {}
  ~VirtualInputDevice() override { Close(); }

  // attached_ records success so that Close detaches only a port the connection accepted.
  MidiResult Attach() {
    const MidiResult result = connection_->AttachInput(Buffers());
    attached_ = result == kMidiNoError;
    return result;
  }
  // The connection lets go of the buffers before the queue does, so no buffer is filled after the
  // queue has released it; a second Close finds connection_ empty and does nothing.
  MidiResult Close() override {
    if (connection_ != nullptr) {
      if (attached_) {
        connection_->DetachInput();
      }
      Buffers().Detach();
      connection_.reset();
    }
    return kMidiNoError;
  }

 private:
  MidiResult SetStarted(bool started) override {
    if (connection_ == nullptr) {
      return kMidiInvalidHandle;
    }
    connection_->SetInputStarted(started);
    return kMidiNoError;
  }

  std::shared_ptr<VirtualConnection> connection_;
  bool attached_ = false;
};

class VirtualOutputDevice : public MidiOutputDevice {
 public:
  explicit VirtualOutputDevice(std::shared_ptr<VirtualConnection> connection)
      : connection_(std::move(connection)) {}
  ~VirtualOutputDevice() override { Close(); }

  MidiResult ShortMessage(std::uint32_t packed) override {
    if (connection_ == nullptr) {
      return kMidiInvalidHandle;
    }
    // The packed word carries the first byte in its lowest 8 bits: 0x00403C90 gives 90 3C 40.
    std::array<std::uint8_t, 3> bytes = {static_cast<std::uint8_t>(packed),
                                         static_cast<std::uint8_t>(packed >> 8),
                                         static_cast<std::uint8_t>(packed >> 16)};
    // The status byte says how long the message is; a message that starts with a data byte
    // continues the last status sent.
    std::size_t length = MidiMessageLength(bytes[0]);
    // A channel status starts running status and a system status (0xF0 and up) ends it. For
    // example, after status 0x90, if its length is 3, packed 0x0000403C sends the two bytes 3C 40;
    // with no running status a data byte goes alone.
    if (bytes[0] & 0x80) {
      runningStatus_ = bytes[0] < 0xF0 ? bytes[0] : 0;
    } else {
      length = runningStatus_ != 0 ? MidiMessageLength(runningStatus_) - 1 : 1;
    }
    // A zero length, from the status or one less than the running status's length, is refused
    // before anything is queued.
    if (length == 0) {
      return kMidiInvalidParameter;
    }
    return connection_->QueueShort(std::span(bytes.data(), length));
  }
  MidiResult LongMessage(MidiHeader& header) override {
    if (connection_ == nullptr) {
      return kMidiInvalidHandle;
    }
    if (!(header.flags.load(std::memory_order_relaxed) & kHeaderPrepared)) {
      return kMidiUnprepared;
    }
    // A long message ends running status, so a following short message that starts with a data
    // byte goes out as one lone byte.
    runningStatus_ = 0;
    return connection_->QueueLong(header);
  }
  MidiResult Reset() override {
    if (connection_ != nullptr) {
      connection_->AbandonOutput();
    }
    return kMidiNoError;
  }
  MidiResult Close() override {
    if (connection_ != nullptr) {
      connection_->DetachOutput(kOutputDrainTimeout);
      connection_.reset();
    }
    return kMidiNoError;
  }

 private:
  std::shared_ptr<VirtualConnection> connection_;
  std::uint8_t runningStatus_ = 0;
};

}  // namespace

std::vector<std::string> VirtualDeviceLayer::DeviceFiles(const std::string& directory) {
  return virtualmidi::DeviceFiles(directory);
}

// Every device is both an input and an output, so the kind is ignored. The directory is read again
// on each call, so an id holds only while the file list stays the same.
std::uint32_t VirtualDeviceLayer::DeviceCount(PortKind /*kind*/) {
  return static_cast<std::uint32_t>(DeviceFiles(virtualmidi::DeviceDirectory()).size());
}

MidiResult VirtualDeviceLayer::ProductName(PortKind /*kind*/, std::uint32_t id,
                                           std::string& name) {
  const std::vector<std::string> files = DeviceFiles(virtualmidi::DeviceDirectory());
  if (id >= files.size()) {
    return kMidiBadDeviceId;
  }
  // Names are cut to kMaxProductNameBytes (31) bytes.
  name = DeviceName(files[id]).substr(0, virtualmidi::kMaxProductNameBytes);
  return kMidiNoError;
}

MidiResult VirtualDeviceLayer::Connect(std::uint32_t id,
                                       std::shared_ptr<VirtualConnection>& connection) {
  const std::string directory = virtualmidi::DeviceDirectory();
  const std::vector<std::string> files = DeviceFiles(directory);
  if (id >= files.size()) {
    return kMidiBadDeviceId;
  }
  const std::string path = directory + "/" + files[id];
  // The lock is held through Open, so two ports that connect to the same device at once share one
  // connection instead of both opening it.
  std::lock_guard lock(mutex_);
  // Ended connections are dropped first, so a device whose ports have all closed gets a fresh
  // Open.
  std::erase_if(connections_, [](const auto& entry) { return entry.second.expired(); });
  if (auto it = connections_.find(path); it != connections_.end()) {
    connection = it->second.lock();
    return kMidiNoError;
  }
  const MidiResult result = VirtualConnection::Open(path, connection);
  if (result == kMidiNoError) {
    connections_[path] = connection;
  }
  return result;
}

MidiResult VirtualDeviceLayer::OpenInput(std::uint32_t id, InputNotifications& receiver,
                                         std::unique_ptr<MidiInputDevice>& device) {
  std::shared_ptr<VirtualConnection> connection;
  if (const MidiResult result = Connect(id, connection); result != kMidiNoError) {
    return result;
  }
  auto input = std::make_unique<VirtualInputDevice>(std::move(connection), receiver);
  // On failure the input is destroyed here, and its Close releases the connection without
  // detaching.
  if (const MidiResult result = input->Attach(); result != kMidiNoError) {
    return result;
  }
  device = std::move(input);
  return kMidiNoError;
}

MidiResult VirtualDeviceLayer::OpenOutput(std::uint32_t id, OutputNotifications& receiver,
                                          std::unique_ptr<MidiOutputDevice>& device) {
  std::shared_ptr<VirtualConnection> connection;
  if (const MidiResult result = Connect(id, connection); result != kMidiNoError) {
    return result;
  }
  // On failure the connection is released on return and device stays unset.
  if (const MidiResult result = connection->AttachOutput(receiver); result != kMidiNoError) {
    return result;
  }
  device = std::make_unique<VirtualOutputDevice>(std::move(connection));
  return kMidiNoError;
}

}  // namespace vantrel::portlink
