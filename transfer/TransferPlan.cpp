/*
 * Turns the batch's names into a plan by looking each one up in order and asking about every
 * existing file, stopping at the first name held by something that is not a file, or at Cancel.
 */
#include "transfer/TransferPlan.h"

namespace vantrel {

PlanOutcome BuildTransferPlan(const std::vector<std::string>& names,
                              const std::function<DestinationEntry(std::size_t)>& lookUp,
                              MessagePresenter& messages, TransferPlan& plan) {
  plan.assign(names.size(), kPlanNew);
  // Counts the files that still move; for example, three names with two existing and both answered
  // No leave 1, so the outcome is kReady.
  std::size_t planned = names.size();
  bool askEach = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const DestinationEntry entry = lookUp(i);
    if (entry == DestinationEntry::kNone) continue;
    plan[i] = kPlanReplace;
    if (entry == DestinationEntry::kOther) {
      messages.ShowMessage(kMessageNameUsed);
      return PlanOutcome::kNameUsed;
    }
    if (!askEach) continue;
    switch (messages.ShowMessage(kMessageOverwrite, names[i])) {
      case kBoxYes:
        break;
      case kBoxYesToAll:
        askEach = false;
        break;
      case kBoxNo:
        plan[i] = kPlanSkip;
        --planned;
        break;
      default:  // Cancel, or a box closed without an answer
        return PlanOutcome::kCancelled;
    }
  }
  return planned == 0 ? PlanOutcome::kNothingToDo : PlanOutcome::kReady;
}

}  // namespace vantrel
