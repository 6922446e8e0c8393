// The commands that change card entries: mkdir, mv and rm.

#include <algorithm>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "cli/card/CardCommands.h"
#include "cli/card/CardSession.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

// Reads only the first operand, split into parent path and new folder name. The name rule is
// checked before the card is searched.
int MkdirCommand(Session& session, const CommandOptions& options, CardToolIo& /*io*/) {
  const auto [parentPath, name] = SplitCardPath(options.operands.front());
  if (!IsValidFolderName(name)) {
    session.Messages().ShowMessage(kMessageFolderNameRule);
    return kCardExitFailed;
  }
  NameTreeNode* parent = session.Locate(parentPath);
  if (!session.IsFolder(parent)) return NotFound(session, parentPath);
  // The new folder's full path is built with a backslash separator and looked up. Any existing
  // entry there, folder or file, refuses the name.
  if (session.Operations().FindNodeByPath(session.Model().GetNodePath(parent) + "\\" + name) != nullptr) {
    session.Messages().ShowMessage(kMessageNameUsed);
    return kCardExitFailed;
  }
  // The interruption is checked after every check and just before the only write, so an
  // interrupted mkdir leaves the card unchanged.
  if (session.Interrupted()) return kCardExitFailed;
  // A null folder is reported as a full card unless the device went away.
  if (session.Operations().CreateFolder(parent, name) == nullptr) {
    // Not for want of room when the interface went away; that is said on the way out.
    if (!session.Engine().DeviceGone()) session.Messages().ShowMessage(kMessageCardFull, name);
    return kCardExitFailed;
  }
  return kCardExitOk;
}

// Renames within the same parent: operands[0] is the entry's path, operands[1] its new bare name.
// The card root counts as not found, since it has no parent to rename in.
int MvCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  const std::string& newName = options.operands[1];
  NameTreeNode* node = session.Locate(options.operands[0]);
  if (node == nullptr || node == session.Model().CardRoot()) return NotFound(session, options.operands[0]);
  const bool folder = session.IsFolder(node);
  if (!(folder ? IsValidFolderName(newName) : IsValidFileName(newName))) {
    session.Messages().ShowMessage(folder ? kMessageFolderNameRule : kMessageFileNameRule);
    return kCardExitFailed;
  }
  const std::string parentPath = session.Model().GetNodePath(session.Model().Parent(node));
  NameTreeNode* existing = session.Operations().FindNodeByPath(parentPath + "\\" + newName);
  // The lookup finding the entry itself is not a clash, so a rename to the entry's own path passes
  // on to the check below.
  if (existing != nullptr && existing != node) {
    session.Messages().ShowMessage(kMessageNameUsed);
    return kCardExitFailed;
  }
  // An unchanged name succeeds without a request to the card.
  if (session.Model().Name(node) == newName) return kCardExitOk;
  if (session.Interrupted()) return kCardExitFailed;
  if (!session.Operations().RenameEntry(node, newName)) {
    io.err << "vantrel-cli: the card did not rename " << ShownName(options.operands[0]) << '\n';
    return kCardExitFailed;
  }
  return kCardExitOk;
}

int RmCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  std::ostream& err = io.err;
  // Everything is checked before anything is deleted, as for a selection in the Control window.
  std::vector<NameTreeNode*> nodes;
  for (const std::string& path : options.operands) {
    NameTreeNode* node = session.Locate(path);
    if (node == nullptr) {
      // A missing entry is named by its last path part, and the exit status comes from the
      // session's recorded failure rather than a fixed code.
      session.Messages().ShowMessage(kMessageDeleteMissing, SplitCardPath(path).second);
      return ExitOf(session.Failure());
    }
    if (node == session.Model().CardRoot()) {
      err << "vantrel-cli: the card itself cannot be deleted\n";
      return kCardExitFailed;
    }
    if (session.Model().IsReadOnly(node)) {
      session.Messages().ShowMessage(kMessageReadOnly);
      return kCardExitFailed;
    }
    if (session.IsFolder(node) && session.Model().FirstChild(node) != nullptr) {
      session.Messages().ShowMessage(kMessageFolderNotEmpty, session.Model().Name(node));
      return kCardExitFailed;
    }
    // An entry named twice ("A.MID a.mid") is deleted once: its node is gone after the first.
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  // Deletion goes on past a failed entry, so one failure makes the exit status failed but the
  // remaining entries are still tried. An interruption stops before the next delete.
  int status = kCardExitOk;
  for (NameTreeNode* node : nodes) {
    if (session.Interrupted()) return kCardExitFailed;
    // The path is read before the delete, for the message should it fail.
    const std::string path = session.Model().GetNodePath(node);
    if (!session.Operations().DeleteEntry(node)) {
      err << "vantrel-cli: the card did not delete " << ShownName(path) << '\n';
      status = kCardExitFailed;
    }
  }
  return status;
}

}  // namespace vantrel::cli
