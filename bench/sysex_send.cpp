// `vantrel-cli sysex send` of 100 000 bytes at --interval 0 into the stand-in instrument on a
// virtual device paced as a MIDI cable (--baud 31250), the whole program as a user runs it.
// The stand-in notes each message it takes off its cable in its log; the figure is the time
// from the start of the command until the last message has come off, against the cable's limit
// of 3125 bytes a second. The command itself ends sooner: the device's socket holds what the
// cable has not carried yet, which is printed too.
//   bench_sysex_send [MESSAGES]   (400 messages of 250 bytes by default)

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/StandInProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kMessageBytes = 250;
constexpr double kCableBytesPerSecond = 3125.0;

std::size_t LinesIn(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" in  F0") != std::string::npos) ++lines;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400;
  vantrel::testing::TemporaryFolder folder;
  const std::filesystem::path card = folder.Path() / "card";
  std::filesystem::create_directory(card);
  const std::filesystem::path log = folder.Path() / "stand-in.log";
  vantrel::testing::StandInProcess standIn;
  if (!vantrel::testing::StandInProcess::Available() ||
      !standIn.Start(folder.Path(), card, "Paced", {"--baud", "31250", "--log", log.string()})) {
    std::fprintf(stderr, "bench_sysex_send: the stand-in could not be started\n");
    return 1;
  }

  // Messages the stand-in does not answer: a maker number that is not its own.
  std::vector<std::uint8_t> file;
  for (std::size_t i = 0; i < count; ++i) {
    file.push_back(0xF0);
    file.push_back(0x7D);
    for (std::size_t j = 2; j + 1 < kMessageBytes; ++j) file.push_back(static_cast<std::uint8_t>((i + j) & 0x7F));
    file.push_back(0xF7);
  }
  const std::filesystem::path syx = folder.Path() / "bench.syx";
  vantrel::testing::WriteFile(syx, file);

  const std::string program = (std::filesystem::path(vantrel::ExecutableFolder()) / "vantrel-cli").string();
  std::vector<std::string> arguments{program, "sysex", "send", syx.string(), "--port", "Paced", "--interval", "0"};
  std::vector<char*> argv2;
  for (std::string& a : arguments) argv2.push_back(a.data());
  argv2.push_back(nullptr);
  const auto start = SteadyClock::now();
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv2[0], nullptr, nullptr, argv2.data(), environ) != 0) {
    std::fprintf(stderr, "bench_sysex_send: %s could not be started\n", program.c_str());
    return 1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto commandEnd = SteadyClock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench_sysex_send: the command failed\n");
    return 1;
  }
  const int allowedMs = static_cast<int>(10000 + 4000 * static_cast<double>(file.size()) / kCableBytesPerSecond);
  const bool all = vantrel::testing::WaitWatching(log, IN_MODIFY, allowedMs, [&] { return LinesIn(log) >= count; });
  const auto end = SteadyClock::now();
  const double seconds = std::chrono::duration<double>(end - start).count();
  const double rate = static_cast<double>(file.size()) / seconds;
  std::printf("sysex send of %zu bytes (%zu messages of %zu) at --interval 0 over a 31250-baud virtual device\n",
              file.size(), count, kMessageBytes);
  std::printf("  command ended after %.2f s; the stand-in had taken %zu of %zu messages after %.2f s\n",
              std::chrono::duration<double>(commandEnd - start).count(), LinesIn(log), count, seconds);
  std::printf("  %.0f bytes a second = %.3f of the cable's 3125\n", rate, rate / kCableBytesPerSecond);
  return all ? 0 : 1;
}
