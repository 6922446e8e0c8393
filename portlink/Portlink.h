#pragma once
/* The interface of libPortlink.so, shared by the library and the programs that load it.
 * Plain C: the library exports exactly these fourteen functions, undecorated, and the program
 * binds them by name at run time. The library takes no locks: the program calls the exports
 * from one thread at a time; the input callback runs on the library's input thread. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A caller-owned text that the library assigns: at most capacity - 1 bytes of UTF-8 text are
 * written to text, always NUL-terminated, and length receives the number of bytes written. */
typedef struct PortlinkString {
  char* text;
  uint32_t capacity;
  uint32_t length;
} PortlinkString;

/* Receives one chunk of SysEx data; the bytes are valid only during the call. A call with a
 * count of 0 is the library's notice that the input device went away (unplugged, or the
 * program behind a virtual device ended): nothing more comes until the port is opened again. */
typedef void (*MidiInCallback)(const uint8_t* bytes, uint32_t count);

/* The kind argument: 1 is the input port, every other value the output port. */
#define PORTLINK_KIND_INPUT 1
#define PORTLINK_KIND_OUTPUT 0

/* On Windows the module definition file names the exports. */
#if defined(PORTLINK_BUILDING) && !defined(_WIN32)
#define PORTLINK_API __attribute__((visibility("default")))
#else
#define PORTLINK_API
#endif

PORTLINK_API uint32_t _ENTRYcomSetDeviceID(int32_t kind, uint32_t deviceId);
PORTLINK_API uint32_t _ENTRYcomGetDeviceID(int32_t kind);
PORTLINK_API uint32_t _ENTRYcomGetErrorText(int32_t kind, PortlinkString* text);
PORTLINK_API uint32_t _ENTRYcomGetLastResult(int32_t kind);
PORTLINK_API int32_t _ENTRYctrlGetSysCurInstrument(PortlinkString* name);
PORTLINK_API int32_t _ENTRYctrlSelectDevice(const char* title, const char* inputLabel,
                                             const char* outputLabel);
PORTLINK_API int32_t _ENTRYinOpen(MidiInCallback callback, int32_t deviceId);
PORTLINK_API int32_t _ENTRYinClose(void);
PORTLINK_API int32_t _ENTRYinStart(void);
PORTLINK_API int32_t _ENTRYinStop(void);
PORTLINK_API int32_t _ENTRYoutOpen(int32_t deviceId);
PORTLINK_API int32_t _ENTRYoutClose(void);
PORTLINK_API int32_t _ENTRYoutWrite(const uint8_t* bytes, uint32_t count);
PORTLINK_API int32_t _ENTRYoutDump(const uint8_t* bytes, uint32_t count);

/* Pointer types for binding the entries by name. */
typedef uint32_t (*PortlinkComSetDeviceIdFn)(int32_t, uint32_t);
typedef uint32_t (*PortlinkComGetDeviceIdFn)(int32_t);
typedef uint32_t (*PortlinkComGetErrorTextFn)(int32_t, PortlinkString*);
typedef uint32_t (*PortlinkComGetLastResultFn)(int32_t);
typedef int32_t (*PortlinkCtrlGetSysCurInstrumentFn)(PortlinkString*);
typedef int32_t (*PortlinkCtrlSelectDeviceFn)(const char*, const char*, const char*);
typedef int32_t (*PortlinkInOpenFn)(MidiInCallback, int32_t);
typedef int32_t (*PortlinkVoidFn)(void);
typedef int32_t (*PortlinkOutOpenFn)(int32_t);
typedef int32_t (*PortlinkOutSendFn)(const uint8_t*, uint32_t);

#ifdef __cplusplus
}
#endif
