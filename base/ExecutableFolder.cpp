/*
 * Cuts the executable's path, as the platform reports it, at its last separator; without one,
 * returns empty.
 */
#include "base/ExecutableFolder.h"

#include "platform/Files.h"
#include "platform/Process.h"

namespace vantrel {

std::string ExecutableFolder() {
  const std::string executable = platform::ExecutablePath();
  const auto slash = platform::LastSeparator(executable);
  return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

}  // namespace vantrel
