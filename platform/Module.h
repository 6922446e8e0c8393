#pragma once
// Shared libraries loaded at run time.

#include <string>
#include <string_view>

namespace vantrel::platform {

// The file name the system gives the shared library `stem` ("libStem.so", "Stem.dll").
std::string SharedLibraryFileName(std::string_view stem);
// Loads the library with every symbol resolved now, so one that cannot be resolved fails here;
// null when it cannot be loaded.
[[nodiscard]] void* LoadModule(const std::string& path);
[[nodiscard]] void* FindInModule(void* module, const char* name);
void UnloadModule(void* module);

}  // namespace vantrel::platform
