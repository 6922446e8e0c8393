#include "transfer/CardBackup.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "card/CardOperations.h"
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

std::vector<NameTreeNode*> Children(const CCardFolderTree& model, NameTreeNode* folder, bool files) {
  std::vector<NameTreeNode*> children;
  for (NameTreeNode* child = model.FirstChild(folder); child != nullptr; child = model.NextSibling(child)) {
    if ((model.GetNodeKind(child) == kCardFile) == files) children.push_back(child);
  }
  return children;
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
  fs::directory_iterator it(path, error);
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
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  std::error_code ignored;
  return errno == EEXIST && fs::is_directory(path, ignored);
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
    if (auto files = Children(model_, folder, true); !files.empty()) {
      const TransferReport report = ReceiveRun(context_, ReceiveBatch{destination, &model_, files});
      if (!Count(report, cardPath, summary_)) return;
    }
    for (NameTreeNode* child : Children(model_, folder, false)) {
      const std::string name(model_.Name(child));
      if (!IsSafeComputerFileName(name)) {
        summary_.problems.push_back({WalkProblemKind::kNameRefused, model_.GetNodePath(child)});
        continue;
      }
      Walk(child, WithTrailingSlash(destination) + name);
      if (summary_.cancelled) return;
    }
  }

  WalkSummary summary_;

 private:
  // The user stopped everything (Ctrl-C): the walk ends as a cancel, asking the card nothing more.
  bool Stopped() {
    if (context_.engine.Interrupted()) summary_.cancelled = true;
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
  Restore(TransferContext& context, CCardFolderTree& model)
      : context_(context), model_(model), operations_(model, context.engine, context.ui.busy) {}

  void Walk(const std::string& source, NameTreeNode* folder) {
    if (Stopped()) return;
    ++summary_.folders;
    const std::string cardPath = model_.GetNodePath(folder);
    const TxResult listed = operations_.ListFolder(folder);
    if (listed == TxTimeout || listed == TxSendFailed) {
      // Without a full listing the questions about existing files cannot be asked.
      summary_.failure = listed;
      summary_.problems.push_back({WalkProblemKind::kListingFailed, cardPath});
      return;
    }
    const ComputerFolder computer = ReadComputerFolder(source);
    if (!computer.files.empty()) {
      std::vector<std::string> paths;
      for (const std::string& name : computer.files) paths.push_back(WithTrailingSlash(source) + name);
      const TransferReport report = TransmitRun(context_, TransmitBatch{source, paths, cardPath, &model_});
      if (!Count(report, cardPath, summary_)) return;
      // The card now holds what was sent; list again so the model knows the new files.
      model_.SetValue(folder, (model_.Value(folder) & 0xFFFF0000u) |
                                  (folder == model_.CardRoot() ? kCardRootUnlisted : kFolderUnlisted));
      operations_.ListFolder(folder);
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
  // The user stopped everything (Ctrl-C): the walk ends as a cancel, asking the card nothing more.
  bool Stopped() {
    if (context_.engine.Interrupted()) summary_.cancelled = true;
    return summary_.cancelled;
  }

  TransferContext& context_;
  CCardFolderTree& model_;
  CardOperations operations_;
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
                        const std::string& cardFolder) {
  Restore restore(context, model);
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
