#pragma once
// What the server's loop waits for on the served connection, decided from one clock reading:
// the poll events (read while the read allowance lasts, write while bytes wait for the
// socket) and how long to wait for the clock. Whenever a paced read or write waits for its
// allowance, the time-out is finite and reaches that moment, so the loop never sleeps past it.

#include <optional>

#include "emulator/BytePacer.h"
#include "emulator/Clock.h"

namespace vantrel::emulator {

struct PollPlan {
  short events = 0;    // for the connection's descriptor
  int timeoutMs = -1;  // -1: nothing waits on the clock
};

// `outputQueued`: bytes the session wrote wait for the socket. `nextOutput`: when the session
// next has bytes to write (its answer for `now`); it counts only once the queue is empty.
PollPlan PlanPoll(TimePoint now, const BytePacer& readPacer, const BytePacer& writePacer,
                  bool outputQueued, std::optional<TimePoint> nextOutput);

}  // namespace vantrel::emulator
