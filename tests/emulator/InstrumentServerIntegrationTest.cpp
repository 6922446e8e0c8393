// The stand-in over real sockets: the server on a thread of the test, and the program itself.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <chrono>
#include <thread>

#include "emulator/EmulatorTestSupport.h"
#include "emulator/InstrumentServer.h"
#include "emulator/ProgramSide.h"
#include "emulator/UniqueFd.h"
#include "tests/support/DeviceSocket.h"

namespace vantrel::emulator {
namespace {

using protocol::MessageKind;
using testing::Bytes;
using testing::Handshake;
using testing::Is;
using Steady = std::chrono::steady_clock;

// Upper bound on every wait in this file: socket and pipe reads give up after it instead of
// hanging a failed test.
constexpr auto kDeadline = std::chrono::seconds(5);

// Milliseconds until `deadline`, clamped at zero so poll gets a timeout of 0 (return at once)
// rather than a negative one, which poll would treat as waiting without end.
int MillisecondsLeft(Steady::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// The tiny program side of a cable: raw bytes out, whole messages in.
class Client {
 public:
  // Connects at once; a failed socket, a missing address or a refused connect only leaves
  // Connected() false, so tests assert it before use.
  explicit Client(const std::string& socketPath) : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const auto address = vantrel::testing::DeviceSocketAddress(socketPath);
    connected_ =
        address && ::connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
  }
  bool Connected() const { return connected_; }

  // MSG_NOSIGNAL keeps a write to a socket the server already closed from raising SIGPIPE in the
  // test process; the assert requires the whole buffer in one send. An empty buffer sends nothing
  // and passes, which Exchange({}) relies on.
  void Send(const Bytes& bytes) {
    ASSERT_EQ(::send(socket_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Reads until `count` messages came, the peer closed, or the deadline passed.
  std::vector<Bytes> Receive(std::size_t count) {
    const Steady::time_point deadline = Steady::now() + kDeadline;
    while (messages_.size() < count && !closed_) {
      pollfd fd{socket_.Get(), POLLIN, 0};
      // A timeout or poll error ends the wait with whatever has been framed so far.
      if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0) break;
      std::array<std::uint8_t, 4096> buffer{};
      const ssize_t got = ::recv(socket_.Get(), buffer.data(), buffer.size(), 0);
      // Zero is an orderly close by the server and an error counts as closed too; closed_ stays
      // set, so later calls return only buffered messages.
      if (got <= 0) {
        closed_ = true;
        break;
      }
      // The callback copies each complete message the framer reports into messages_; one read may
      // yield several messages or none.
      framer_.Feed(std::span(buffer).first(static_cast<std::size_t>(got)),
                   [&](std::span<const std::uint8_t> m) { messages_.emplace_back(m.begin(), m.end()); });
    }
    // Messages beyond `count` that arrived in the same reads stay in messages_ for the next call,
    // so no reply is lost between calls.
    const std::size_t taken = std::min(count, messages_.size());
    std::vector<Bytes> result(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(taken));
    messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(taken));
    return result;
  }
  // Sends one request and returns its first reply, or empty Bytes when none came before the
  // deadline or the close.
  Bytes Exchange(const Bytes& request) {
    Send(request);
    const std::vector<Bytes> replies = Receive(1);
    return replies.empty() ? Bytes{} : replies[0];
  }
  // Reads and discards messages until the peer closes; when the server keeps the connection open
  // this waits the full deadline and returns false.
  bool ClosedByPeer() {
    Receive(SIZE_MAX);
    return closed_;
  }

 private:
  UniqueFd socket_;
  bool connected_ = false;
  bool closed_ = false;
  SysExFramer framer_{4096};
  std::vector<Bytes> messages_;
};

// Runs a real InstrumentServer on its own thread over a temporary card folder, so tests reach it
// only through its socket in the given directory.
class ServerOnAThread {
 public:
  ServerOnAThread(const std::string& directory, unsigned baud = 0) {
    // Members are built in declaration order before this body runs, so folder already exists;
    // error receives the message of a failing Open or Create, and Create failing leaves server_
    // null.
    card_ = HostCardFolder::Open({folder.Path().string()}, error);
    session_ = std::make_unique<InstrumentSession>(*card_, InstrumentSettings{}, std::vector<FaultRule>{}, clock_);
    server_ = InstrumentServer::Create(*session_, {directory, "Test Keys", baud}, clock_, nullptr, error);
    // Run blocks on this thread until Stop; its result lands in ran, which the test reads only
    // after Stop has joined the thread.
    if (server_) thread_ = std::thread([this] { ran = server_->Run(error); });
  }
  ~ServerOnAThread() { Stop(); }
  // Stop tells the server to leave Run before joining, otherwise join would wait for ever; a
  // second call finds the thread no longer joinable and only resets an empty pointer.
  void Stop() {
    if (thread_.joinable()) {
      server_->Stop();
      thread_.join();
    }
    server_.reset();
  }
  bool Started() const { return server_ != nullptr; }
  // Valid only when Started(), since it dereferences server_.
  std::string SocketPath() const { return server_->SocketPath(); }

  // The card folder the session serves: tests write files into it after start and read back what
  // the server stored.
  testing::TempFolder folder;
  std::string error;
  bool ran = false;

 private:
  SteadyClock clock_;
  std::unique_ptr<HostCardFolder> card_;
  std::unique_ptr<InstrumentSession> session_;
  std::unique_ptr<InstrumentServer> server_;
  std::thread thread_;
};

TEST(InstrumentServerIntegration, ServesOneConnectionAtATimeAndRemovesItsSocket) {
  testing::TempFolder devices;
  ServerOnAThread server(devices.Path().string());
  ASSERT_TRUE(server.Started()) << server.error;
  server.folder.WriteFile("SONGS/A.MID", testing::Pattern(1000));
  const std::string socketPath = server.SocketPath();
  // The socket is published inside the given directory as the instrument name plus .midi.
  EXPECT_EQ(socketPath, (devices.Path() / "Test Keys.midi").string());

  {
    Client program(socketPath);
    ASSERT_TRUE(program.Connected());
    EXPECT_TRUE(Is(MessageKind::ProbeReply, program.Exchange(protocol::BuildProbeRequest(0))));
    // Setting remote mode draws no reply, so it is sent without waiting; the mode query after it
    // confirms the mode.
    program.Send(protocol::BuildRemoteModeSet(0, 1));
    EXPECT_TRUE(Is(MessageKind::ModeReadyReply, program.Exchange(protocol::BuildModeQuery(0))));

    // A second connection while the first is open is closed by the server instead of being served.
    Client intruder(socketPath);
    EXPECT_TRUE(intruder.ClosedByPeer());

    // A whole receive, sent in pieces as a cable may deliver it.
    const Bytes request = protocol::BuildFileSizeRequest(0, "0:\\SONGS\\A.MID");
    program.Send(Bytes(request.begin(), request.begin() + 5));
    program.Send(Bytes(request.begin() + 5, request.end()));
    // Exchange({}) sends nothing and only waits for the size reply to the split request; the size
    // is read as a 28-bit number at offset 7.
    EXPECT_EQ(protocol::ReadNumber28(program.Exchange({}), 7), 1000u);
    program.Send(Handshake(MessageKind::HsReady));
    // 1000 bytes make five blocks of 210 (the last one 160) plus HsEnd, hence six messages.
    EXPECT_EQ(testing::ReceivedFile(program.Receive(6)), testing::Pattern(1000));
    program.Send(Handshake(MessageKind::HsComplete));
  }
  {
    // The next program finds the instrument as new: out of remote mode.
    Client program(socketPath);
    ASSERT_TRUE(program.Connected());
    // Free space is a card command, so outside remote mode it is refused with CommandNak.
    EXPECT_TRUE(Is(MessageKind::CommandNak, program.Exchange(protocol::BuildFreeSpaceRequest(0))));
  }
  // After Stop the socket file must be gone and ran must report that Run succeeded.
  server.Stop();
  EXPECT_TRUE(server.ran) << server.error;
  EXPECT_FALSE(devices.Exists("Test Keys.midi"));
}

TEST(InstrumentServerIntegration, RefusesATakenNameAndReplacesAStaleSocket) {
  testing::TempFolder devices;
  {
    ServerOnAThread first(devices.Path().string());
    ASSERT_TRUE(first.Started()) << first.error;
    // A second server on the same directory and default name must fail while the first still holds
    // its socket.
    ServerOnAThread second(devices.Path().string());
    EXPECT_FALSE(second.Started());
    EXPECT_NE(second.error.find("taken"), std::string::npos) << second.error;
  }
  // Socket files whose instrument died without removing them: one published, one still being
  // bound under its private name.
  for (const char* name : {"Test Keys.midi", "Test Keys.midi~"}) {
    ASSERT_TRUE(vantrel::testing::MakeDeviceSocket(devices.Path() / name));
  }
  // The new server has to take over both leftover files: it replaces the published one, which a
  // client can then reach, and removes the private one ending in ~.
  ServerOnAThread revived(devices.Path().string());
  EXPECT_TRUE(revived.Started()) << revived.error;
  // The Client here is a temporary, so its connection closes at the end of the statement.
  EXPECT_TRUE(Client(revived.SocketPath()).Connected());
  EXPECT_FALSE(devices.Exists("Test Keys.midi~"));
}

TEST(InstrumentServerIntegration, BaudPacingTakesTheTimeOfACable) {
  testing::TempFolder devices;
  // 31250 baud is the rate the server paces its output to in this test.
  ServerOnAThread server(devices.Path().string(), 31250);
  ASSERT_TRUE(server.Started()) << server.error;
  // 630 bytes are exactly three 210-byte blocks; the size request below selects the file for
  // sending.
  server.folder.WriteFile("A.MID", testing::Pattern(630));
  Client program(server.SocketPath());
  program.Send(protocol::BuildRemoteModeSet(0, 1));
  program.Exchange(protocol::BuildModeQuery(0));
  program.Exchange(protocol::BuildFileSizeRequest(0, "0:\\A.MID"));
  // Timing starts at HsReady, which begins the sending, so the setup exchanges are not counted.
  const Steady::time_point start = Steady::now();
  program.Send(Handshake(MessageKind::HsReady));
  const std::vector<Bytes> messages = program.Receive(4);
  // The check allows 230 ms, a little under the 760 / 3125 = 243 ms the bytes need.
  const auto elapsed = Steady::now() - start;
  EXPECT_EQ(testing::ReceivedFile(messages), testing::Pattern(630));
  // Three full blocks and HsEnd are 760 bytes: at least 240 ms at 3125 bytes a second.
  EXPECT_GE(elapsed, std::chrono::milliseconds(230));
}

// Paced reading once stopped for good when the read allowance came back between the loop's
// look at it and its poll: a file sent to the instrument stalled after a hundred-odd blocks.
TEST(InstrumentServerIntegration, PacedTransmitIsReadToTheEnd) {
  testing::TempFolder devices;
  // A fast baud keeps the test short while still going through the paced reading path.
  ServerOnAThread server(devices.Path().string(), 1'000'000);
  ASSERT_TRUE(server.Started()) << server.error;
  Client program(server.SocketPath());
  program.Send(protocol::BuildRemoteModeSet(0, 1));
  program.Exchange(protocol::BuildModeQuery(0));
  // 30000 bytes are 143 blocks: 142 full ones and a last one of 180.
  const Bytes content = testing::Pattern(30'000);
  // The transmit request is answered with HsReady before any block is sent.
  ASSERT_TRUE(Is(MessageKind::HsReady,
                 program.Exchange(protocol::BuildTransmitRequest(0, static_cast<std::uint32_t>(content.size()), "0:\\SENT.MID"))));
  // All blocks at once: the socket holds them and the instrument takes them at cable speed.
  for (const Bytes& block : testing::BlocksOf(content)) program.Send(block);
  // HsComplete comes only once every block was read and stored, so the file must match in full.
  EXPECT_TRUE(Is(MessageKind::HsComplete, program.Exchange(Handshake(MessageKind::HsEnd))));
  EXPECT_EQ(server.folder.ReadFile("SENT.MID"), content);
}

// --- The program itself ---

struct Finished {
  // Raw waitpid status, left at -1 until the process is reaped.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a built binary as a child with stdout and stderr on pipes and VANTREL_MIDI_DIR set to the
// test's folder; the destructor kills and reaps it if Wait was never called.
class Program {
 public:
  Program(const std::vector<std::string>& args, const std::string& deviceFolder,
          const std::string& binary = std::string(VANTREL_BIN_DIR) + "/vantrel-instrument") {
    // Everything the child needs is made before the fork: it only redirects and executes.
    std::vector<std::string> texts = {binary};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into texts, which stays alive until the constructor returns, after the child has
    // called execve.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // The test's folder goes first and any inherited VANTREL_MIDI_DIR is dropped, so the child
    // sees exactly one value.
    std::vector<std::string> environment = {"VANTREL_MIDI_DIR=" + deviceFolder};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!std::string_view(*variable).starts_with("VANTREL_MIDI_DIR=")) environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the executed program; dup2 makes copies without that
    // flag, so only stdout and stderr carry them across execve. If a pipe cannot be made, no child
    // is started.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    // In the child: a failed execve exits with 127, so it shows as an exit code instead of the
    // child running on in test code.
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::execve(binary.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // With the parent's write ends closed, reads see end of file once the child's copies are gone.
    out_.Reset(out[0]);
    err_.Reset(err[0]);
  }
  ~Program() {
    // Kills and reaps a child that Wait never reaped, so no process outlives the test.
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Reads stdout until it holds `text`; false at the deadline or the end of the output.
  bool WaitForOutput(const std::string& text) {
    const Steady::time_point deadline = Steady::now() + kDeadline;
    // result_.out grows across calls, so output seen earlier still counts and Wait later returns
    // all of it.
    while (result_.out.find(text) == std::string::npos) {
      if (!ReadSome(out_, result_.out, deadline)) return false;
    }
    return true;
  }
  void Signal(int signal) { ::kill(pid_, signal); }
  // Reads both outputs to their end and reaps the process.
  Finished Wait() {
    const Steady::time_point deadline = Steady::now() + kDeadline;
    // stdout is read to its end before stderr; a timeout also ends each loop, and waitpid then
    // blocks until the child exits.
    while (ReadSome(out_, result_.out, deadline)) {}
    while (ReadSome(err_, result_.err, deadline)) {}
    ::waitpid(pid_, &result_.status, 0);
    reaped_ = true;
    return result_;
  }

 private:
  // Appends at most 512 bytes; false on timeout, end of file or read error, each of which ends the
  // callers' loops.
  static bool ReadSome(UniqueFd& fd, std::string& into, Steady::time_point deadline) {
    pollfd p{fd.Get(), POLLIN, 0};
    if (::poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
    char buffer[512];
    const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  UniqueFd out_;
  UniqueFd err_;
  Finished result_;
};

// -1 when the child did not exit normally, such as when a signal killed it.
int ExitCode(const Finished& finished) {
  return WIFEXITED(finished.status) ? WEXITSTATUS(finished.status) : -1;
}

TEST(InstrumentProgramIntegration, ClearErrorsForBadStarts) {
  testing::TempFolder devices;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* mentions;
  };
  // Exit code 1 for a card path that does not exist, 2 for a bad or missing option; each message
  // must name what was wrong. The devices folder serves as an existing card folder.
  const std::vector<Case> cases = {
      {{"--card", "/nonexistent/card"}, 1, "/nonexistent/card"},
      {{"--card", devices.Path().string(), "--device", "17"}, 2, "--device 17"},
      {{"--card", devices.Path().string(), "--fault", "explode"}, 2, "explode"},
      {{}, 2, "--card"},
  };
  for (const Case& c : cases) {
    Finished finished = Program(c.args, devices.Path().string()).Wait();
    EXPECT_EQ(ExitCode(finished), c.exitCode) << finished.err;
    EXPECT_NE(finished.err.find(c.mentions), std::string::npos) << finished.err;
  }
}

TEST(InstrumentProgramIntegration, ServesLogsAndRemovesItsSocketWhenTerminated) {
  testing::TempFolder devices;
  testing::TempFolder card;
  const std::string log = (devices.Path() / "instrument.log").string();
  Program instrument({"--card", card.Path().string(), "--name", "Keys", "--log", log},
                     devices.Path().string());
  // "serving" on stdout marks the socket as published, so the file check after it does not race
  // the start.
  ASSERT_TRUE(instrument.WaitForOutput("serving"));
  ASSERT_TRUE(devices.Exists("Keys.midi"));

  // A second instance under the same name exits 1 and reports the name taken, leaving the first
  // running.
  Finished taken = Program({"--card", card.Path().string(), "--name", "Keys"}, devices.Path().string()).Wait();
  EXPECT_EQ(ExitCode(taken), 1);
  EXPECT_NE(taken.err.find("taken"), std::string::npos) << taken.err;

  {
    // The client's scope ends before SIGTERM, so its connection is already closed when the
    // instrument stops.
    Client program((devices.Path() / "Keys.midi").string());
    EXPECT_TRUE(Is(MessageKind::ProbeReply, program.Exchange(protocol::BuildProbeRequest(0))));
  }
  // On SIGTERM the instrument must exit 0 and remove its socket file.
  instrument.Signal(SIGTERM);
  EXPECT_EQ(ExitCode(instrument.Wait()), 0);
  EXPECT_FALSE(devices.Exists("Keys.midi"));

  const Bytes logged = devices.ReadFile("instrument.log");
  const std::string text(logged.begin(), logged.end());
  // The log records the probe request on an in line and its reply on an out line, bytes in
  // upper-case hex.
  EXPECT_NE(text.find(" in  F0 43 50 00 00 00 01 F7\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" out F0 43 50 00 00 00 02 01 00 F7\n"), std::string::npos) << text;
}

// On a raw MIDI device file the stand-in serves as on a virtual device; here the file is the far
// side of a pseudo-terminal in raw mode, and the test holds the near side.
TEST(InstrumentProgramIntegration, ServesOnARawMidiDeviceFile) {
  testing::TempFolder devices;
  testing::TempFolder card;
  // near is the pseudo-terminal master; far, the slave's path, is what the instrument opens as its
  // MIDI device.
  UniqueFd near(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(near.Valid());
  ASSERT_EQ(::grantpt(near.Get()), 0);
  ASSERT_EQ(::unlockpt(near.Get()), 0);
  const std::string far = ::ptsname(near.Get());
  // Opening the slave here lets the test put it in raw mode before the instrument starts.
  UniqueFd terminal(::open(far.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(terminal.Valid());
  termios raw{};
  ASSERT_EQ(::tcgetattr(terminal.Get(), &raw), 0);
  ::cfmakeraw(&raw);
  ASSERT_EQ(::tcsetattr(terminal.Get(), TCSANOW, &raw), 0);

  Program instrument({"--card", card.Path().string(), "--raw-midi", far}, devices.Path().string());
  ASSERT_TRUE(instrument.WaitForOutput("serving"));
  const Bytes request = protocol::BuildProbeRequest(0);
  ASSERT_EQ(::write(near.Get(), request.data(), request.size()), static_cast<ssize_t>(request.size()));
  Bytes reply;
  const Steady::time_point deadline = Steady::now() + kDeadline;
  // Reads until the reply ends in F7, the end byte of a SysEx message, since it may arrive over
  // several reads.
  while ((reply.empty() || reply.back() != 0xF7) && Steady::now() < deadline) {
    pollfd fd{near.Get(), POLLIN, 0};
    if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0) break;
    std::array<std::uint8_t, 64> buffer{};
    const ssize_t got = ::read(near.Get(), buffer.data(), buffer.size());
    if (got <= 0) break;
    reply.insert(reply.end(), buffer.begin(), buffer.begin() + got);
  }
  EXPECT_TRUE(Is(MessageKind::ProbeReply, reply)) << reply.size();
  instrument.Signal(SIGTERM);
  EXPECT_EQ(ExitCode(instrument.Wait()), 0);
}

TEST(DemoCardIntegration, WritesACardWithEverythingTheDemoShows) {
  testing::TempFolder root;
  const std::string folder = (root.Path() / "card").string();
  // The demo-card script takes the new card folder as its only argument.
  Finished finished = Program({folder}, root.Path().string(), VANTREL_SOURCE_DIR "/scripts/demo-card").Wait();
  ASSERT_EQ(ExitCode(finished), 0) << finished.err;

  std::string error;
  // Reopened with a capacity of 512 * 1024 bytes to see how the demo files fit a small card.
  const std::unique_ptr<HostCardFolder> small = HostCardFolder::Open({folder, 512 * 1024, false}, error);
  ASSERT_TRUE(small) << error;
  const std::vector<CardEntry> rootEntries = small->List("0:", "*").value_or(std::vector<CardEntry>{});
  std::vector<std::string> names;
  // README.TXT must carry the read-only attribute in its entry.
  for (const CardEntry& entry : rootEntries) {
    names.push_back(entry.name);
    if (entry.name == "README.TXT") {
      EXPECT_EQ(entry.attribute, kAttributeReadOnly);
    }
  }
  // Root entries come without . and .., sorted without regard to case, as Backup before BIG.MID
  // shows.
  EXPECT_EQ(names, (std::vector<std::string>{"Backup", "BIG.MID", "EMPTY", "README.TXT", "SONGS", "STYLES"}));
  EXPECT_EQ(small->FreeBytes(), 0u);  // BIG.MID alone is more than a 512K card holds
  // A folder's listing includes . and ..: EMPTY's 2 entries are those alone, and OLD holds two
  // more.
  EXPECT_EQ(small->List("0:\\SONGS\\OLD", "*")->size(), 4u);
  EXPECT_EQ(small->List("0:\\EMPTY", "*")->size(), 2u);

  // Standard MIDI Files of both formats: MThd, length 6, then the format.
  for (const auto& [path, format] : {std::pair{"card/SONGS/SCALE.MID", 0}, std::pair{"card/SONGS/Canon.mid", 1}}) {
    const Bytes file = root.ReadFile(path);
    ASSERT_GT(file.size(), 14u) << path;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'M', 'T', 'h', 'd'})) << path;
    // The format is the big-endian 16-bit value at offsets 8 and 9; both formats fit in the low
    // byte.
    EXPECT_EQ(file[9], format) << path;
  }
}

}  // namespace
}  // namespace vantrel::emulator
