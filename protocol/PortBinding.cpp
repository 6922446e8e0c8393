/*
 * Binds the port library's entries by name and forwards each PortLibrary call to the matching
 * entry of the input or output port. A ModuleLoader loads the library and finds each entry by
 * name. BindPath fills the two port tables and the two control entries, and Release clears them
 * again. Before a successful bind or after Release, every entry is null, so each call returns 0 or
 * false instead of calling through.
 */
#include "protocol/PortBinding.h"

#include <limits>
#include <utility>

#include "platform/Module.h"
#include "portlink/VirtualDeviceDirectory.h"

namespace vantrel {

DlModuleLoader::~DlModuleLoader() { Unload(); }

// Unloading first means a second Load never holds two handles. After a failed load the handle is
// null, so Loaded() reports false.
bool DlModuleLoader::Load(const std::string& path) {
  Unload();
  // Every symbol resolved now: a library with an unresolvable one fails here, not in the middle
  // of a transfer.
  handle_ = platform::LoadModule(path);
  return handle_ != nullptr;
}

void* DlModuleLoader::Find(const char* name) {
  return handle_ != nullptr ? platform::FindInModule(handle_, name) : nullptr;
}

void DlModuleLoader::Unload() {
  if (handle_ != nullptr) {
    platform::UnloadModule(handle_);
    handle_ = nullptr;
  }
}

// The kinds are set here, and again in Release, because the com entries are shared by both ports
// and are passed the kind to tell them which port is meant.
CPortBinding::CPortBinding(std::unique_ptr<ModuleLoader> loader) : module_(std::move(loader)) {
  inPort_.kind = PORTLINK_KIND_INPUT;
  outPort_.kind = PORTLINK_KIND_OUTPUT;
}

CPortBinding::~CPortBinding() { Release(); }

std::string CPortBinding::LibraryFileName() { return platform::SharedLibraryFileName("Portlink"); }

bool CPortBinding::Bind() {
  std::string folder = ExecutableFolder();
  // Without the executable's folder there is no path to try, so nothing is loaded.
  if (folder.empty()) return false;
  return BindPath(folder + "/" + LibraryFileName());
}

namespace {

// Finds `name` into `entry`; false when the library lacks it.
template <typename Function>
bool FindEntry(ModuleLoader& module, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(module.Find(name));
  return entry != nullptr;
}

// Fills the four com entries of either port table. The && chain stops at the first entry the
// library lacks.
template <typename Entries>
bool FindComEntries(ModuleLoader& module, Entries& port) {
  return FindEntry(module, "_ENTRYcomSetDeviceID", port.setDeviceId) &&
         FindEntry(module, "_ENTRYcomGetDeviceID", port.getDeviceId) &&
         FindEntry(module, "_ENTRYcomGetErrorText", port.getErrorText) &&
         FindEntry(module, "_ENTRYcomGetLastResult", port.getLastResult);
}

}  // namespace

bool CPortBinding::BindPath(const std::string& libraryPath) {
  // On a false result the library stays loaded, and the entries found before the missing one keep
  // their addresses until Release.
  if (!module_->Load(libraryPath)) return false;
  ModuleLoader& module = *module_;
  // Every entry is required, even those the program never calls: a library that lacks one is
  // not the library this program was built with.
  return FindEntry(module, "_ENTRYctrlGetSysCurInstrument", getSysCurInstrument_) &&
         FindEntry(module, "_ENTRYctrlSelectDevice", selectDevice_) &&
         FindComEntries(module, inPort_) &&
         FindEntry(module, "_ENTRYinOpen", inPort_.open) &&
         FindEntry(module, "_ENTRYinClose", inPort_.close) &&
         FindEntry(module, "_ENTRYinStart", inPort_.start) &&
         FindEntry(module, "_ENTRYinStop", inPort_.stop) &&
         FindComEntries(module, outPort_) &&
         FindEntry(module, "_ENTRYoutOpen", outPort_.open) &&
         FindEntry(module, "_ENTRYoutClose", outPort_.close) &&
         FindEntry(module, "_ENTRYoutWrite", outPort_.write) &&
         FindEntry(module, "_ENTRYoutDump", outPort_.dump);
}

void CPortBinding::Release() {
  // Closing only happens while the library is loaded. Either close's result is ignored, so
  // unloading goes ahead even if a port refuses.
  if (!module_->Loaded()) return;
  if (inPort_.close != nullptr) inPort_.close();
  if (outPort_.close != nullptr) outPort_.close();
  module_->Unload();
  // The entries pointed into the unloaded library.
  CInputPortEntries in;
  in.kind = PORTLINK_KIND_INPUT;
  COutputPortEntries out;
  out.kind = PORTLINK_KIND_OUTPUT;
  inPort_ = in;
  outPort_ = out;
  getSysCurInstrument_ = nullptr;
  selectDevice_ = nullptr;
}

const CPortEntries& CPortBinding::Entries(std::int32_t kind) const {
  // Any kind other than PORTLINK_KIND_INPUT selects the output port.
  if (kind == PORTLINK_KIND_INPUT) return inPort_;
  return outPort_;
}

std::uint32_t CPortBinding::SetDeviceId(std::int32_t kind, std::uint32_t deviceId) {
  const CPortEntries& port = Entries(kind);
  return port.setDeviceId != nullptr ? port.setDeviceId(port.kind, deviceId) : 0;
}

std::uint32_t CPortBinding::GetDeviceId(std::int32_t kind) {
  const CPortEntries& port = Entries(kind);
  return port.getDeviceId != nullptr ? port.getDeviceId(port.kind) : 0;
}

std::uint32_t CPortBinding::GetLastResult(std::int32_t kind) {
  const CPortEntries& port = Entries(kind);
  return port.getLastResult != nullptr ? port.getLastResult(port.kind) : 0;
}

bool CPortBinding::SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) {
  return selectDevice_ != nullptr && selectDevice_(title, inputLabel, outputLabel) != 0;
}

bool CPortBinding::OpenInput(MidiInCallback callback, std::int32_t deviceId) {
  return inPort_.open != nullptr && inPort_.open(callback, deviceId) != 0;
}

bool CPortBinding::CloseInput() { return inPort_.close != nullptr && inPort_.close() != 0; }
bool CPortBinding::StartInput() { return inPort_.start != nullptr && inPort_.start() != 0; }
bool CPortBinding::StopInput() { return inPort_.stop != nullptr && inPort_.stop() != 0; }

bool CPortBinding::OpenOutput(std::int32_t deviceId) {
  return outPort_.open != nullptr && outPort_.open(deviceId) != 0;
}

bool CPortBinding::CloseOutput() { return outPort_.close != nullptr && outPort_.close() != 0; }

bool CPortBinding::Dump(std::span<const std::uint8_t> bytes) {
  return outPort_.dump != nullptr &&
         outPort_.dump(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0;
}

bool CPortBinding::OnVirtualDevice(std::int32_t kind) {
  const auto virtualDevices =
      static_cast<std::uint32_t>(virtualmidi::DeviceFiles(virtualmidi::DeviceDirectory()).size());
  const CPortEntries& port = Entries(kind);
  // With no virtual devices listed, or without both com entries, the port cannot be tested, so the
  // answer is false.
  if (virtualDevices == 0 || port.setDeviceId == nullptr || port.getDeviceId == nullptr) return false;
  const std::uint32_t device = GetDeviceId(kind);
  // Prevents device + virtualDevices from wrapping past the largest uint32.
  if (device > std::numeric_limits<std::uint32_t>::max() - virtualDevices) return false;
  // Example: 3 virtual devices and device 5 gives a request for 8. If the id stays 5, 8 was past
  // the end of the list, so the device is virtual. If it became 8, the device is a system one and
  // 5 is restored.
  SetDeviceId(kind, device + virtualDevices);
  if (GetDeviceId(kind) == device) return true;
  SetDeviceId(kind, device);
  return false;
}

}  // namespace vantrel
