/*
 * Implements the session that a card command runs in, and the card-path and exit-status helpers
 * the commands share. The constructor wires the engine, messages, progress line, user interface,
 * operations and transfer context over the CardToolIo; the interrupt watch, built last, calls the
 * engine's Interrupt. Connect must succeed before the card is used. Locate then lists folders on
 * demand through List. List records a listing that broke off in failure_, and NotFound and ExitOf
 * turn that into an exit status.
 */
#include "cli/card/CardSession.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include "cli/card/DeviceCheck.h"
#include "protocol/Connection.h"
#include "shell/MessageNumbers.h"

namespace vantrel::cli {

// The members are built in their declared order. Because of that order, model_ exists before
// operations_ binds to it, and currentFolder_ exists before context_ does. --yes is tested first,
// so it decides the replace mode if both flags are set; with neither, questions are asked. The
// watch's callback captures this, so it must not outlive the engine.
Session::Session(CardToolIo& io, const CommandOptions& options)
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

Session::~Session() {
  // Only a connection that Connect opened is closed; a session whose open failed, or that never
  // connected, skips CloseConnection.
  if (connected_) CloseConnection(engine_);
}

// Steps, in order: read the device lists; let ChooseDevices pick the pair or return a refusal
// text; set the port's input and output ids; set the pacing; open. Each pacing value falls back to
// its stored setting when the option was not given.
std::optional<int> Session::Connect() {
  // A CardToolIo without a listDevices function is treated like a device list that could not be
  // read.
  const std::optional<MidiDevices> devices = io_.listDevices ? io_.listDevices() : std::nullopt;
  if (!devices) {
    io_.err << kDevicesUnreadable;
    return kCardExitFailed;
  }
  const std::variant<DevicePair, std::string> chosen = ChooseDevices(options_, io_.settings, *devices);
  if (const auto* refusal = std::get_if<std::string>(&chosen)) {
    io_.err << *refusal;
    return kCardExitFailed;
  }
  const DevicePair ports = std::get<DevicePair>(chosen);
  io_.port.SetDeviceId(PORTLINK_KIND_INPUT, ports.in);
  io_.port.SetDeviceId(PORTLINK_KIND_OUTPUT, ports.out);
  engine_.SetPacing(options_.interval.value_or(io_.settings.intervalTime),
                    options_.bytes.value_or(io_.settings.intervalByteCount));
  if (OpenConnection(engine_, ui_)) {
    connected_ = true;
    return std::nullopt;
  }
  // Ctrl-C is checked first, so an open cut short is not reported as a silent instrument.
  // Otherwise the status is kCardExitNoAnswer when the open showed the no-instrument or
  // no-remote-mode message, and kCardExitFailed for any other failure.
  if (Interrupted()) return kCardExitFailed;
  const bool silent = messages_.WasShown(kMessageNoInstrument) || messages_.WasShown(kMessageNoRemoteMode);
  return silent ? kCardExitNoAnswer : kCardExitFailed;
}

// Only drive 0: is accepted. The comparison is in upper case, so "0:" and "0:\songs" pass, while
// "1:\X" or "SONGS" give null without any request to the card. "0:" alone returns the root after
// listing it.
NameTreeNode* Session::Locate(std::string_view typed) {
  const std::string path = CardPath(typed);
  if (const std::string upper = Upper(path); upper != "0:" && !upper.starts_with("0:\\")) return nullptr;
  NameTreeNode* node = model_.CardRoot();
  (void)List(node);  // a listing that broke off is noted in failure_ and said
  // Index 2 is just past "0:". Each step searches from start+1 to skip the backslash at start. For
  // "0:\A\B": end is 4, so "0:\A" is looked up; then no backslash is left, so end is 6 and
  // "0:\A\B" is looked up. Each folder is listed as it is reached, so the next, longer path can be
  // found among its children.
  std::size_t start = 2;
  while (start < path.size() && !Interrupted()) {
    const std::size_t end = std::min(path.find('\\', start + 1), path.size());
    node = operations_.FindNodeByPath(path.substr(0, end));
    if (node == nullptr) return nullptr;
    if (model_.GetNodeKind(node) != kCardFile) (void)List(node);
    start = end;
  }
  // Cut short, the walk may have stopped at a folder above the path.
  return Interrupted() ? nullptr : node;
}

// Only TxTimeout and TxSendFailed count as a broken listing; any other result is returned with
// nothing printed. failure_ keeps the latest broken result, and a later good listing does not
// reset it.
TxResult Session::List(NameTreeNode* folder) {
  std::uint32_t received = 0;
  const TxResult result = operations_.ListFolder(folder, &received);
  if (result != TxTimeout && result != TxSendFailed) return result;
  failure_ = result;
  // The reason is chosen in this order: more entries arrived than a folder holds, then the card
  // timed out, then the device is gone, else the send failed.
  const char* reason = received > kMostFolderEntries ? "the card went on past the most entries a folder holds"
                       : result == TxTimeout         ? "the card stopped answering"
                       : engine_.DeviceGone()        ? "the MIDI device was disconnected"
                                                     : "a request could not be sent to the instrument";
  // An overrun prints kMostFolderEntries rather than the larger count that arrived.
  const std::uint32_t entries = std::min(received, kMostFolderEntries);
  io_.err << "vantrel-cli: the listing of " << ShownName(model_.GetNodePath(folder)) << " broke off after "
          << entries << (entries == 1 ? " entry: " : " entries: ") << reason << '\n';
  return result;
}

// Separators become backslashes and trailing ones are dropped, but the loop stops at two
// characters. So "0:/SONGS//" becomes "0:\SONGS", and "0:/" becomes "0:" with its drive kept. The
// case of the letters is left as typed.
std::string CardPath(std::string_view typed) {
  std::string path(typed);
  std::replace(path.begin(), path.end(), '/', '\\');
  while (path.size() > 2 && path.back() == '\\') path.pop_back();
  return path;
}

// Each char goes through unsigned char, so bytes above 127 reach toupper without a negative value;
// the result follows the current C locale.
std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper;
}

// Only a timeout maps to kCardExitNoAnswer. Every other value, TxOk included, maps to
// kCardExitFailed, which suits callers that have already decided the step failed.
int ExitOf(TxResult failure) { return failure == TxTimeout ? kCardExitNoAnswer : kCardExitFailed; }

// A completed run and a run with nothing to do are both success; any other outcome takes its
// status from the report's failure code.
int ExitOf(const TransferReport& report) {
  switch (report.outcome) {
    case TransferOutcome::kCompleted:
    case TransferOutcome::kNothingToDo:
      return kCardExitOk;
    default:
      return ExitOf(report.failure);
  }
}

// Splits at the last backslash after CardPath. "0:/SONGS/A.MID" gives {"0:\SONGS", "A.MID"}, and
// "0:\NEW" gives {"0:", "NEW"}. A path with no backslash, such as "0:", gives itself and an empty
// name.
std::pair<std::string, std::string> SplitCardPath(std::string_view typed) {
  const std::string path = CardPath(typed);
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {path, ""};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// The cases are checked in order: Ctrl-C first, then a vanished device. In both cases no message
// is shown. Only a live engine gets the cannot-find message naming the path; its status then comes
// from any listing that broke off: no answer after a timeout, failed otherwise.
int NotFound(Session& session, std::string_view path) {
  if (session.Interrupted()) return kCardExitFailed;  // the listing was cut short, not empty
  if (session.Engine().DeviceGone()) return kCardExitNoAnswer;  // nothing could be looked for
  session.Messages().ShowMessage(kMessageCannotFind, path);
  return ExitOf(session.Failure());
}

}  // namespace vantrel::cli
