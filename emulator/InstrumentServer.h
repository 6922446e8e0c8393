#pragma once
// Serves an instrument session as a virtual MIDI device: a Unix-domain stream socket named
// "<name>.midi" in the virtual device folder, carrying raw MIDI bytes both ways. One
// connection at a time; a second one is closed at once. The session is reset whenever a
// connection ends, so a connection that dies mid-transfer leaves nothing half-done behind.
//
// Threads: Run() runs on one thread and owns everything. Stop() may be called from any thread
// or from a signal handler; it only writes one byte to the wake-up pipe, which is all that
// is shared.

#include <deque>
#include <memory>
#include <string>

#include "emulator/BytePacer.h"
#include "emulator/Clock.h"
#include "emulator/InstrumentSession.h"
#include "emulator/MessageLog.h"
#include "emulator/UniqueFd.h"

namespace vantrel::emulator {

struct ServerSettings {
  std::string directory;  // the virtual device folder
  std::string name;       // the product name: the socket is <directory>/<name>.midi
  unsigned baud = 0;      // 0: full speed
};

class InstrumentServer {
 public:
  // Creates the folder if needed and binds the socket. nullptr and a message when the name is
  // taken by a running instrument or the socket cannot be made. A socket file left by an
  // instrument that died is replaced.
  [[nodiscard]] static std::unique_ptr<InstrumentServer> Create(InstrumentSession& session,
                                                  const ServerSettings& settings,
                                                  const Clock& clock, MessageLog* log,
                                                  std::string& error);
  // Serves on the raw MIDI device file at |path| instead: one connection for the server's
  // life, which ends (and the session with it) when the device goes away.
  [[nodiscard]] static std::unique_ptr<InstrumentServer> CreateOnRawMidi(InstrumentSession& session,
                                                           const std::string& path, unsigned baud,
                                                           const Clock& clock, MessageLog* log,
                                                           std::string& error);
  ~InstrumentServer();  // removes the socket file

  InstrumentServer(const InstrumentServer&) = delete;
  InstrumentServer& operator=(const InstrumentServer&) = delete;

  // Serves connections one after the other until Stop(); false when polling failed.
  [[nodiscard]] bool Run(std::string& error);
  void Stop();

  const std::string& SocketPath() const { return socketPath_; }

 private:
  InstrumentServer(InstrumentSession& session, const ServerSettings& settings, const Clock& clock,
                   MessageLog* log);

  void Accept();
  void CloseConnection(const char* why);
  void ReadInput();
  // Moves due output from the session to the socket within the pacing budget.
  void WriteOutput();
  [[nodiscard]] bool FlushPending();

  InstrumentSession& session_;
  const Clock& clock_;
  MessageLog* log_;
  std::string socketPath_;
  unsigned long long socketInode_ = 0;
  UniqueFd listener_;
  UniqueFd connection_;
  // The connection is a device file, read and written as a file rather than a socket.
  bool rawMidi_ = false;
  UniqueFd wakeRead_;
  UniqueFd wakeWrite_;
  BytePacer readPacer_;
  BytePacer writePacer_;
  // Bytes the session wrote that the socket has not taken yet, one entry per write so that
  // pieces stay pieces.
  std::deque<protocol::Bytes> pending_;
  std::size_t pendingOffset_ = 0;
};

}  // namespace vantrel::emulator
