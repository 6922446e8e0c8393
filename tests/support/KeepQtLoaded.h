#pragma once
// Releasing the port binding unloads libPortlink.so and, in a process without Qt of its own,
// the Qt it brought in; Qt keeps a few bytes in globals that the leak checker then reports as
// lost. The program links Qt itself, so there Qt stays loaded; tests that bind the library in
// a Qt-free process keep it loaded the same way.

#include <dlfcn.h>

namespace vantrel::testing {

inline void KeepQtLoaded() {
  static void* const keep = ::dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NODELETE);
  (void)keep;
}

}  // namespace vantrel::testing
