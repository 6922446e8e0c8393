#pragma once
// Turns Ctrl-C into a call, at once, whatever the command's thread is doing: a thread of its own
// sleeps until a file descriptor becomes readable (the terminal's interrupt pipe) and then calls
// the action once. No polling: it wakes only for the interrupt or for its own end.
//
// Threads: made and destroyed on the command's thread; the action runs on the watch's thread.

#include <functional>
#include <thread>

namespace vantrel::cli {

class InterruptWatch {
 public:
  // Does nothing when `fd` is negative or the watch cannot be set up.
  InterruptWatch(int fd, std::function<void()> action);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  void Watch(int fd);

  std::function<void()> action_;
  int stop_ = -1;  // a wake descriptor that ends the watch
  std::thread thread_;
};

}  // namespace vantrel::cli
