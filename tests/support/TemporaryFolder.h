#pragma once
// A fresh folder for one test under the system's temporary folder, removed with everything in
// it when the test ends (read-only entries a test made included).

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantrel::testing {

class TemporaryFolder {
 public:
  // A name no other folder has: creating the folder fails when one stands there.
  TemporaryFolder() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 64 && path_.empty() && !error; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "vantrel-test-%08x", static_cast<unsigned>(random()));
      if (std::filesystem::create_directory(base / name, error)) {
        path_ = base / name;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
      }
    }
  }
  ~TemporaryFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    // Folders a test made read-only must be writable again for their entries to go.
    // Stepped with an error code: a destructor must not throw, whatever the test left.
    for (std::filesystem::recursive_directory_iterator it(path_, ignored), end; it != end; it.increment(ignored)) {
      if (!it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Names of the entries in the folder, for checking that nothing was left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace vantrel::testing
