// The commands that receive card files: get and backup.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "card/CardOperations.h"
#include "cli/card/CardCommands.h"
#include "cli/card/CardReports.h"
#include "cli/card/CardSession.h"
#include "platform/Files.h"
#include "transfer/CardBackup.h"
#include "transfer/ReceiveRun.h"

namespace vantrel::cli {

std::optional<int> CheckGetFolder(const CommandOptions& options, CardToolIo& io) {
  // The error_code overload makes a path that cannot be checked count as "not a folder" instead of
  // throwing.
  if (std::error_code ignored; !std::filesystem::is_directory(platform::PathOf(options.operands.back()), ignored)) {
    io.err << "vantrel-cli get: " << ShownName(options.operands.back()) << " is not a folder\n";
    return kCardExitFailed;
  }
  return std::nullopt;
}

int GetCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  std::ostream& err = io.err;
  const std::string destination = options.operands.back();
  std::vector<NameTreeNode*> files;
  ReceivedNames names;
  bool leftOut = false;
  // Every operand but the last names a card file; the last one is the destination folder.
  for (std::size_t i = 0; i + 1 < options.operands.size(); ++i) {
    NameTreeNode* node = session.Locate(options.operands[i]);
    // A missing name, or a folder, ends the command before anything is received.
    if (node == nullptr || session.IsFolder(node)) return NotFound(session, options.operands[i]);
    const Unreceivable unreceivable = names.Check(session.Model().Name(node));
    // Such a card name never becomes a computer file; the other files still come.
    if (unreceivable == Unreceivable::kNotAComputerName) {
      PrintProblem({WalkProblemKind::kNotAComputerName, session.Model().GetNodePath(node)}, err);
      leftOut = true;
      continue;
    }
    if (unreceivable == Unreceivable::kListedTwice) {
      err << "vantrel-cli: two of the files are named " << ShownName(session.Model().Name(node)) << '\n';
      return kCardExitFailed;
    }
    files.push_back(node);
  }
  // Reached when every named file was left out as not a computer name; those problems were already
  // printed.
  if (files.empty()) return kCardExitFailed;
  const int status = ExitOf(ReceiveRun(session.Context(), ReceiveBatch{destination, &session.Model(), files}));
  // Leaving a file out turns a successful run into a failure, but a failing run keeps its own exit
  // code.
  return leftOut && status == kCardExitOk ? kCardExitFailed : status;
}

int BackupCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  return Summarize(BackupCard(session.Context(), session.Model(), options.operands.front()), "Received", io.out,
                   io.err);
}

}  // namespace vantrel::cli
