#pragma once
// The program's only way to MIDI: the fourteen entries of libPortlink.so, bound by name at run
// time. `PortLibrary` is what the rest of the program calls; `CPortBinding` implements it over
// the loaded library, and tests implement it with an in-process instrument.
//
// Threads: the program calls a PortLibrary from one thread at a time (the user-interface
// thread, or the worker of a transfer). The callback given to OpenInput runs on the library's
// input thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/ExecutableFolder.h"
#include "portlink/Portlink.h"

namespace vantrel {

// The port's last result once its device has gone away (unplugged, or its driver removed).
inline constexpr std::uint32_t kPortResultNoDevice = 68;

// The calls the program makes on the two ports. Results are the library's 1 / 0 as bool.
class PortLibrary {
 public:
  virtual ~PortLibrary() = default;
  // kind: PORTLINK_KIND_INPUT or PORTLINK_KIND_OUTPUT. Returns the previous device id.
  virtual std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t deviceId) = 0;
  virtual std::uint32_t GetDeviceId(std::int32_t kind) = 0;
  // The result the port's last operation left: 0 after a success, and after a send refused
  // only because every output slot was busy; the system's code otherwise (the device is
  // no longer connected, kPortResultNoDevice).
  virtual std::uint32_t GetLastResult(std::int32_t kind) = 0;
  // The modal port setup dialog; null or empty texts keep the dialog's own.
  virtual bool SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) = 0;
  // deviceId -1 keeps the port's current device.
  [[nodiscard]] virtual bool OpenInput(MidiInCallback callback, std::int32_t deviceId) = 0;
  virtual bool CloseInput() = 0;
  [[nodiscard]] virtual bool StartInput() = 0;
  virtual bool StopInput() = 0;
  [[nodiscard]] virtual bool OpenOutput(std::int32_t deviceId) = 0;
  virtual bool CloseOutput() = 0;
  // Sends one long (SysEx) message; false when the library does not take it.
  [[nodiscard]] virtual bool Dump(std::span<const std::uint8_t> bytes) = 0;
  // True when the port of `kind` uses a virtual device: another program's socket on this
  // computer rather than a cable, so there is nothing electrical to settle. False when it
  // cannot be told.
  virtual bool OnVirtualDevice(std::int32_t /*kind*/) { return false; }
};

// Where the entries are looked up: the loaded shared library, or a table in tests.
class ModuleLoader {
 public:
  virtual ~ModuleLoader() = default;
  [[nodiscard]] virtual bool Load(const std::string& path) = 0;
  virtual bool Loaded() const = 0;
  // The address of an exported function, or null when the library lacks it.
  virtual void* Find(const char* name) = 0;
  virtual void Unload() = 0;
};

// Loads with dlopen and finds with dlsym.
class DlModuleLoader final : public ModuleLoader {
 public:
  ~DlModuleLoader() override;
  bool Load(const std::string& path) override;
  bool Loaded() const override { return handle_ != nullptr; }
  void* Find(const char* name) override;
  void Unload() override;

 private:
  void* handle_ = nullptr;
};

// The com entries each port keeps; kind tells the library which port they address.
struct CPortEntries {
  std::int32_t kind = 0;
  PortlinkComSetDeviceIdFn setDeviceId = nullptr;
  PortlinkComGetDeviceIdFn getDeviceId = nullptr;
  PortlinkComGetErrorTextFn getErrorText = nullptr;
  PortlinkComGetLastResultFn getLastResult = nullptr;
};

struct CInputPortEntries : CPortEntries {
  PortlinkInOpenFn open = nullptr;
  PortlinkVoidFn close = nullptr;
  PortlinkVoidFn start = nullptr;
  PortlinkVoidFn stop = nullptr;
};

struct COutputPortEntries : CPortEntries {
  PortlinkOutOpenFn open = nullptr;
  PortlinkVoidFn close = nullptr;
  PortlinkOutSendFn write = nullptr;
  PortlinkOutSendFn dump = nullptr;
};

class CPortBinding final : public PortLibrary {
 public:
  // The port library beside the program: libPortlink.so, or Portlink.dll on Windows.
  static std::string LibraryFileName();

  explicit CPortBinding(std::unique_ptr<ModuleLoader> loader = std::make_unique<DlModuleLoader>());
  ~CPortBinding() override;
  CPortBinding(const CPortBinding&) = delete;
  CPortBinding& operator=(const CPortBinding&) = delete;

  // Loads libPortlink.so from the folder of the running executable and finds all fourteen
  // entries. False when the library or any entry is missing.
  [[nodiscard]] bool Bind();
  // The same from an explicit path.
  [[nodiscard]] bool BindPath(const std::string& libraryPath);
  // Closes the input port, then the output port, and unloads the library.
  void Release();

  std::uint32_t SetDeviceId(std::int32_t kind, std::uint32_t deviceId) override;
  std::uint32_t GetDeviceId(std::int32_t kind) override;
  std::uint32_t GetLastResult(std::int32_t kind) override;
  bool SelectDevice(const char* title, const char* inputLabel, const char* outputLabel) override;
  bool OpenInput(MidiInCallback callback, std::int32_t deviceId) override;
  bool CloseInput() override;
  bool StartInput() override;
  bool StopInput() override;
  bool OpenOutput(std::int32_t deviceId) override;
  bool CloseOutput() override;
  bool Dump(std::span<const std::uint8_t> bytes) override;
  // The library lists the virtual devices after the system's own, and a device id moves only
  // to a place in the list: the port's device is virtual exactly when the id as many places on
  // as there are virtual devices is past the end. A system device's id is put back at once.
  bool OnVirtualDevice(std::int32_t kind) override;

 private:
  const CPortEntries& Entries(std::int32_t kind) const;

  CInputPortEntries inPort_;
  COutputPortEntries outPort_;
  std::unique_ptr<ModuleLoader> module_;
  PortlinkCtrlGetSysCurInstrumentFn getSysCurInstrument_ = nullptr;
  PortlinkCtrlSelectDeviceFn selectDevice_ = nullptr;
};

}  // namespace vantrel
