#pragma once
// What the card commands print about card entries and about the walks of backup and restore:
// one line an entry as `ls` shows it, one line a problem, and a closing summary.

#include <ostream>
#include <string>

#include "card/CardFolderTree.h"
#include "transfer/CardBackup.h"

namespace vantrel::cli {

// "lists the same entries as ...": what a problem met on a walk means, in a line's words.
[[nodiscard]] std::string ProblemText(const WalkProblem& problem);

// "PATH: TEXT" on the error stream.
void PrintProblem(const WalkProblem& problem, std::ostream& err);

// "d-          - SONGS\": attributes, size and name of an entry.
void PrintEntry(const CCardFolderTree& model, NameTreeNode* node, std::ostream& out);

// Prints the problems and "VERB n files in m folders." and returns the exit status of the walk.
[[nodiscard]] int Summarize(const WalkSummary& summary, const char* verb, std::ostream& out, std::ostream& err);

}  // namespace vantrel::cli
