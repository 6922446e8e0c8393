#pragma once
// The per-file plan of a transfer batch and the questions that build it: for every file of the
// batch, in order, whether it is skipped, new at the destination, or replaces a file of the same
// name there. Shared by the receive and the transmit run. User-interface thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/MessageNumbers.h"
#include "shell/UserInterface.h"

namespace vantrel {

enum PlanValue : std::uint8_t {
  kPlanSkip = 0,     // the user answered No to replacing it
  kPlanNew = 1,      // nothing of that name at the destination
  kPlanReplace = 2,  // a file of that name is there and is replaced
};

// One value per file of the batch, indexed like the batch's file list.
using TransferPlan = std::vector<std::uint8_t>;

// What is at the destination under a file's name.
enum class DestinationEntry { kNone, kFile, kOther };

enum class [[nodiscard]] PlanOutcome {
  kReady,        // at least one file moves
  kNothingToDo,  // every existing file was answered No; nothing is shown
  kNameUsed,     // something that is not a file has a file's name; message 7 has been shown
  kCancelled,    // Cancel in the replacement question
};

// Builds `plan` for the files named `names`, looking each up with `lookUp` (index → what is at
// the destination). Asks message 30 with the name about every existing file until the user
// answers Yes to All; No skips the file, Cancel ends the planning with nothing to move.
PlanOutcome BuildTransferPlan(const std::vector<std::string>& names,
                              const std::function<DestinationEntry(std::size_t)>& lookUp,
                              MessagePresenter& messages, TransferPlan& plan);

}  // namespace vantrel
