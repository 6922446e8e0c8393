#include "cli/card/InterruptWatch.h"

#include <system_error>

#include "platform/Terminal.h"

namespace vantrel::cli {

InterruptWatch::InterruptWatch(int fd, std::function<void()> action) : action_(std::move(action)) {
  if (fd < 0) return;
  stop_ = platform::MakeWakeDescriptor();
  if (stop_ < 0) return;
  try {
    thread_ = std::thread([this, fd] { Watch(fd); });
  } catch (const std::system_error&) {
    // Without the watch, Ctrl-C still reaches transfers through the progress polling.
    platform::CloseWakeDescriptor(stop_);
    stop_ = -1;
  }
}

InterruptWatch::~InterruptWatch() {
  if (thread_.joinable()) {
    platform::Wake(stop_);
    thread_.join();
  }
  if (stop_ >= 0) platform::CloseWakeDescriptor(stop_);
}

void InterruptWatch::Watch(int fd) {
  // Ctrl-C stays with the command's thread, whose read of an answer it must cut short.
  platform::KeepInterruptOffThisThread();
  const int descriptors[2] = {fd, stop_};
  bool ready[2] = {false, false};
  for (;;) {
    if (!platform::WaitForReadable(descriptors, ready)) return;
    if (ready[1]) return;
    if (ready[0]) {
      action_();
      return;
    }
  }
}

}  // namespace vantrel::cli
