#include "portlink/PortlinkLibrary.h"
#include "portlink/windows/WinmmDeviceLayer.h"

namespace vantrel::portlink {

// The system's devices only: virtual devices are Unix sockets in a folder, which this build
// does not serve.
std::unique_ptr<MidiDeviceLayer> MakeSystemDeviceLayer() { return std::make_unique<WinmmDeviceLayer>(); }

}  // namespace vantrel::portlink
