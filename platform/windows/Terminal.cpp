#include "platform/Terminal.h"

#include "platform/windows/Wide.h"

#include <io.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace vantrel::platform {

namespace {

// Descriptors made here name an event; they lie far above the C library's own.
constexpr int kFirstEventDescriptor = 1 << 20;
constexpr std::size_t kMostEvents = 64;

std::mutex eventsMutex;
std::array<HANDLE, kMostEvents> events{};

int MakeEventDescriptor() {
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return -1;
  std::lock_guard lock(eventsMutex);
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i] == nullptr) {
      events[i] = event;
      return kFirstEventDescriptor + static_cast<int>(i);
    }
  }
  ::CloseHandle(event);
  return -1;
}

HANDLE EventOf(int descriptor) {
  if (descriptor < kFirstEventDescriptor) return nullptr;
  const auto index = static_cast<std::size_t>(descriptor - kFirstEventDescriptor);
  std::lock_guard lock(eventsMutex);
  return index < events.size() ? events[index] : nullptr;
}

std::atomic<bool> interrupted{false};
std::atomic<int> interruptDescriptor{-1};

// Runs on a thread of the system's own. The first press is the program's; the next one is
// left to the system, which ends the program.
BOOL WINAPI OnControl(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  if (interrupted.exchange(true)) return FALSE;
  if (const HANDLE event = EventOf(interruptDescriptor.load())) ::SetEvent(event);
  return TRUE;
}

}  // namespace

bool IsTerminal(int descriptor) { return ::_isatty(descriptor) != 0; }

void UseUtf8Terminal() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

void CatchInterrupt() {
  if (interruptDescriptor.load() < 0) interruptDescriptor.store(MakeEventDescriptor());
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

bool Interrupted() { return interrupted.load(); }

int InterruptDescriptor() { return interruptDescriptor.load(); }

// Ctrl-C comes on a thread of the system's own, never on this one.
void KeepInterruptOffThisThread() {}

int MakeWakeDescriptor() { return MakeEventDescriptor(); }

void Wake(int descriptor) {
  if (const HANDLE event = EventOf(descriptor)) ::SetEvent(event);
}

void CloseWakeDescriptor(int descriptor) {
  if (descriptor < kFirstEventDescriptor) return;
  const auto index = static_cast<std::size_t>(descriptor - kFirstEventDescriptor);
  std::lock_guard lock(eventsMutex);
  if (index < events.size() && events[index] != nullptr) {
    ::CloseHandle(events[index]);
    events[index] = nullptr;
  }
}

// A console input is signalled when it holds input; a pipe or a file always counts as
// readable, and the read that follows waits for the data itself.
bool WaitForReadable(std::span<const int> descriptors, std::span<bool> ready) {
  std::vector<HANDLE> handles;
  for (const int descriptor : descriptors) {
    HANDLE handle = EventOf(descriptor);
    if (handle == nullptr) handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
    if (::GetFileType(handle) == FILE_TYPE_PIPE || ::GetFileType(handle) == FILE_TYPE_DISK) {
      for (std::size_t i = 0; i < ready.size(); ++i) ready[i] = descriptors[i] == descriptor;
      return true;
    }
    handles.push_back(handle);
  }
  const DWORD woken = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  if (woken >= WAIT_OBJECT_0 + handles.size()) return false;
  for (std::size_t i = 0; i < handles.size() && i < ready.size(); ++i) {
    ready[i] = ::WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0;
  }
  return true;
}

}  // namespace vantrel::platform
