/*
 * Turns single card entries and the walks of backup and restore into printed lines. ProblemText
 * maps each kind of WalkProblem to a sentence; for a file that did not arrive, it uses the reason
 * too. PrintProblem prints that sentence after the entry's shown path on the error stream.
 * PrintEntry writes the one-line form that ls uses. Summarize prints every problem first, then a
 * closing count on the output stream, and derives the exit status from the summary's failure,
 * cancellation and problem count.
 */
#include "cli/card/CardReports.h"

#include <algorithm>

#include "card/CardOperations.h"
#include "cli/card/CardTool.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

// Most kinds map to fixed text, but two are built at run time. kPathTooLong quotes the current
// folder and file path limits. kRepeatedFolder names the folder above, taken from problem.other.
// For kFileNotReceived, the inner switch picks the text by problem.because; a value it does not
// name breaks out to the empty string at the end.
std::string ProblemText(const WalkProblem& problem) {
  switch (problem.kind) {
    case WalkProblemKind::kListingFailed:
      return "could not be listed completely; entries may be missing";
    case WalkProblemKind::kFolderNotMade:
      return "the folder could not be made";
    case WalkProblemKind::kNameRefused:
      return "the name cannot be used there (on the card: up to 8 letters, a dot and up to 3 for files; "
             "up to 8 for folders; letters, digits and $&#%'()-@_^{}~! only)";
    case WalkProblemKind::kNameTaken:
      return MessageText(kMessageNameUsed);
    case WalkProblemKind::kDuplicateName:
      return "another name of the folder differs from it only in letter case";
    case WalkProblemKind::kNotAFileOrFolder:
      return "neither a file nor a folder; left out";
    case WalkProblemKind::kBatchFailed:
      return "not every file of this folder moved (see above)";
    case WalkProblemKind::kNotAComputerName:
      return "the name holds a character no computer file name may have (a control character, /, \\ or :); "
             "left out";
    case WalkProblemKind::kListedTwice:
      return "the folder lists this name a second time (letter case ignored); this entry was left out";
    case WalkProblemKind::kPathTooLong:
      // The limits come from the same functions the walks use to decide what is too long, so the
      // numbers in the text match what was refused.
      return "not gone into: the card path is too long for a request to the card (at most " +
             std::to_string(LongestListedFolderPath()) + " bytes for a folder, " +
             std::to_string(LongestReceivedFilePath()) + " for a file)";
    case WalkProblemKind::kRepeatedFolder:
      return "lists the same entries as " + ShownName(problem.other) +
             ", a folder above it: the card seems to list a folder inside itself; not gone into";
    case WalkProblemKind::kLinkInTheWay:
      return "a symbolic link stands where the folder would go; it is not followed";
    case WalkProblemKind::kFileNotReceived:
      switch (problem.because) {
        case MissedBecause::kCardStoppedAnswering:
          return "did not arrive: the card stopped answering";
        case MissedBecause::kCardRefused:
          return "did not arrive: the card refused to send it";
        case MissedBecause::kRequestNotSent:
          return "did not arrive: a request could not be sent to the instrument";
        case MissedBecause::kNotWritten:
          return "did not arrive: the computer file could not be written (see above)";
        case MissedBecause::kBatchRefused:
          return "did not arrive: the files of this folder were refused before any moved (see above)";
      }
      break;
    case WalkProblemKind::kDiffersOnCard:
      return "the file on the card differs from the one sent: reading it back gave other bytes, or "
             "the card would not send it back";
  }
  // Reached through the break above, or by a kind the switch does not name: the line then has no
  // text after the path.
  return {};
}

void PrintProblem(const WalkProblem& problem, std::ostream& err) {
  // The path goes through ShownName like every other name printed here; the line reads "PATH:
  // TEXT".
  err << ShownName(problem.path) << ": " << ProblemText(problem) << '\n';
}

// Any node kind other than kCardFile counts as a folder. A folder shows d and a dash for size; a
// file shows its byte size right-aligned in ten columns. Example: a read-only file of 1234 bytes
// gives "-r", a space, six padding spaces, "1234", a space and the name. The min keeps the padding
// from going negative, so a size of ten or more digits is printed with no padding. Folder names
// end in a backslash.
void PrintEntry(const CCardFolderTree& model, NameTreeNode* node, std::ostream& out) {
  const bool folder = model.GetNodeKind(node) != kCardFile;
  const std::string size = folder ? "-" : std::to_string(model.GetEntrySize(node));
  out << (folder ? 'd' : '-') << (model.IsReadOnly(node) ? 'r' : '-') << ' ' << std::string(10 - std::min<std::size_t>(10, size.size()), ' ')
      << size << ' ' << ShownName(model.Name(node)) << (folder ? "\\" : "") << '\n';
}

// Problems reach err before the count line reaches out. A TxTimeout failure is checked first, so
// it gives kCardExitNoAnswer even when there are problems or a cancel. Otherwise a cancel or any
// problem gives kCardExitFailed. Example: 3 files in 1 folder with nothing wrong prints "VERB 3
// files in 1 folder." and returns kCardExitOk.
int Summarize(const WalkSummary& summary, const char* verb, std::ostream& out, std::ostream& err) {
  for (const WalkProblem& problem : summary.problems) PrintProblem(problem, err);
  out << verb << ' ' << summary.files << (summary.files == 1 ? " file" : " files") << " in " << summary.folders
      << (summary.folders == 1 ? " folder" : " folders");
  if (!summary.problems.empty()) out << "; " << summary.problems.size() << " problem(s)";
  if (summary.cancelled) out << "; cancelled";
  out << ".\n";
  if (summary.failure == TxTimeout) return kCardExitNoAnswer;
  return summary.cancelled || !summary.problems.empty() ? kCardExitFailed : kCardExitOk;
}
}  // namespace vantrel::cli
