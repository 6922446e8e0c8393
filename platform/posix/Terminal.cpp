#include "platform/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <vector>

namespace vantrel::platform {

namespace {

// Written by the signal handler, read by the thread that polls the progress; lock-free, and
// relaxed since it only carries itself.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A pipe that becomes readable at the first Ctrl-C and stays so, for whoever sleeps until then
// (a thread that waits for the instrument cannot poll the flag). Made once, before the handler.
int interruptPipe[2] = {-1, -1};

extern "C" void OnInterrupt(int) {
  const int savedErrno = errno;
  interrupted.store(true, std::memory_order_relaxed);
  if (interruptPipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(interruptPipe[1], &byte, 1);
  }
  // The next Ctrl-C ends the program as usual, in case nothing is polling.
  std::signal(SIGINT, SIG_DFL);
  errno = savedErrno;
}

}  // namespace

bool IsTerminal(int descriptor) { return ::isatty(descriptor) == 1; }

void UseUtf8Terminal() {}

void CatchInterrupt() {
  if (interruptPipe[0] < 0 && ::pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    interruptPipe[0] = interruptPipe[1] = -1;
  }
  // Without SA_RESTART: a read of the terminal that waits for an answer then fails and counts
  // as Cancel. Restarted, it would swallow the Ctrl-C, and the next one would end the program
  // with the instrument still in remote mode.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() { return interrupted.load(std::memory_order_relaxed); }

int InterruptDescriptor() { return interruptPipe[0]; }

void KeepInterruptOffThisThread() {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
}

int MakeWakeDescriptor() { return ::eventfd(0, EFD_CLOEXEC); }

void Wake(int descriptor) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
}

void CloseWakeDescriptor(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

bool WaitForReadable(std::span<const int> descriptors, std::span<bool> ready) {
  std::vector<pollfd> fds;
  for (const int descriptor : descriptors) fds.push_back({descriptor, POLLIN, 0});
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) >= 0) break;
    if (errno != EINTR) return false;
  }
  for (std::size_t i = 0; i < fds.size() && i < ready.size(); ++i) ready[i] = fds[i].revents != 0;
  return true;
}

}  // namespace vantrel::platform
