// Throughput and peak memory of the format 1 to format 0 conversion on generated 50 MB files
// with 2 and with 64 tracks. Prints, per file: MB/s of Convert alone (in memory), MB/s of the
// whole Load + Convert + Save, and the peak resident memory the converter added, as a multiple
// of the file size.
//   bench_smf_convert [MEGABYTES [TRACKS...]]

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "smf/SmfConverter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A format 1 file of about `size` bytes: a tempo track and `tracks - 1` tracks of notes on
// their own channels, with running status, small deltas and a controller now and then, so that
// the tracks interleave tightly as real arrangements do.
Bytes MakeFile(std::size_t size, int tracks) {
  std::mt19937 random(static_cast<unsigned>(tracks));
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, static_cast<std::uint8_t>(tracks), 0x01, 0xE0};
  const std::size_t perTrack = size / static_cast<std::size_t>(tracks);
  for (int t = 0; t < tracks; ++t) {
    Bytes body;
    if (t == 0) {
      body = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
      while (body.size() + 16 < perTrack) {  // tempo changes, a tempo map
        body.insert(body.end(), {0x83, 0x60, 0xFF, 0x51, 0x03, 0x07, static_cast<std::uint8_t>(random() % 256), 0x20});
      }
    } else {
      const std::uint8_t channel = static_cast<std::uint8_t>(t % 16);
      body = {0x00, static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(t % 128),
              0x00, static_cast<std::uint8_t>(0x90 | channel), 0x3C, 0x40};
      while (body.size() + 16 < perTrack) {
        const std::uint8_t key = static_cast<std::uint8_t>(36 + random() % 48);
        body.insert(body.end(), {static_cast<std::uint8_t>(random() % 24), key, 0x50,
                                 static_cast<std::uint8_t>(random() % 24), key, 0x00});
        if (random() % 16 == 0) {
          body.insert(body.end(), {0x00, static_cast<std::uint8_t>(0xB0 | channel), 0x07,
                                   static_cast<std::uint8_t>(random() % 128), 0x00,
                                   static_cast<std::uint8_t>(0x90 | channel), key, 0x00});
        }
      }
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    PutBig32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
  }
  return file;
}

// Resident memory in bytes, now (VmRSS) or at its peak since the last reset (VmHWM).
std::size_t Memory(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::strtoull(line.c_str() + std::strlen(field) + 1, nullptr, 10) * 1024;
  }
  return 0;
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Measure(std::size_t megabytes, int tracks, const std::filesystem::path& folder) {
  const auto path = folder / ("bench-" + std::to_string(tracks) + ".mid");
  std::size_t size = 0;
  {
    const Bytes file = MakeFile(megabytes << 20, tracks);
    size = file.size();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
  }
  const double mb = static_cast<double>(size) / 1e6;

  // Convert alone, best of five, on the loaded file.
  double best = 1e9;
  double grown = 0;
  {
    vantrel::CSmfConverter converter;
    if (!converter.Load(path.string())) {
      std::printf("cannot load %s\n", path.c_str());
      return;
    }
    for (int round = 0; round < 5; ++round) {
      const auto start = std::chrono::steady_clock::now();
      if (!converter.Convert()) std::printf("conversion failed: error %d\n", converter.Error());
      best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
    }
    grown = static_cast<double>(converter.Output().size()) / static_cast<double>(size);
  }

  // The whole conversion of a file, as a run does it, with the memory it takes.
  const std::size_t baseline = Memory("VmRSS:");
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  {
    vantrel::CSmfConverter converter;
    if (!converter.Load(path.string())) std::printf("load failed: error %d\n", converter.Error());
    converter.Start(vantrel::CSmfConverter::kModeConvert);
    while (!converter.WaitForWorker(std::chrono::milliseconds(50))) {
    }
    if (!converter.Save(path.string())) std::printf("save failed: error %d\n", converter.Error());
  }
  const double whole = Seconds(std::chrono::steady_clock::now() - start);
  const std::size_t peak = Memory("VmHWM:");
  std::filesystem::remove(path);

  std::printf(
      "%2d tracks, %.1f MB: Convert %.0f MB/s; Load+Convert+Save %.0f MB/s; peak memory %.2f x file size "
      "(the output is %.2f x the file)\n",
      tracks, mb, mb / best, mb / whole, static_cast<double>(peak > baseline ? peak - baseline : 0) / static_cast<double>(size),
      grown);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50;
  const auto folder = std::filesystem::temp_directory_path();
  std::vector<int> trackCounts;
  for (int i = 2; i < argc; ++i) trackCounts.push_back(std::atoi(argv[i]));
  if (trackCounts.empty()) trackCounts = {2, 64};
  for (int tracks : trackCounts) Measure(megabytes, tracks, folder);
  return 0;
}
