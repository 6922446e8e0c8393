// vantrel-instrument: a stand-in for the instrument, serving a host folder as its memory card
// on a virtual MIDI device.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/HostCardFolder.h"
#include "emulator/InstrumentOptions.h"
#include "emulator/InstrumentServer.h"
#include "emulator/InstrumentSession.h"
#include "emulator/MessageLog.h"
#include "portlink/VirtualDeviceDirectory.h"

namespace {

using namespace vantrel::emulator;

// Bad arguments exit with 2; failures opening the card, log or server, or while running, exit with
// 1.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Read by the signal handler: a lock-free atomic pointer is safe to load there.
std::atomic<InstrumentServer*> gServer{nullptr};

// This only asks the server to stop; Run then returns, and main clears the pointer and exits
// normally.
void OnSignal(int) {
  if (InstrumentServer* server = gServer.load(std::memory_order_relaxed)) server->Stop();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantrel-instrument: %s\n", message.c_str());
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // --version is honoured only as the sole argument; mixed with others it goes to the option
  // parser.
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("vantrel-instrument " VANTREL_VERSION);
    return 0;
  }
  std::string error;
  const std::optional<InstrumentOptions> options = ParseInstrumentOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "vantrel-instrument: %s\n\n%s", error.c_str(), InstrumentUsage().c_str());
    return kExitUsage;
  }
  if (options->help) {
    std::fputs(InstrumentUsage().c_str(), stdout);
    return 0;
  }

  const std::unique_ptr<HostCardFolder> card = HostCardFolder::Open(
      {options->card, options->capacity, options->writeProtect}, error);
  if (!card) return Fail(error);

  SteadyClock clock;
  std::unique_ptr<FileMessageLog> log;
  // An empty log option means no log, so the session and server get a null pointer.
  if (!options->log.empty()) {
    log = FileMessageLog::Open(options->log, clock, error);
    if (!log) return Fail(error);
  }

  // The session keeps references to the card and clock, which are declared earlier and so outlive
  // it.
  InstrumentSession session(*card, {options->device, options->listPaths}, options->faults, clock,
                            log.get());
  // An empty raw MIDI path selects a virtual device found through the device directory; otherwise
  // the given raw MIDI device is served.
  const std::unique_ptr<InstrumentServer> server =
      options->rawMidi.empty()
          ? InstrumentServer::Create(session,
                                     {vantrel::virtualmidi::DeviceDirectory(), options->name, options->baud},
                                     clock, log.get(), error)
          : InstrumentServer::CreateOnRawMidi(session, options->rawMidi, options->baud, clock, log.get(), error);
  if (!server) return Fail(error);

  // The pointer is published before the handlers are installed, so a signal that reaches OnSignal
  // finds the server.
  gServer.store(server.get(), std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  std::printf("vantrel-instrument: serving %s as device %d on %s\n", options->card.c_str(),
              options->device, server->SocketPath().c_str());
  // Flushed so that a process reading stdout through a pipe sees the line before Run blocks.
  std::fflush(stdout);
  const bool ran = server->Run(error);
  // Cleared before the server is destroyed on return, so a late signal does not reach a freed
  // object.
  gServer.store(nullptr, std::memory_order_relaxed);
  if (!ran) return Fail(error);
  return 0;
}
