#pragma once
// Opening and closing the connection to the instrument around a Receive, Transmit or Control
// command: both ports, the probe for the instrument's device number, and remote mode.
// Called on the user-interface thread.

#include "protocol/CardStep.h"
#include "protocol/TransactionEngine.h"
#include "shell/MessageNumbers.h"
#include "shell/UserInterface.h"

namespace vantrel {

// The settling time of the ports after opening them and after starting input; a connection to
// virtual devices on both ports has none.
inline constexpr std::uint32_t kPortSettleTime = 1000;

// Opens both ports, finds the instrument and puts it into remote mode, showing the wait window
// meanwhile. True when connected; otherwise the reason has been shown and the ports are closed.
[[nodiscard]] bool OpenConnection(TransactionEngine& engine, UserInterface& ui);
// The same as one card step on a worker thread (protocol/CardStep.h): the calling window thread
// goes on painting, and the wait window, shown once the step has lasted its delay, has Cancel.
[[nodiscard]] bool OpenConnectionOffThread(TransactionEngine& engine, UserInterface& ui, const StepTiming& timing = {});
// Takes the instrument out of remote mode and closes both ports. Always true.
bool CloseConnection(TransactionEngine& engine);

}  // namespace vantrel
