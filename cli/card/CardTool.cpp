/*
 * Parses and runs the card commands of vantrel-cli. RunCardCommandOnTerminal binds the port
 * library and gathers streams, settings, the device reader and the interrupt sources into a
 * CardToolIo, then calls RunCardCommand. RunCardCommand parses options, checks the operand count
 * and refuses what it can before connecting. It then builds a Session, and RunOnCard connects and
 * dispatches by command name. Each command finds its entries through Session::Locate and maps
 * failures to exit statuses with ExitOf and NotFound. Afterwards, a vanished device or a Ctrl-C
 * overrides the status, so each is reported once.
 */
#include "cli/card/CardTool.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "card/CardOperations.h"
#include "cli/card/DeviceCheck.h"
#include "cli/card/DeviceList.h"
#include "cli/card/InterruptWatch.h"
#include "cli/card/Terminal.h"
#include "platform/Files.h"
#include "platform/Terminal.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "transfer/CardBackup.h"
#include "transfer/ReceiveRun.h"
#include "transfer/TransmitRun.h"

namespace vantrel::cli {

namespace {

// The parsed command line. Each optional stays empty when its option was not given, so the stored
// settings apply. operands keeps the non-option arguments in their order; for get and put, the
// last one is the destination.
struct Options {
  std::optional<std::uint32_t> in;
  std::optional<std::uint32_t> out;
  std::optional<std::string> port;
  std::optional<std::uint32_t> interval;
  std::optional<std::uint32_t> bytes;
  bool yes = false;
  bool noClobber = false;
  bool recursive = false;
  bool verify = false;
  std::vector<std::string> operands;
};

// Accepts only a whole unsigned decimal that fits in 32 bits. "12" gives 12. "" gives nullopt by
// the explicit test, and "12x", "-1", "+5" and "99999999999" give nullopt because from_chars stops
// early or reports an error.
std::optional<std::uint32_t> Number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The options may stand anywhere among the operands until "--"; "--name=value" is the same
// as "--name value". Null on a usage error, which has been printed.
std::optional<Options> ParseOptions(std::string_view command, std::span<const std::string_view> arguments,
                                    std::ostream& err) {
  Options options;
  // Every usage error is printed prefixed with the command name and ends parsing with nullopt;
  // RunCardCommand turns that into kCardExitUsage.
  auto fail = [&](std::string_view what) -> std::optional<Options> {
    err << "vantrel-cli " << command << ": " << what << '\n';
    return std::nullopt;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // After "--" every argument is an operand, even one starting with "--", so a file named
    // "--yes" can still be given.
    if (argument == "--") {
      for (++i; i < arguments.size(); ++i) options.operands.emplace_back(arguments[i]);
      break;
    }
    // -R is an option only for ls; for any other command it falls through and, not starting with
    // "--", becomes an operand.
    if (argument == "-R" && command == "ls") {
      options.recursive = true;
      continue;
    }
    // Single-dash and bare arguments are operands, so card paths and file names need no quoting
    // against option parsing.
    if (!argument.starts_with("--")) {
      options.operands.emplace_back(argument);
      continue;
    }
    std::optional<std::string_view> value;
    // "--in=3" becomes the name "--in" and the value "3". A flag written as "--yes=1" keeps its
    // value only so that it can be refused below.
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
    }
    if (argument == "--verify") {
      // The command is checked before the value, so "--verify=x" on ls reports the command rule
      // rather than the value.
      if (!TakesVerify(command)) return fail("--verify is for put and restore only: they store files on the card");
      if (value) return fail("--verify takes no value");
      options.verify = true;
      continue;
    }
    if (argument == "--yes" || argument == "--no-clobber") {
      if (value) return fail(std::string(argument) + " takes no value");
      (argument == "--yes" ? options.yes : options.noClobber) = true;
      continue;
    }
    if (!value) {
      // Without "=", the next argument is taken as the value whatever it looks like, so "--port
      // --yes" sets the port to "--yes".
      if (i + 1 >= arguments.size()) return fail(std::string(argument) + " needs a value");
      value = arguments[++i];
    }
    // The port is a device name, the only option value kept as text.
    if (argument == "--port") {
      options.port = std::string(*value);
      continue;
    }
    // Every option still unmatched takes a number, so the value is parsed before the name is
    // matched against --in, --out, --interval and --bytes.
    const auto number = Number(*value);
    if (!number) return fail(std::string(argument) + " needs a number, not \"" + std::string(*value) + "\"");
    if (argument == "--in") {
      options.in = number;
    } else if (argument == "--out") {
      options.out = number;
    } else if (argument == "--interval") {
      options.interval = number;
    } else if (argument == "--bytes") {
      options.bytes = number;
    } else {
      return fail("unknown option " + std::string(argument));
    }
  }
  // The combinations are checked after every argument has been read, so their order on the line
  // does not matter.
  if (options.yes && options.noClobber) return fail("--yes and --no-clobber exclude each other");
  if (options.port && (options.in || options.out)) return fail("--port replaces --in and --out");
  return options;
}

// A card path as typed: "/" is taken for "\", a trailing separator is dropped, and the drive
// is "0:" in any case of letters.
std::string CardPath(std::string_view typed) {
  // Example: "0:/SONGS/" becomes "0:\SONGS". The loop stops at two characters, so "0:/" becomes
  // "0:" and keeps its drive.
  std::string path(typed);
  std::replace(path.begin(), path.end(), '/', '\\');
  while (path.size() > 2 && path.back() == '\\') path.pop_back();
  return path;
}

// Passing through unsigned char keeps bytes above 127 from reaching toupper as negative values.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper;
}

// Only a timeout gives the no-answer status; every other value, TxOk included, gives
// kCardExitFailed.
int ExitOf(TxResult failure) { return failure == TxTimeout ? kCardExitNoAnswer : kCardExitFailed; }

// Completed and nothing-to-do are both success; any other outcome is judged by the report's
// failure code.
int ExitOf(const TransferReport& report) {
  switch (report.outcome) {
    case TransferOutcome::kCompleted:
    case TransferOutcome::kNothingToDo:
      return kCardExitOk;
    default:
      return ExitOf(report.failure);
  }
}

// One connection to the instrument for the length of a command.
class Session {
 public:
  // io_ and options_ are references, so the CardToolIo and Options must outlive the session;
  // RunCardCommand keeps both for its whole run. Because members are built in declared order,
  // model_ and currentFolder_ exist before operations_ and context_ bind to them. --yes is tested
  // before --no-clobber.
  Session(CardToolIo& io, const Options& options)
      : io_(io),
        options_(options),
        engine_(io.port, io.clock),
        messages_(io.ui.messages,
                  options.yes ? ReplaceMode::kAlways : options.noClobber ? ReplaceMode::kNever : ReplaceMode::kAsk,
                  io.question, io.err, io.questionFd, io.interruptFd),
        progress_(engine_.Progress(), io.err, io.progressOnTerminal, io.interrupted),
        ui_{messages_, io.ui.wait, progress_, io.ui.busy},
        operations_(model_, engine_, io.ui.busy),
        context_{engine_, ui_, currentFolder_},
        interruptWatch_(io.interruptFd, [this] { engine_.Interrupt(); }) {}

  ~Session() {
    // Only a connection that Connect opened is closed.
    if (connected_) CloseConnection(engine_);
  }
  // Copying is refused because the watch's callback captures this; a copy would interrupt the
  // original's engine.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // True once Ctrl-C has stopped the engine: nothing more is asked of the card.
  bool Interrupted() const { return engine_.Interrupted(); }

  // Opens the connection with the chosen devices and pacing; the exit status on failure.
  std::optional<int> Connect() {
    // Start from the stored InID and OutID. --port replaces both with the devices of that name,
    // and --in or --out then override each one below.
    std::uint32_t in = static_cast<std::uint32_t>(io_.settings.inId);
    std::uint32_t out = static_cast<std::uint32_t>(io_.settings.outId);
    const std::optional<MidiDevices> devices = io_.listDevices ? io_.listDevices() : std::nullopt;
    if (!devices) {
      io_.err << kDevicesUnreadable;
      return kCardExitFailed;
    }
    const auto& [inputs, outputs] = *devices;
    if (options_.port) {
      // The port name must match both an input and an output device; matching only one is refused.
      const auto input = FindDevice(inputs, *options_.port);
      const auto output = FindDevice(outputs, *options_.port);
      if (!input || !output) {
        io_.err << "vantrel-cli: no MIDI input and output device named \"" << ShownName(*options_.port) << "\"\n";
        return kCardExitFailed;
      }
      in = static_cast<std::uint32_t>(*input);
      out = static_cast<std::uint32_t>(*output);
    }
    // A device that does not exist would otherwise be reported as one in use.
    if (const auto missing = MissingDeviceText(
            {options_.in.value_or(in), options_.in ? "--in " + std::to_string(*options_.in) : "the stored InID"},
            {options_.out.value_or(out), options_.out ? "--out " + std::to_string(*options_.out) : "the stored OutID"},
            inputs, outputs)) {
      // The text names the missing device by its source, such as "--in 4" or "the stored InID", as
      // built in the call above.
      io_.err << *missing;
      return kCardExitFailed;
    }
    // An explicit --in or --out wins over both the stored id and --port; the parser refuses --port
    // together with either.
    io_.port.SetDeviceId(PORTLINK_KIND_INPUT, options_.in.value_or(in));
    io_.port.SetDeviceId(PORTLINK_KIND_OUTPUT, options_.out.value_or(out));
    engine_.SetPacing(options_.interval.value_or(io_.settings.intervalTime),
                      options_.bytes.value_or(io_.settings.intervalByteCount));
    if (OpenConnection(engine_, ui_)) {
      connected_ = true;
      return std::nullopt;
    }
    // Checking Ctrl-C first keeps an open cut short from being reported as a silent instrument.
    // Otherwise, kCardExitNoAnswer is used only when the open showed the no-instrument or
    // no-remote-mode message.
    if (Interrupted()) return kCardExitFailed;
    const bool silent = messages_.WasShown(kMessageNoInstrument) || messages_.WasShown(kMessageNoRemoteMode);
    return silent ? kCardExitNoAnswer : kCardExitFailed;
  }

  // The node at a card path, listing every folder along it that is not listed yet; none when
  // something along the path is missing. A card that stops answering is noted in failure_.
  NameTreeNode* Locate(std::string_view typed) {
    const std::string path = CardPath(typed);
    // The drive is compared in upper case, so "0:" and "0:\songs" pass. Any other drive, or a path
    // with no drive, gives null without asking the card.
    if (const std::string upper = Upper(path); upper != "0:" && !upper.starts_with("0:\\")) return nullptr;
    NameTreeNode* node = model_.CardRoot();
    (void)List(node);  // a listing that broke off is noted in failure_ and said
    // Index 2 is just past "0:", and each search starts at start+1 to skip the backslash at start.
    // For "0:\A\B", "0:\A" is looked up first, then "0:\A\B".
    std::size_t start = 2;
    while (start < path.size() && !Interrupted()) {
      const std::size_t end = std::min(path.find('\\', start + 1), path.size());
      node = operations_.FindNodeByPath(path.substr(0, end));
      if (node == nullptr) return nullptr;
      // Folders are listed as they are reached so that the next, longer path can be found among
      // their children; files need no listing.
      if (model_.GetNodeKind(node) != kCardFile) (void)List(node);
      start = end;
    }
    // Cut short, the walk may have stopped at a folder above the path.
    return Interrupted() ? nullptr : node;
  }

  // Lists a folder not listed yet. A listing that broke off is said on the error stream, with
  // what ended it and after how many entries: what was printed or used of it may be incomplete.
  TxResult List(NameTreeNode* folder) {
    std::uint32_t received = 0;
    const TxResult result = operations_.ListFolder(folder, &received);
    // Results other than a timeout or a failed send are passed back as they are, with nothing
    // printed.
    if (result != TxTimeout && result != TxSendFailed) return result;
    // Holds the latest broken listing; a later good listing does not reset it.
    failure_ = result;
    // The reason is picked in this order: overrun, timeout, vanished device, failed send.
    const char* reason = received > kMostFolderEntries ? "the card went on past the most entries a folder holds"
                         : result == TxTimeout         ? "the card stopped answering"
                         : engine_.DeviceGone()        ? "the MIDI device was disconnected"
                                                       : "a request could not be sent to the instrument";
    // An overrun prints kMostFolderEntries, not the larger count that arrived.
    const std::uint32_t entries = std::min(received, kMostFolderEntries);
    io_.err << "vantrel-cli: the listing of " << ShownName(model_.GetNodePath(folder)) << " broke off after "
            << entries << (entries == 1 ? " entry: " : " entries: ") << reason << '\n';
    return result;
  }

  // Null is not a folder, so Locate's result can be passed straight in. Any kind other than
  // kCardFile counts as a folder, the root included.
  bool IsFolder(NameTreeNode* node) const { return node != nullptr && model_.GetNodeKind(node) != kCardFile; }

  TransactionEngine& Engine() { return engine_; }
  CCardFolderTree& Model() { return model_; }
  CardOperations& Operations() { return operations_; }
  CardMessages& Messages() { return messages_; }
  TransferContext& Context() { return context_; }
  TxResult Failure() const { return failure_; }

 private:
  CardToolIo& io_;
  const Options& options_;
  TransactionEngine engine_;
  CardMessages messages_;
  TransferProgressLine progress_;
  UserInterface ui_;
  CCardFolderTree model_;
  CardOperations operations_;
  std::string currentFolder_;
  TransferContext context_;
  bool connected_ = false;
  TxResult failure_ = TxOk;
  // Last: it ends before anything it may stop is destroyed.
  InterruptWatch interruptWatch_;
};

// The exit status for a path that was not found: the card may simply have stopped answering.
int NotFound(Session& session, std::string_view path) {
  if (session.Interrupted()) return kCardExitFailed;  // the listing was cut short, not empty
  if (session.Engine().DeviceGone()) return kCardExitNoAnswer;  // nothing could be looked for
  // Reached only with a live engine. The path is reported missing, and a listing that broke off
  // earlier still decides the status: no answer after a timeout, failed otherwise.
  session.Messages().ShowMessage(kMessageCannotFind, path);
  return ExitOf(session.Failure());
}

// Two texts are built at run time: kPathTooLong quotes the current path limits, and
// kRepeatedFolder names the folder above, taken from problem.other. A because value that the inner
// switch does not name breaks out to the empty string at the end.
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
  return {};
}

void PrintProblem(const WalkProblem& problem, std::ostream& err) {
  // The path goes through ShownName like every other name printed, giving "PATH: TEXT".
  err << ShownName(problem.path) << ": " << ProblemText(problem) << '\n';
}

// Any kind but kCardFile prints as a folder: d, a dash for size and a trailing backslash. A file
// of 1234 bytes gets six padding spaces before its size to fill ten columns. The min keeps the
// padding at zero, never negative, for sizes of ten or more digits.
void PrintEntry(const CCardFolderTree& model, NameTreeNode* node, std::ostream& out) {
  const bool folder = model.GetNodeKind(node) != kCardFile;
  const std::string size = folder ? "-" : std::to_string(model.GetEntrySize(node));
  out << (folder ? 'd' : '-') << (model.IsReadOnly(node) ? 'r' : '-') << ' ' << std::string(10 - std::min<std::size_t>(10, size.size()), ' ')
      << size << ' ' << ShownName(model.Name(node)) << (folder ? "\\" : "") << '\n';
}

// Works without a connection. Both device tables are printed, numbered from 0, and * marks the
// index equal to the stored InID or OutID. A stored id that matches no index marks nothing, and an
// empty table prints "(none)".
int Devices(CardToolIo& io) {
  const std::optional<MidiDevices> devices = io.listDevices ? io.listDevices() : std::nullopt;
  if (!devices) {
    io.err << kDevicesUnreadable;
    return kCardExitFailed;
  }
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

// With no operand, lists 0:. A file prints as its single entry line, and its status depends only
// on any listing that broke off on the way. A folder is walked breadth-first through the growing
// folders vector. The first folder was already listed by Locate; each later one gets a heading, a
// path-length check, a listing and a loop check before its children are printed. Child folders are
// queued only with -R.
int Ls(Session& session, const Options& options, std::ostream& out, std::ostream& err) {
  const std::string path = options.operands.empty() ? "0:" : options.operands.front();
  NameTreeNode* node = session.Locate(path);
  if (node == nullptr) return NotFound(session, path);
  CCardFolderTree& model = session.Model();
  if (!session.IsFolder(node)) {
    PrintEntry(model, node, out);
    return session.Failure() == TxOk ? kCardExitOk : ExitOf(session.Failure());
  }
  bool problems = false;
  // Flushing out before writing to err keeps the problem line after the entries already printed
  // when both streams go to one terminal. Any problem makes the final status failed.
  auto problem = [&](WalkProblem found) {
    out.flush();
    PrintProblem(found, err);
    problems = true;
  };
  std::vector<NameTreeNode*> folders{node};
  // Ctrl-C stops the walk before the next folder; what was printed stays printed.
  for (std::size_t i = 0; i < folders.size() && !session.Interrupted(); ++i) {
    NameTreeNode* folder = folders[i];
    bool goDown = options.recursive;
    if (i > 0) {
      const std::string path = model.GetNodePath(folder);
      out << '\n' << ShownName(path) << ":\n";
      // A path this long cannot be requested from the card, so the folder gets its heading and a
      // problem line but no entries, and it is not gone into.
      if (path.size() > LongestListedFolderPath()) {
        problem({WalkProblemKind::kPathTooLong, path});
        continue;
      }
      (void)session.List(folder);  // a listing that broke off is said, and ends in the exit code
      // A folder that lists the same entries as one above it is printed but not descended. This
      // keeps a card that lists a folder inside itself from making the -R walk endless.
      if (NameTreeNode* repeated = RepeatedFolder(model, folder)) {
        problem({WalkProblemKind::kRepeatedFolder, path, model.GetNodePath(repeated)});
        goDown = false;
      }
    }
    for (NameTreeNode* child = model.FirstChild(folder); child != nullptr; child = model.NextSibling(child)) {
      PrintEntry(model, child, out);
      if (goDown && session.IsFolder(child)) folders.push_back(child);
    }
  }
  // A broken listing outranks the other problems: a timeout gives no answer, and any other break
  // gives failed.
  if (session.Failure() != TxOk) {
    out.flush();
    return ExitOf(session.Failure());
  }
  return problems ? kCardExitFailed : kCardExitOk;
}

// Prints just the number of free bytes. Ctrl-C is checked before the result, so an interrupted
// query is not reported as a card that would not tell.
int Free(Session& session, std::ostream& out, std::ostream& err) {
  std::uint32_t free = 0;
  const TxResult result = session.Engine().QueryFreeSpace(&free);
  if (session.Interrupted()) return kCardExitFailed;
  if (result != TxOk) {
    err << "vantrel-cli: the card did not tell its free space\n";
    return ExitOf(result);
  }
  out << free << '\n';
  return kCardExitOk;
}

// The last operand is the computer folder, already checked to be a folder before connecting. Every
// other operand must locate a card file; a folder or a missing path ends the command through
// NotFound before anything is received. names checks each card name in turn.
int Get(Session& session, const Options& options, std::ostream& err) {
  const std::string destination = options.operands.back();
  std::vector<NameTreeNode*> files;
  ReceivedNames names;
  bool leftOut = false;
  for (std::size_t i = 0; i + 1 < options.operands.size(); ++i) {
    NameTreeNode* node = session.Locate(options.operands[i]);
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
  // When every file was left out, nothing is received and the status is failed.
  if (files.empty()) return kCardExitFailed;
  const int status = ExitOf(ReceiveRun(session.Context(), ReceiveBatch{destination, &session.Model(), files}));
  // A file left out turns a clean run into kCardExitFailed; a worse status from the run itself is
  // kept.
  return leftOut && status == kCardExitOk ? kCardExitFailed : status;
}

// The card folder is located first; a missing path or a file gives NotFound. The computer folder
// is the first path with FileNameOf's part cut off its end, so paths are sent relative to the
// first file's folder.
int Put(Session& session, const Options& options, std::ostream& err) {
  const std::string cardFolder = options.operands.back();
  NameTreeNode* folder = session.Locate(cardFolder);
  if (!session.IsFolder(folder)) return NotFound(session, cardFolder);
  std::vector<std::string> paths(options.operands.begin(), options.operands.end() - 1);
  const std::string_view first = paths.front();
  const std::string computerFolder(first.substr(0, first.size() - FileNameOf(first).size()));
  const TransferReport report =
      TransmitRun(session.Context(), TransmitBatch{computerFolder, paths, session.Model().GetNodePath(folder),
                                                   &session.Model(), options.verify});
  // Each file that read back differently under --verify gets a problem line, and any such file
  // makes an otherwise clean run fail.
  for (const std::string& differing : report.differing) {
    PrintProblem({WalkProblemKind::kDiffersOnCard, differing}, err);
  }
  const int status = ExitOf(report);
  return status == kCardExitOk && !report.differing.empty() ? kCardExitFailed : status;
}

// Checks the names of files to put before connecting: the card takes 8.3 names only, and two
// names that differ in letter case only would land on one card file.
std::optional<int> CheckPutNames(const Options& options, MessagePresenter& messages, std::ostream& err) {
  // Upper-cased names go in a set, so "a.mid" and "A.MID" collide: the second insert reports the
  // name as already there.
  std::set<std::string> names;
  for (std::size_t i = 0; i + 1 < options.operands.size(); ++i) {
    // A file whose size cannot be read is reported as one that cannot be opened. The first failing
    // file ends the check, with its path printed before the message.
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
    if (!names.insert(Upper(name)).second) {
      err << "vantrel-cli: two of the files would both be " << Upper(name) << " on the card\n";
      return kCardExitFailed;
    }
  }
  return std::nullopt;
}

// "0:/SONGS/A.MID" gives {"0:\SONGS", "A.MID"}, and "0:\NEW" gives {"0:", "NEW"}; a path without a
// backslash gives itself and an empty name.
std::pair<std::string, std::string> SplitCardPath(std::string_view typed) {
  const std::string path = CardPath(typed);
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {path, ""};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// The folder name rule is checked before anything is asked of the card. Then the parent is
// located, and a file or folder already there under the name is refused.
int Mkdir(Session& session, const Options& options) {
  const auto [parentPath, name] = SplitCardPath(options.operands.front());
  if (!IsValidFolderName(name)) {
    session.Messages().ShowMessage(kMessageFolderNameRule);
    return kCardExitFailed;
  }
  NameTreeNode* parent = session.Locate(parentPath);
  if (!session.IsFolder(parent)) return NotFound(session, parentPath);
  // The lookup joins the parent's path as the model holds it with the new name, so it searches the
  // folder Locate has just listed.
  if (session.Operations().FindNodeByPath(session.Model().GetNodePath(parent) + "\\" + name) != nullptr) {
    session.Messages().ShowMessage(kMessageNameUsed);
    return kCardExitFailed;
  }
  // The last Ctrl-C check comes before the one request that changes the card.
  if (session.Interrupted()) return kCardExitFailed;
  // A null node means the card did not make the folder.
  if (session.Operations().CreateFolder(parent, name) == nullptr) {
    // Not for want of room when the interface went away; that is said on the way out.
    if (!session.Engine().DeviceGone()) session.Messages().ShowMessage(kMessageCardFull, name);
    return kCardExitFailed;
  }
  return kCardExitOk;
}

// Renames within the same folder only. The new name is a bare name checked by the file or folder
// rule that fits the entry. The root cannot be renamed, and asking to is reported as not found.
int Mv(Session& session, const Options& options, std::ostream& err) {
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
  // Finding the entry itself under the new name is not a clash; only another entry blocks the
  // rename.
  if (existing != nullptr && existing != node) {
    session.Messages().ShowMessage(kMessageNameUsed);
    return kCardExitFailed;
  }
  // An unchanged name needs no request and succeeds at once.
  if (session.Model().Name(node) == newName) return kCardExitOk;
  if (session.Interrupted()) return kCardExitFailed;
  if (!session.Operations().RenameEntry(node, newName)) {
    err << "vantrel-cli: the card did not rename " << ShownName(options.operands[0]) << '\n';
    return kCardExitFailed;
  }
  return kCardExitOk;
}

int Rm(Session& session, const Options& options, std::ostream& err) {
  // Everything is checked before anything is deleted, as for a selection in the Control window.
  std::vector<NameTreeNode*> nodes;
  // A missing, root, read-only or non-empty-folder operand refuses the whole command before
  // anything is deleted.
  for (const std::string& path : options.operands) {
    NameTreeNode* node = session.Locate(path);
    if (node == nullptr) {
      // The message names only the last part of the typed path, as SplitCardPath gives it.
      session.Messages().ShowMessage(kMessageDeleteMissing, SplitCardPath(path).second);
      // Its status comes from any listing that broke off: failed unless the card had stopped
      // answering.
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
  // A failed deletion does not stop the loop: the remaining entries are still tried, and the
  // status ends failed. Ctrl-C stops before the next entry.
  int status = kCardExitOk;
  for (NameTreeNode* node : nodes) {
    if (session.Interrupted()) return kCardExitFailed;
    // The path is taken before deleting because the node goes with the entry.
    const std::string path = session.Model().GetNodePath(node);
    if (!session.Operations().DeleteEntry(node)) {
      err << "vantrel-cli: the card did not delete " << ShownName(path) << '\n';
      status = kCardExitFailed;
    }
  }
  return status;
}

// Problems reach err before the count line reaches out. A timeout gives kCardExitNoAnswer ahead of
// everything else; otherwise any problem or a cancel gives failed. Example: 1 file in 2 folders
// with no problems prints "VERB 1 file in 2 folders." and returns kCardExitOk.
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

// How many operands a command takes: at least, at most.
std::pair<std::size_t, std::size_t> OperandCount(std::string_view name) {
  // Any name not listed here, restore included, falls to {1, 2}. SIZE_MAX means no upper limit, so
  // get, put and rm take any number beyond their least.
  if (name == "devices" || name == "free") return {0, 0};
  if (name == "ls") return {0, 1};
  if (name == "get" || name == "put") return {2, SIZE_MAX};
  if (name == "mkdir" || name == "backup") return {1, 1};
  if (name == "mv") return {2, 2};
  if (name == "rm") return {1, SIZE_MAX};
  return {1, 2};  // restore
}

// Connects first; a failed connection returns its status and nothing runs. Dispatch is by name,
// and a name matched by none of the tests runs restore.
int RunOnCard(std::string_view name, const Options& options, Session& session, CardToolIo& io) {
  if (auto failed = session.Connect()) return *failed;
  if (name == "ls") return Ls(session, options, io.out, io.err);
  if (name == "free") return Free(session, io.out, io.err);
  if (name == "get") return Get(session, options, io.err);
  if (name == "put") return Put(session, options, io.err);
  if (name == "mkdir") return Mkdir(session, options);
  if (name == "mv") return Mv(session, options, io.err);
  if (name == "rm") return Rm(session, options, io.err);
  if (name == "backup") {
    return Summarize(BackupCard(session.Context(), session.Model(), options.operands.front()), "Received",
                     io.out, io.err);
  }
  // restore's optional second operand is the card folder, normalised by CardPath; without it the
  // files go into 0:.
  const std::string cardFolder = options.operands.size() > 1 ? CardPath(options.operands[1]) : "0:";
  return Summarize(
      RestoreCard(session.Context(), session.Model(), options.operands.front(), cardFolder, options.verify), "Sent",
      io.out, io.err);
}

}  // namespace

// Moves the command name ahead of leading options: "--in 2 --out 3 ls 0:" becomes "ls --in 2 --out
// 3 0:". For the options known to take a value, the next argument is carried along too. "--in=2"
// is one argument and takes nothing more, and "--help" stops the scan. With no leading options, or
// nothing after them, the arguments come back unchanged.
std::vector<std::string_view> CommandFirst(std::span<const std::string_view> arguments) {
  std::vector<std::string_view> options;
  std::size_t i = 0;
  for (; i < arguments.size() && arguments[i].starts_with("--") && arguments[i] != "--help"; ++i) {
    options.push_back(arguments[i]);
    const std::string_view option = arguments[i];
    const bool takesValue = option == "--in" || option == "--out" || option == "--port" ||
                            option == "--interval" || option == "--bytes";
    if (takesValue && i + 1 < arguments.size()) options.push_back(arguments[++i]);
  }
  if (options.empty() || i >= arguments.size()) return {arguments.begin(), arguments.end()};
  std::vector<std::string_view> reordered{arguments[i]};
  reordered.insert(reordered.end(), options.begin(), options.end());
  reordered.insert(reordered.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
  return reordered;
}

// Binds the port library first; without it, no command can run. Questions are asked only when both
// standard input and standard error are terminals, reading from std::cin and its descriptor;
// otherwise there is no question stream and the descriptor is -1. The progress line needs only
// standard error to be a terminal. The device reader captures binding by reference, so it is valid
// only during this call.
int RunCardCommandOnTerminal(std::string_view name, std::span<const std::string_view> arguments,
                             UserInterface& terminal, std::function<bool()> interrupted, int interruptFd,
                             DeviceReader readDevices) {
  CPortBinding binding;
  if (!binding.Bind()) {
    terminal.messages.ShowMessage(kMessagePortLibraryMissing, "vantrel-cli");
    return kCardExitFailed;
  }
  SystemClock clock;
  const bool interactive =
      platform::IsTerminal(platform::kStandardInput) && platform::IsTerminal(platform::kStandardError);
  CardToolIo io{binding, clock, terminal, std::cout, std::cerr, interactive ? &std::cin : nullptr,
                platform::IsTerminal(platform::kStandardError), std::move(interrupted), LoadSettings(IniFilePath(), UserStorePath()),
                [&] { return readDevices(binding); }, interruptFd, interactive ? platform::kStandardInput : -1};
  const int status = RunCardCommand(name, arguments, io);
  // Output is flushed before the binding is released and the status returned.
  std::cout.flush();
  binding.Release();
  return status;
}

// Only commands that store files on the card take --verify.
bool TakesVerify(std::string_view name) { return name == "put" || name == "restore"; }

// A name is a card command exactly when an entry of kCardCommands bears it.
bool IsCardCommand(std::string_view name) {
  return std::any_of(std::begin(kCardCommands), std::end(kCardCommands),
                     [&](const CardCommandInfo& info) { return info.name == name; });
}

// Steps, in order: parse, count operands, run devices without a session, refuse what needs no
// card, then connect and run.
int RunCardCommand(std::string_view name, std::span<const std::string_view> arguments, CardToolIo& io) {
  const std::optional<Options> options = ParseOptions(name, arguments, io.err);
  if (!options) return kCardExitUsage;
  const auto [least, most] = OperandCount(name);
  if (options->operands.size() < least || options->operands.size() > most) {
    io.err << "vantrel-cli " << name << ": wrong number of arguments\n";
    return kCardExitUsage;
  }
  // devices needs no connection, so no Session is built for it.
  if (name == "devices") return Devices(io);

  // What can be refused without the instrument is refused before connecting.
  if (name == "put") {
    if (auto refused = CheckPutNames(*options, io.ui.messages, io.err)) return *refused;
  }
  // get's destination must already be a folder; an error from is_directory counts as not a folder.
  if (std::error_code ignored; name == "get" && !std::filesystem::is_directory(platform::PathOf(options->operands.back()), ignored)) {
    io.err << "vantrel-cli get: " << ShownName(options->operands.back()) << " is not a folder\n";
    return kCardExitFailed;
  }
  if (name == "restore") {
    const auto problems = CheckRestoreSource(options->operands.front());
    // A restore source with problems is summarised as nothing sent in no folders, with its
    // problems. Summarize then returns failed, and the card is never contacted.
    if (!problems.empty()) return Summarize(WalkSummary{0, 0, problems, false, TxOk}, "Sent", io.out, io.err);
  }

  // The session refers to io and *options, both of which outlive it here.
  Session session(io, *options);
  const int status = RunOnCard(name, *options, session, io);
  // A vanished device replaces any failing status with kCardExitNoAnswer. Its message is shown
  // only if no step showed it already.
  if (status != kCardExitOk && session.Engine().DeviceGone()) {
    // Whatever step it was, it ended because the interface went away; say so once, as the
    // program does, and exit as when the instrument stopped answering.
    if (!session.Messages().WasShown(kMessageDeviceGone)) session.Messages().ShowMessage(kMessageDeviceGone);
    return kCardExitNoAnswer;
  }
  if (!session.Interrupted()) return status;
  // Ctrl-C: whatever the command was at, it stopped there. A transfer has said so itself.
  const std::vector<int> shown = session.Messages().Shown();
  // Every message shown during the session is searched for either cancel message. Only when
  // neither appears is the plain "interrupted" line printed.
  const bool told = std::any_of(shown.begin(), shown.end(), [](int number) {
    return number == kMessageReceiveCancelled || number == kMessageTransmitCancelled;
  });
  if (!told) io.err << "vantrel-cli: interrupted\n";
  // An interrupted command ends failed, whatever status it returned.
  return kCardExitFailed;
}

}  // namespace vantrel::cli
