/*
 * Maps the module calls onto dlopen, dlsym and dlclose.
 */
#include "platform/Module.h"

#include <dlfcn.h>

namespace vantrel::platform {

std::string SharedLibraryFileName(std::string_view stem) { return "lib" + std::string(stem) + ".so"; }

// RTLD_LOCAL keeps this library's symbols from resolving libraries loaded after it.
void* LoadModule(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* FindInModule(void* module, const char* name) { return ::dlsym(module, name); }

void UnloadModule(void* module) { ::dlclose(module); }

}  // namespace vantrel::platform
