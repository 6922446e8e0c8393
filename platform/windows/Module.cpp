/*
 * Wraps LoadLibraryExW, GetProcAddress and FreeLibrary, widening UTF-8 paths so names outside the
 * code page load.
 */
#include "platform/Module.h"

#include <windows.h>

#include "platform/windows/Wide.h"

namespace vantrel::platform {

// No prefix on Windows: "Stem" gives "Stem.dll".
std::string SharedLibraryFileName(std::string_view stem) { return std::string(stem) + ".dll"; }

// Windows binds every import of a library when it loads it.
void* LoadModule(const std::string& path) {
  // LOAD_WITH_ALTERED_SEARCH_PATH looks for the library's own dependencies first in its folder,
  // when the given path names one.
  return reinterpret_cast<void*>(::LoadLibraryExW(windows::Wide(path).c_str(), nullptr,
                                                  LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* FindInModule(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(void* module) { ::FreeLibrary(static_cast<HMODULE>(module)); }

}  // namespace vantrel::platform
