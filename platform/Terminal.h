#pragma once
// What a terminal program needs of the system: whether a stream is a terminal, text in UTF-8
// both ways, Ctrl-C, and sleeping until one of a few descriptors has something to read.
// Descriptors are the C library's (0 is the standard input) or ones made here.

#include <span>

namespace vantrel::platform {

inline constexpr int kStandardInput = 0;
inline constexpr int kStandardError = 2;

bool IsTerminal(int descriptor);
// The terminal reads and shows UTF-8, as the program writes it.
void UseUtf8Terminal();

// Installs the Ctrl-C handler (again is harmless). The first press raises a mark that stays
// raised: Interrupted() turns true and InterruptDescriptor() becomes readable. The next press
// ends the program as usual, in case nothing is watching.
void CatchInterrupt();
bool Interrupted();
// -1 before CatchInterrupt.
int InterruptDescriptor();
// Keeps Ctrl-C off the calling thread, for a thread that only watches for it.
void KeepInterruptOffThisThread();

// A descriptor that one thread makes readable (Wake) to end another's wait; -1 when none can
// be made.
[[nodiscard]] int MakeWakeDescriptor();
void Wake(int descriptor);
void CloseWakeDescriptor(int descriptor);

// Sleeps until one of `descriptors` has something to read (or its other end was closed), and
// says which in `ready`; a wait cut short by a signal goes on. False when the wait failed.
[[nodiscard]] bool WaitForReadable(std::span<const int> descriptors, std::span<bool> ready);

}  // namespace vantrel::platform
