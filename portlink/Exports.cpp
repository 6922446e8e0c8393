// The fourteen entry points of the port library. Each forwards to EntryPoints over the one
// library instance, which lives from the first call to the library's unload; EntryPoints keeps
// every exception on this side of the C boundary.

#include "portlink/EntryPoints.h"
#include "portlink/Portlink.h"
#include "portlink/PortlinkLibrary.h"

namespace {

using vantrel::portlink::EntryPoints;
using vantrel::portlink::PortlinkLibrary;

// Made at the first call rather than while the system loads the library: the system's MIDI
// calls that find the default devices may not run inside its loader. A first call that throws
// leaves it unmade, and the next call tries again.
PortlinkLibrary& Instance() {
  static PortlinkLibrary instance(vantrel::portlink::MakeSystemDeviceLayer());
  return instance;
}

EntryPoints& Entries() {
  static EntryPoints entries(Instance);
  return entries;
}

}  // namespace

extern "C" {

uint32_t _ENTRYcomSetDeviceID(int32_t kind, uint32_t deviceId) {
  return Entries().ComSetDeviceID(kind, deviceId);
}

uint32_t _ENTRYcomGetDeviceID(int32_t kind) { return Entries().ComGetDeviceID(kind); }

uint32_t _ENTRYcomGetErrorText(int32_t kind, PortlinkString* text) {
  return Entries().ComGetErrorText(kind, text);
}

uint32_t _ENTRYcomGetLastResult(int32_t kind) { return Entries().ComGetLastResult(kind); }

int32_t _ENTRYctrlGetSysCurInstrument(PortlinkString* name) {
  return Entries().CtrlGetSysCurInstrument(name);
}

int32_t _ENTRYctrlSelectDevice(const char* title, const char* inputLabel, const char* outputLabel) {
  return Entries().CtrlSelectDevice(title, inputLabel, outputLabel);
}

int32_t _ENTRYinOpen(MidiInCallback callback, int32_t deviceId) {
  return Entries().InOpen(callback, deviceId);
}

int32_t _ENTRYinClose(void) { return Entries().InClose(); }

int32_t _ENTRYinStart(void) { return Entries().InStart(); }

int32_t _ENTRYinStop(void) { return Entries().InStop(); }

int32_t _ENTRYoutOpen(int32_t deviceId) { return Entries().OutOpen(deviceId); }

int32_t _ENTRYoutClose(void) { return Entries().OutClose(); }

int32_t _ENTRYoutWrite(const uint8_t* bytes, uint32_t count) {
  return Entries().OutWrite(bytes, count);
}

int32_t _ENTRYoutDump(const uint8_t* bytes, uint32_t count) {
  return Entries().OutDump(bytes, count);
}

}  // extern "C"
