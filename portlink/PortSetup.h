#pragma once
// What the MIDI port setup dialog shows and what it hands back, without any window type, so
// the library's logic stays apart from the dialog.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::portlink {

struct PortSetupRequest {
  // Empty texts keep the dialog's own.
  std::string title;
  std::string inputLabel;
  std::string outputLabel;
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  std::uint32_t inputPosition = 0;
  std::uint32_t outputPosition = 0;
  bool japanese = false;
};

struct PortSetupChoice {
  std::uint32_t inputPosition = 0;
  std::uint32_t outputPosition = 0;
};

// Runs the modal dialog on the program's running application. Returns the positions chosen
// with OK; nothing when the user cancelled, or when there is no running application on this
// thread, in which case nothing is shown.
std::optional<PortSetupChoice> RunPortSetupDialog(const PortSetupRequest& request);

}  // namespace vantrel::portlink
