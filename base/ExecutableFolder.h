#pragma once
// Where the running executable lives: the program finds its library, its INI file and its
// manual beside itself.

#include <string>

namespace vantrel {

// The folder that holds the running executable, without a trailing
// slash; empty when it cannot be read.
std::string ExecutableFolder();

}  // namespace vantrel
