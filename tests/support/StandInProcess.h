#pragma once
// The stand-in instrument as a child process serving a card folder over a virtual MIDI device
// in a fresh device folder, for integration tests. Waiting for its socket watches the folder
// (inotify) with a deadline; nothing sleeps for a fixed time.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/PortBinding.h"
#include "tests/support/TemporaryFolder.h"

extern char** environ;

namespace vantrel::testing {

// Watches `watched` for `events` (inotify) until `done()` holds; false once `timeoutMs` have passed.
template <typename Done>
bool WaitWatching(const std::filesystem::path& watched, std::uint32_t events, int timeoutMs, Done done) {
  int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  ::inotify_add_watch(watch, watched.c_str(), events);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool found = false;
  for (;;) {
    // Look after the watch is in place, so a change in between is not missed.
    if (done()) {
      found = true;
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd descriptor{watch, POLLIN, 0};
    if (::poll(&descriptor, 1, static_cast<int>(left.count())) > 0) {
      char buffer[4096];
      while (::read(watch, buffer, sizeof buffer) > 0) {
      }
    }
  }
  ::close(watch);
  return found;
}

// Waits until `file` exists, watching its folder; false once `timeoutMs` have passed.
inline bool WaitForFile(const std::filesystem::path& file, int timeoutMs) {
  return WaitWatching(file.parent_path(), IN_CREATE | IN_MOVED_TO, timeoutMs,
                      [&] { return std::filesystem::exists(file); });
}

// Waits until the text of `file` contains `text`; false on the deadline.
inline bool WaitForText(const std::filesystem::path& file, std::string_view text, int timeoutMs) {
  if (!WaitForFile(file, timeoutMs)) return false;
  return WaitWatching(file, IN_MODIFY, timeoutMs, [&] {
    std::ifstream in(file);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
  });
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The virtual devices come after the system's own in both device lists, and a test's device
// folder holds only its stand-in: that device is the last of each list. A device id sticks only
// when it is below the number of devices.
inline void SelectLastDevice(PortLibrary& port) {
  for (std::int32_t kind : {PORTLINK_KIND_INPUT, PORTLINK_KIND_OUTPUT}) {
    std::uint32_t last = 0;
    for (std::uint32_t id = 0; id < 256; ++id) {
      port.SetDeviceId(kind, id);
      if (port.GetDeviceId(kind) != id) break;
      last = id;
    }
    port.SetDeviceId(kind, last);
  }
}

class StandInProcess {
 public:
  // Every binary of the build lands in one folder, beside libPortlink.so.
  static std::filesystem::path Program() {
    return std::filesystem::path(ExecutableFolder()) / "vantrel-instrument";
  }
  static bool Available() {
    return std::filesystem::exists(Program()) &&
           std::filesystem::exists(std::filesystem::path(ExecutableFolder()) / CPortBinding::LibraryFileName());
  }

  // Starts `vantrel-instrument --card card --name name ...extra` with VANTREL_MIDI_DIR set to
  // `deviceFolder`, and waits for its socket.
  bool Start(const std::filesystem::path& deviceFolder, const std::filesystem::path& card,
             const std::string& name, const std::vector<std::string>& extra = {}) {
    return Spawn(deviceFolder, card, name, extra) && WaitForFile(deviceFolder / (name + ".midi"), 10000);
  }

  // Starts it as Start does without waiting; its standard output goes to `output` when given.
  bool Spawn(const std::filesystem::path& deviceFolder, const std::filesystem::path& card,
             const std::string& name, const std::vector<std::string>& extra = {},
             const std::filesystem::path& output = {}) {
    ::setenv("VANTREL_MIDI_DIR", deviceFolder.c_str(), 1);
    std::vector<std::string> arguments{Program().string(), "--card", card.string(), "--name", name};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ~StandInProcess() { Stop(); }

  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

}  // namespace vantrel::testing
