#include "cli/card/InterruptWatch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vantrel::cli {

InterruptWatch::InterruptWatch(int fd, std::function<void()> action) : action_(std::move(action)) {
  if (fd < 0) return;
  stop_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_ < 0) return;
  try {
    thread_ = std::thread([this, fd] { Watch(fd); });
  } catch (const std::system_error&) {
    // Without the watch, Ctrl-C still reaches transfers through the progress polling.
    ::close(stop_);
    stop_ = -1;
  }
}

InterruptWatch::~InterruptWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (stop_ >= 0) ::close(stop_);
}

void InterruptWatch::Watch(int fd) {
  // Ctrl-C stays with the command's thread, whose read of an answer it must cut short.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      action_();
      return;
    }
  }
}

}  // namespace vantrel::cli
