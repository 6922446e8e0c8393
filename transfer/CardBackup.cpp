#include "transfer/CardBackup.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

#include "card/CardOperations.h"
#include "platform/Files.h"
#include "transfer/ReceiveRun.h"
#include "transfer/TransmitRun.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper;
}

// A computer folder's files and sub-folders, each in byte order of their names. Links to files
// count as files; links to folders are not followed, so a loop of links cannot trap the walk.
struct ComputerFolder {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::vector<std::string> others;
  bool readable = true;
};

ComputerFolder ReadComputerFolder(const std::string& path) {
  ComputerFolder folder;
  std::error_code error;
  fs::directory_iterator it(platform::PathOf(path), error);
  if (error) {
    folder.readable = false;
    return folder;
  }
  for (; it != fs::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    if (it->is_symlink(ignored) ? it->is_regular_file(ignored) && !it->is_directory(ignored)
                                : it->is_regular_file(ignored)) {
      folder.files.push_back(name);
    } else if (!it->is_symlink(ignored) && it->is_directory(ignored)) {
      folder.folders.push_back(name);
    } else {
      folder.others.push_back(name);
    }
  }
  std::sort(folder.files.begin(), folder.files.end());
  std::sort(folder.folders.begin(), folder.folders.end());
  std::sort(folder.others.begin(), folder.others.end());
  return folder;
}

// Folds a run's report into the summary; false when the walk must stop (a cancel).
bool Count(const TransferReport& report, const std::string& path, WalkSummary& summary) {
  summary.files += report.filesMoved;
  if (report.failure != TxOk) summary.failure = report.failure;
  switch (report.outcome) {
    case TransferOutcome::kCompleted:
    case TransferOutcome::kNothingToDo:
      return true;
    case TransferOutcome::kCancelled:
      summary.cancelled = true;
      return false;
    default:
      summary.problems.push_back({WalkProblemKind::kBatchFailed, path});
      return true;
  }
}

bool MakeComputerFolder(const std::string& path) {
  const int error = platform::MakeFolder(path, 0777);
  if (error == 0) return true;
  std::error_code ignored;
  return error == EEXIST && fs::is_directory(platform::PathOf(path), ignored);
}

bool IsSymbolicLink(const std::string& path) {
  return platform::KindOf(path, false) == platform::EntryKind::kLink;
}

MissedBecause MissedBecauseOf(TxResult failure) {
  switch (failure) {
    case TxTimeout:
      return MissedBecause::kCardStoppedAnswering;
    case TxRefused:
      return MissedBecause::kCardRefused;
    case TxSendFailed:
      return MissedBecause::kRequestNotSent;
    default:
      return MissedBecause::kNotWritten;
  }
}

class Backup {
 public:
  Backup(TransferContext& context, CCardFolderTree& model)
      : context_(context), model_(model), operations_(model, context.engine, context.ui.busy) {}

  void Walk(NameTreeNode* folder, const std::string& destination) {
    if (Stopped()) return;
    const std::string cardPath = model_.GetNodePath(folder);
    if (!MakeComputerFolder(destination)) {
      summary_.problems.push_back({WalkProblemKind::kFolderNotMade, destination});
      return;
    }
    ++summary_.folders;
    const TxResult listed = operations_.ListFolder(folder);
    if (listed == TxTimeout || listed == TxSendFailed) {
      summary_.failure = listed;
      summary_.problems.push_back({WalkProblemKind::kListingFailed, cardPath});
    }
    if (NameTreeNode* repeated = RepeatedFolder(model_, folder)) {
      summary_.problems.push_back({WalkProblemKind::kRepeatedFolder, cardPath, model_.GetNodePath(repeated)});
      return;
    }

    std::vector<NameTreeNode*> files;
    std::vector<NameTreeNode*> folders;
    ReceivedNames names;
    for (NameTreeNode* child = model_.FirstChild(folder); child != nullptr; child = model_.NextSibling(child)) {
      const std::string_view name = model_.Name(child);
      const std::string path = model_.GetNodePath(child);
      const bool isFile = model_.GetNodeKind(child) == kCardFile;
      const Unreceivable unreceivable = names.Check(name);
      if (unreceivable == Unreceivable::kNotAComputerName) {
        summary_.problems.push_back({WalkProblemKind::kNotAComputerName, path});
      } else if (unreceivable == Unreceivable::kListedTwice) {
        // Both would land on one computer file; the second would replace the first.
        summary_.problems.push_back({WalkProblemKind::kListedTwice, path});
      } else if (path.size() > (isFile ? LongestReceivedFilePath() : LongestListedFolderPath())) {
        summary_.problems.push_back({WalkProblemKind::kPathTooLong, path});
      } else if (const std::string target = WithTrailingSlash(destination) + std::string(name);
                 isFile && LookUpComputerEntry(target) == ComputerEntry::kOther) {
        // A folder or the like where the file would go; left in the batch, it would stop the
        // whole batch before anything moved.
        summary_.problems.push_back({WalkProblemKind::kNameTaken, target});
      } else {
        (isFile ? files : folders).push_back(child);
      }
    }
    Receive(files, destination);
    if (summary_.cancelled) return;

    for (NameTreeNode* child : folders) {
      const std::string target = WithTrailingSlash(destination) + std::string(model_.Name(child));
      // Following it could lead anywhere outside the destination.
      if (IsSymbolicLink(target)) {
        summary_.problems.push_back({WalkProblemKind::kLinkInTheWay, target});
        continue;
      }
      Walk(child, target);
      if (summary_.cancelled) return;
    }
  }

  WalkSummary summary_;

 private:
  // Receives the files in runs: when one does not arrive, it is noted and a new run goes on
  // with the files after it.
  void Receive(const std::vector<NameTreeNode*>& files, const std::string& destination) {
    for (std::size_t next = 0; next < files.size();) {
      if (Stopped()) return;
      const std::vector<NameTreeNode*> batch(files.begin() + static_cast<std::ptrdiff_t>(next), files.end());
      const TransferReport report = ReceiveRun(context_, ReceiveBatch{destination, &model_, batch});
      summary_.files += report.filesMoved;
      if (report.failure != TxOk) summary_.failure = report.failure;
      switch (report.outcome) {
        case TransferOutcome::kCompleted:
        case TransferOutcome::kNothingToDo:
          return;
        case TransferOutcome::kCancelled:
          summary_.cancelled = true;
          return;
        case TransferOutcome::kRefused:
          for (NameTreeNode* node : batch) {
            summary_.problems.push_back(
                {WalkProblemKind::kFileNotReceived, model_.GetNodePath(node), {}, MissedBecause::kBatchRefused});
          }
          return;
        case TransferOutcome::kFailed:
          break;
      }
      // The run leaves the position of the file that failed.
      const std::size_t failed = std::min<std::size_t>(
          context_.engine.Progress().currentIndex.load(std::memory_order_relaxed), batch.size() - 1);
      summary_.problems.push_back({WalkProblemKind::kFileNotReceived, model_.GetNodePath(batch[failed]), {},
                                   MissedBecauseOf(report.failure)});
      next += failed + 1;
    }
  }

  // The user stopped everything (Ctrl-C, or Cancel of the program's backup): the walk ends as a
  // cancel, asking the card nothing more.
  bool Stopped() {
    if (context_.engine.Interrupted() || (context_.stopRequested && context_.stopRequested())) {
      summary_.cancelled = true;
    }
    return summary_.cancelled;
  }

  TransferContext& context_;
  CCardFolderTree& model_;
  CardOperations operations_;
};

void CheckComputerFolder(const std::string& path, std::vector<WalkProblem>& problems) {
  const ComputerFolder folder = ReadComputerFolder(path);
  if (!folder.readable) {
    problems.push_back({WalkProblemKind::kListingFailed, path});
    return;
  }
  std::set<std::string> seen;
  auto check = [&](const std::string& name, bool isFolder) {
    const std::string full = WithTrailingSlash(path) + name;
    if (!(isFolder ? IsValidFolderName(name) : IsValidFileName(name))) {
      problems.push_back({WalkProblemKind::kNameRefused, full});
    } else if (!seen.insert(Upper(name)).second) {
      problems.push_back({WalkProblemKind::kDuplicateName, full});
    }
  };
  for (const std::string& name : folder.folders) check(name, true);
  for (const std::string& name : folder.files) check(name, false);
  for (const std::string& name : folder.others) {
    problems.push_back({WalkProblemKind::kNotAFileOrFolder, WithTrailingSlash(path) + name});
  }
  for (const std::string& name : folder.folders) CheckComputerFolder(WithTrailingSlash(path) + name, problems);
}

class Restore {
 public:
  Restore(TransferContext& context, CCardFolderTree& model, bool verify)
      : context_(context), model_(model), operations_(model, context.engine, context.ui.busy), verify_(verify) {}

  void Walk(const std::string& source, NameTreeNode* folder) {
    if (Stopped()) return;
    ++summary_.folders;
    const std::string cardPath = model_.GetNodePath(folder);
    if (!Listed(folder, cardPath)) return;
    const ComputerFolder computer = ReadComputerFolder(source);
    if (!computer.files.empty()) {
      std::vector<std::string> paths;
      for (const std::string& name : computer.files) paths.push_back(WithTrailingSlash(source) + name);
      const TransferReport report =
          TransmitRun(context_, TransmitBatch{source, paths, cardPath, &model_, verify_});
      for (const std::string& differing : report.differing) {
        summary_.problems.push_back({WalkProblemKind::kDiffersOnCard, differing});
      }
      if (!Count(report, cardPath, summary_)) return;
      // The card now holds what was sent; list again so the model knows the new files.
      model_.SetValue(folder, (model_.Value(folder) & 0xFFFF0000u) |
                                  (folder == model_.CardRoot() ? kCardRootUnlisted : kFolderUnlisted));
      // Without it the folders below would be looked for in what the card held before, and each
      // one the card does not answer for made anew.
      if (!Listed(folder, cardPath)) return;
    }
    for (const std::string& name : computer.folders) {
      NameTreeNode* child = operations_.FindNodeByPath(cardPath + "\\" + name);
      if (child != nullptr && model_.GetNodeKind(child) == kCardFile) {
        summary_.problems.push_back({WalkProblemKind::kNameTaken, cardPath + "\\" + name});
        continue;
      }
      if (Stopped()) return;
      if (child == nullptr) child = operations_.CreateFolder(folder, name);
      if (child == nullptr) {
        summary_.problems.push_back({WalkProblemKind::kFolderNotMade, cardPath + "\\" + name});
        continue;
      }
      Walk(WithTrailingSlash(source) + name, child);
      if (summary_.cancelled) return;
    }
  }

  WalkSummary summary_;

 private:
  // Lists the folder; false, noted as the walk's failure, when the card stopped answering.
  bool Listed(NameTreeNode* folder, const std::string& cardPath) {
    const TxResult listed = operations_.ListFolder(folder);
    if (listed != TxTimeout && listed != TxSendFailed) return true;
    // Without a full listing the questions about existing files cannot be asked.
    summary_.failure = listed;
    summary_.problems.push_back({WalkProblemKind::kListingFailed, cardPath});
    return false;
  }

  // The user stopped everything (Ctrl-C, or Cancel of the program's backup): the walk ends as a
  // cancel, asking the card nothing more.
  bool Stopped() {
    if (context_.engine.Interrupted() || (context_.stopRequested && context_.stopRequested())) {
      summary_.cancelled = true;
    }
    return summary_.cancelled;
  }

  TransferContext& context_;
  CCardFolderTree& model_;
  CardOperations operations_;
  const bool verify_;
};

}  // namespace

WalkSummary BackupCard(TransferContext& context, CCardFolderTree& model, const std::string& destination) {
  Backup backup(context, model);
  model.RemoveChildren(nullptr);
  model.SetValue(model.CardRoot(), kCardRootUnlisted);
  backup.Walk(model.CardRoot(), destination);
  return backup.summary_;
}

std::vector<WalkProblem> CheckRestoreSource(const std::string& source) {
  std::vector<WalkProblem> problems;
  CheckComputerFolder(source, problems);
  return problems;
}

WalkSummary RestoreCard(TransferContext& context, CCardFolderTree& model, const std::string& source,
                        const std::string& cardFolder, bool verify) {
  Restore restore(context, model, verify);
  restore.summary_.problems = CheckRestoreSource(source);
  if (!restore.summary_.problems.empty()) return restore.summary_;
  CardOperations operations(model, context.engine, context.ui.busy);
  NameTreeNode* folder = operations.OpenPath(cardFolder);
  if (folder == nullptr || model.GetNodeKind(folder) == kCardFile) {
    restore.summary_.problems.push_back({WalkProblemKind::kListingFailed, cardFolder});
    return restore.summary_;
  }
  // OpenPath has listed it already; the walk lists each folder itself.
  model.SetValue(folder, (model.Value(folder) & 0xFFFF0000u) |
                             (folder == model.CardRoot() ? kCardRootUnlisted : kFolderUnlisted));
  restore.Walk(source, folder);
  return restore.summary_;
}

}  // namespace vantrel
