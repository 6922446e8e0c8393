#include "portlink/PortSetup.h"

namespace vantrel::portlink {

// This build has no toolkit: there is never a running application to show the dialog on, so
// nothing is shown and the devices stay as they are.
std::optional<PortSetupChoice> RunPortSetupDialog(const PortSetupRequest& /*request*/) { return std::nullopt; }

}  // namespace vantrel::portlink
