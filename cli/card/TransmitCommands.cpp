// The commands that transmit computer files to the card: put and restore.

#include <set>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "cli/card/CardCommands.h"
#include "cli/card/CardReports.h"
#include "cli/card/CardSession.h"
#include "platform/Files.h"
#include "shell/MessageNumbers.h"
#include "transfer/CardBackup.h"
#include "transfer/TransmitRun.h"

namespace vantrel::cli {

// Checks the names of files to put before connecting: the card takes 8.3 names only, and two
// names that differ in letter case only would land on one card file.
std::optional<int> CheckPutFiles(const CommandOptions& options, CardToolIo& io) {
  MessagePresenter& messages = io.ui.messages;
  std::ostream& err = io.err;
  std::set<std::string> names;
  // Every operand but the last is a computer file, and the last names the card folder, so only the
  // files are checked.
  for (std::size_t i = 0; i + 1 < options.operands.size(); ++i) {
    // A file whose size cannot be read is reported as one that cannot be opened, and the first
    // such file ends the check.
    if (!ComputerFileSize(options.operands[i])) {
      err << ShownName(options.operands[i]) << ": ";
      messages.ShowMessage(kMessageCannotOpen);
      return kCardExitFailed;
    }
    const std::string name(FileNameOf(options.operands[i]));
    if (!IsValidFileName(name)) {
      err << ShownName(options.operands[i]) << ": ";
      messages.ShowMessage(kMessageFileNameRule);
      return kCardExitFailed;
    }
    // Names are kept upper-cased, so "a.txt" followed by "A.TXT" fails at the second insert.
    if (!names.insert(Upper(name)).second) {
      err << "vantrel-cli: two of the files would both be " << Upper(name) << " on the card\n";
      return kCardExitFailed;
    }
  }
  return std::nullopt;
}

int PutCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  const std::string cardFolder = options.operands.back();
  NameTreeNode* folder = session.Locate(cardFolder);
  // Unless the card path locates a folder, the command ends with NotFound's status before anything
  // is sent.
  if (!session.IsFolder(folder)) return NotFound(session, cardFolder);
  std::vector<std::string> paths(options.operands.begin(), options.operands.end() - 1);
  const std::string_view first = paths.front();
  // The computer folder is the first path with its file name part cut off.
  const std::string computerFolder(first.substr(0, first.size() - FileNameOf(first).size()));
  const TransferReport report =
      TransmitRun(session.Context(), TransmitBatch{computerFolder, paths, session.Model().GetNodePath(folder),
                                                   &session.Model(), options.verify});
  for (const std::string& differing : report.differing) {
    PrintProblem({WalkProblemKind::kDiffersOnCard, differing}, io.err);
  }
  const int status = ExitOf(report);
  // Files found to differ on the card turn an otherwise successful run into a failure.
  return status == kCardExitOk && !report.differing.empty() ? kCardExitFailed : status;
}

std::optional<int> CheckRestoreFolder(const CommandOptions& options, CardToolIo& io) {
  const auto problems = CheckRestoreSource(options.operands.front());
  if (problems.empty()) return std::nullopt;
  // Problems in the restore source are summarized as a run that sent nothing, with both counts
  // zero.
  return Summarize(WalkSummary{0, 0, problems, false, TxOk}, "Sent", io.out, io.err);
}

int RestoreCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  // Without a second operand, the restore goes to the card root.
  const std::string cardFolder = options.operands.size() > 1 ? CardPath(options.operands[1]) : "0:";
  return Summarize(
      RestoreCard(session.Context(), session.Model(), options.operands.front(), cardFolder, options.verify), "Sent",
      io.out, io.err);
}

}  // namespace vantrel::cli
