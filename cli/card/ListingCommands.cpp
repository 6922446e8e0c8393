// The listing commands: devices, ls and free.

#include <algorithm>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "cli/card/CardCommands.h"
#include "cli/card/CardReports.h"
#include "cli/card/CardSession.h"
#include "cli/card/DeviceList.h"

namespace vantrel::cli {

int DevicesCommand(const CommandOptions& /*options*/, CardToolIo& io) {
  // A missing listDevices function is treated the same as a device list that could not be read.
  const std::optional<MidiDevices> devices = io.listDevices ? io.listDevices() : std::nullopt;
  if (!devices) {
    io.err << kDevicesUnreadable;
    return kCardExitFailed;
  }
  // `stored` is compared to each index, so a stored id of -1 or one past the end marks no line.
  // For example, inId 1 with inputs A and B prints "  0  A" then "* 1  B".
  auto print = [&](const char* title, const std::vector<std::string>& names, int stored) {
    io.out << title << '\n';
    if (names.empty()) io.out << "  (none)\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      io.out << (static_cast<int>(i) == stored ? "* " : "  ") << i << "  " << ShownName(names[i]) << '\n';
    }
  };
  print("Input devices:", devices->inputs, io.settings.inId);
  print("Output devices:", devices->outputs, io.settings.outId);
  return kCardExitOk;
}

int LsCommand(Session& session, const CommandOptions& options, CardToolIo& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  // With no operand the listing starts at "0:".
  const std::string path = options.operands.empty() ? "0:" : options.operands.front();
  NameTreeNode* node = session.Locate(path);
  if (node == nullptr) return NotFound(session, path);
  CCardFolderTree& model = session.Model();
  // A file operand prints its single entry; the exit code still reflects any failure the lookup
  // left in the session.
  if (!session.IsFolder(node)) {
    PrintEntry(model, node, out);
    return session.Failure() == TxOk ? kCardExitOk : ExitOf(session.Failure());
  }
  bool problems = false;
  auto problem = [&](WalkProblem found) {
    // Output is flushed before the problem goes to the error stream, so the two stay in order on a
    // shared terminal.
    out.flush();
    PrintProblem(found, err);
    problems = true;
  };
  // The list is a queue that grows while it is walked, which is why the loop uses indexes. Only
  // the entries after the first get a heading and a List call.
  std::vector<NameTreeNode*> folders{node};
  for (std::size_t i = 0; i < folders.size() && !session.Interrupted(); ++i) {
    NameTreeNode* folder = folders[i];
    bool goDown = options.recursive;
    if (i > 0) {
      const std::string path = model.GetNodePath(folder);
      out << '\n' << ShownName(path) << ":\n";
      if (path.size() > LongestListedFolderPath()) {
        // A path that is too long is reported and skipped, so none of its entries or subfolders
        // are listed.
        problem({WalkProblemKind::kPathTooLong, path});
        continue;
      }
      (void)session.List(folder);  // a listing that broke off is said, and ends in the exit code
      if (NameTreeNode* repeated = RepeatedFolder(model, folder)) {
        problem({WalkProblemKind::kRepeatedFolder, path, model.GetNodePath(repeated)});
        // The repeated folder's entries are still printed, but none of its subfolders are queued.
        goDown = false;
      }
    }
    for (NameTreeNode* child = model.FirstChild(folder); child != nullptr; child = model.NextSibling(child)) {
      PrintEntry(model, child, out);
      if (goDown && session.IsFolder(child)) folders.push_back(child);
    }
  }
  // A session failure takes precedence over walk problems in the exit code.
  if (session.Failure() != TxOk) {
    out.flush();
    return ExitOf(session.Failure());
  }
  return problems ? kCardExitFailed : kCardExitOk;
}

int FreeCommand(Session& session, const CommandOptions& /*options*/, CardToolIo& io) {
  std::uint32_t free = 0;
  const TxResult result = session.Engine().QueryFreeSpace(&free);
  if (session.Interrupted()) return kCardExitFailed;
  if (result != TxOk) {
    io.err << "vantrel-cli: the card did not tell its free space\n";
    return ExitOf(result);
  }
  io.out << free << '\n';
  return kCardExitOk;
}

}  // namespace vantrel::cli
