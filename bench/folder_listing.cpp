// The time the window thread spends listing and sorting a large computer folder: a temporary
// folder of N files (nine in ten ".mid" files, half of them format 1, the rest ".txt") and 100
// sub-folders is listed with the SMF filter and with all files, then sorted by each column of
// the Details view, ascending and descending. The files were just written, so they are in the
// system's cache: a folder on a cold or slow disk takes longer to open file by file.
//
//   bench_folder_listing [FILES...]    (default: 10000 100000)

#include <fcntl.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/ComputerFolder.h"
#include "browse/FolderColumns.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// User plus system CPU seconds of the whole process, helper threads included.
double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool MakeFolder(const fs::path& folder, std::size_t files) {
  unsigned char header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  for (std::size_t i = 0; i < 100; ++i) fs::create_directory(folder / ("Folder " + std::to_string(i)));
  for (std::size_t i = 0; i < files; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, i % 10 == 9 ? "Notes %06zu.txt" : "Song %06zu.mid", (i * 7919) % files);
    const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    header[9] = static_cast<unsigned char>(i % 2);
    const std::size_t size = 14 + (i % 5000);
    std::vector<unsigned char> bytes(size, 0);
    std::copy(std::begin(header), std::end(header), bytes.begin());
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoull(argv[i], nullptr, 10));
  if (counts.empty()) counts = {10000, 100000};

  for (std::size_t files : counts) {
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "no temporary folder\n");
      return 1;
    }
    const fs::path folder = pattern;
    if (!MakeFolder(folder, files)) {
      std::fprintf(stderr, "could not write the files\n");
      fs::remove_all(folder);
      return 1;
    }
    std::printf("%zu files and 100 folders\n", files);
    for (bool allFiles : {false, true}) {
      const double cpuBefore = CpuSeconds();
      auto start = std::chrono::steady_clock::now();
      const std::vector<CFolderItem> items = ListComputerFolder(FolderLevel::Folder, folder.string(), allFiles);
      const double listing = Seconds(start);
      const double cpu = CpuSeconds() - cpuBefore;
      std::size_t format1 = 0;
      for (const CFolderItem& item : items) format1 += static_cast<std::size_t>(item.isSmfFormat1);
      std::printf("  list %-9s %7zu entries (%zu format 1) in %.3f s (CPU %.3f s), %.2f us per entry\n",
                  allFiles ? "all files" : "SMF", items.size(), format1, listing, cpu,
                  items.empty() ? 0.0 : listing * 1e6 / static_cast<double>(items.size()));
      SortState state = 0;
      for (int column = 0; column < kFolderColumnCount; ++column) {
        for (int click = 0; click < 2; ++click) {
          start = std::chrono::steady_clock::now();
          const std::vector<int> order = SortFolderItems(FolderLevel::Folder, items, column, state);
          const double sorting = Seconds(start);
          std::printf("    sort column %d %-10s %.3f s (%zu)\n", column,
                      (state & kSortDescending) != 0 ? "descending" : "ascending", sorting, order.size());
        }
      }
    }
    fs::remove_all(folder);
  }
  return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) { return vantrel::Run(argc, argv); }
