// The cost of listing a large card folder from the stand-in instrument at full speed: the CPU
// time the program spends (its engine, the port library's input thread and the card model) and
// the stand-in's, for folders of 1 024, 8 192 and 65 536 entries (the most a folder holds).
// The figures per entry should stay nearly flat as the folder grows. On a busy machine the
// system time (waking the threads for each exchange) varies much; the user time less.
//
//   bench_card_listing [ENTRIES...]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "protocol/Connection.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInProcess.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// User and system CPU seconds.
struct Cpu {
  double user = 0;
  double system = 0;
  Cpu operator-(const Cpu& other) const { return {user - other.user, system - other.system}; }
};

Cpu CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return {static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6,
          static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6};
}

// The CPU time of another process so far, from /proc; zero when it cannot be read.
Cpu ProcessCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  // The fields after the command name, which is in parentheses and may hold spaces.
  std::size_t at = line.rfind(')');
  if (at == std::string::npos) return {};
  std::vector<std::string> fields;
  std::string field;
  for (char c : line.substr(at + 2)) {
    if (c == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
  if (fields.size() < 13) return {};
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return {std::stod(fields[11]) / ticks, std::stod(fields[12]) / ticks};
}

bool ListOnce(std::size_t entries) {
  testing::TemporaryFolder folder;
  const fs::path card = folder.Path() / "card";
  const fs::path devices = folder.Path() / "devices";
  fs::create_directory(card);
  fs::create_directory(devices);
  for (std::size_t i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%05zu.MID", i);
    std::ofstream(card / name).put('x');
  }

  testing::StandInProcess standIn;
  if (!standIn.Start(devices, card, "ListingBench")) {
    std::fprintf(stderr, "the stand-in did not start\n");
    return false;
  }
  CPortBinding binding;
  if (!binding.Bind()) return false;
  testing::SelectLastDevice(binding);
  SystemClock clock;
  TransactionEngine engine(binding, clock);
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  if (!OpenConnection(engine, ui)) {
    std::fprintf(stderr, "no connection\n");
    return false;
  }

  CCardFolderTree tree;
  CardOperations operations(tree, engine, scripted);
  const Cpu standInBefore = ProcessCpuSeconds(standIn.Pid());
  const Cpu before = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const TxResult result = operations.ListFolder(nullptr);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Cpu cpu = CpuSeconds() - before;
  const Cpu standInCpu = ProcessCpuSeconds(standIn.Pid()) - standInBefore;
  // Per entry in microseconds.
  const double perEntry = 1e6 / static_cast<double>(entries);
  std::printf("%6zu entries: %zu listed (result %d) in %.3f s\n", entries, tree.ChildCount(tree.CardRoot()),
              result, elapsed);
  std::printf("  program  CPU %.3f s = user %.3f + system %.3f; per entry %.1f us (user %.1f us)\n",
              cpu.user + cpu.system, cpu.user, cpu.system, (cpu.user + cpu.system) * perEntry,
              cpu.user * perEntry);
  std::printf("  stand-in CPU %.3f s = user %.3f + system %.3f; per entry %.1f us (user %.1f us)\n",
              standInCpu.user + standInCpu.system, standInCpu.user, standInCpu.system,
              (standInCpu.user + standInCpu.system) * perEntry, standInCpu.user * perEntry);
  CloseConnection(engine);
  binding.Release();
  return true;
}

int Run(int argc, char** argv) {
  if (!testing::StandInProcess::Available()) {
    std::fprintf(stderr, "libPortlink.so and vantrel-instrument must be built beside this program\n");
    return 1;
  }
  std::vector<std::size_t> sizes{1024, 8192, 65536};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
  }
  for (std::size_t size : sizes) {
    if (!ListOnce(size)) return 1;
  }
  return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Run(argc, argv); }
