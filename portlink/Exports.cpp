// The fourteen entry points of the port Instance(). Each forwards to the one library instance,
// which lives from the first call to the library's unload.

#include "portlink/Portlink.h"
#include "portlink/PortlinkLibrary.h"

namespace {

using vantrel::portlink::PortlinkLibrary;

// Made at the first call rather than while the system loads the library: the system's MIDI
// calls that find the default devices may not run inside its loader.
PortlinkLibrary& Instance() {
  static PortlinkLibrary instance(vantrel::portlink::MakeSystemDeviceLayer());
  return instance;
}

}  // namespace

extern "C" {

uint32_t _ENTRYcomSetDeviceID(int32_t kind, uint32_t deviceId) {
  return Instance().Port(kind).SetDeviceID(deviceId);
}

uint32_t _ENTRYcomGetDeviceID(int32_t kind) { return Instance().Port(kind).GetDeviceID(); }

uint32_t _ENTRYcomGetErrorText(int32_t kind, PortlinkString* text) {
  return Instance().GetErrorText(kind, text);
}

uint32_t _ENTRYcomGetLastResult(int32_t kind) { return Instance().Port(kind).GetLastResult(); }

int32_t _ENTRYctrlGetSysCurInstrument(PortlinkString* name) {
  return Instance().GetSysCurInstrument(name);
}

int32_t _ENTRYctrlSelectDevice(const char* title, const char* inputLabel,
                               const char* outputLabel) {
  return Instance().SelectDevice(title, inputLabel, outputLabel);
}

int32_t _ENTRYinOpen(MidiInCallback callback, int32_t deviceId) {
  return Instance().Input().Open(callback, deviceId) ? 1 : 0;
}

int32_t _ENTRYinClose(void) { return Instance().Input().Close() ? 1 : 0; }

int32_t _ENTRYinStart(void) { return Instance().Input().Start() ? 1 : 0; }

int32_t _ENTRYinStop(void) { return Instance().Input().Stop() ? 1 : 0; }

int32_t _ENTRYoutOpen(int32_t deviceId) { return Instance().Output().Open(deviceId) ? 1 : 0; }

int32_t _ENTRYoutClose(void) { return Instance().Output().Close() ? 1 : 0; }

int32_t _ENTRYoutWrite(const uint8_t* bytes, uint32_t count) {
  return Instance().Output().Write(std::span(bytes, bytes != nullptr ? count : 0)) ? 1 : 0;
}

int32_t _ENTRYoutDump(const uint8_t* bytes, uint32_t count) {
  return Instance().Output().Dump(std::span(bytes, bytes != nullptr ? count : 0)) ? 1 : 0;
}

}  // extern "C"
