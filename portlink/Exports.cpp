// The fourteen entry points of libPortlink.so. Each forwards to the one library instance,
// which lives from the library's load to its unload.

#include "portlink/Portlink.h"
#include "portlink/PortlinkLibrary.h"

namespace {

using vantrel::portlink::PortlinkLibrary;

PortlinkLibrary library(vantrel::portlink::MakeSystemDeviceLayer());

}  // namespace

extern "C" {

uint32_t _ENTRYcomSetDeviceID(int32_t kind, uint32_t deviceId) {
  return library.Port(kind).SetDeviceID(deviceId);
}

uint32_t _ENTRYcomGetDeviceID(int32_t kind) { return library.Port(kind).GetDeviceID(); }

uint32_t _ENTRYcomGetErrorText(int32_t kind, PortlinkString* text) {
  return library.GetErrorText(kind, text);
}

uint32_t _ENTRYcomGetLastResult(int32_t kind) { return library.Port(kind).GetLastResult(); }

int32_t _ENTRYctrlGetSysCurInstrument(PortlinkString* name) {
  return library.GetSysCurInstrument(name);
}

int32_t _ENTRYctrlSelectDevice(const char* title, const char* inputLabel,
                               const char* outputLabel) {
  return library.SelectDevice(title, inputLabel, outputLabel);
}

int32_t _ENTRYinOpen(MidiInCallback callback, int32_t deviceId) {
  return library.Input().Open(callback, deviceId) ? 1 : 0;
}

int32_t _ENTRYinClose(void) { return library.Input().Close() ? 1 : 0; }

int32_t _ENTRYinStart(void) { return library.Input().Start() ? 1 : 0; }

int32_t _ENTRYinStop(void) { return library.Input().Stop() ? 1 : 0; }

int32_t _ENTRYoutOpen(int32_t deviceId) { return library.Output().Open(deviceId) ? 1 : 0; }

int32_t _ENTRYoutClose(void) { return library.Output().Close() ? 1 : 0; }

int32_t _ENTRYoutWrite(const uint8_t* bytes, uint32_t count) {
  return library.Output().Write(std::span(bytes, bytes != nullptr ? count : 0)) ? 1 : 0;
}

int32_t _ENTRYoutDump(const uint8_t* bytes, uint32_t count) {
  return library.Output().Dump(std::span(bytes, bytes != nullptr ? count : 0)) ? 1 : 0;
}

}  // extern "C"
