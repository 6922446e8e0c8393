#pragma once
// One connection to the instrument for the length of a card command: the engine, the card
// model and operations, the terminal's messages and progress line, and the Ctrl-C watch that
// stops the engine. The connection is closed when the session ends, whichever way the command
// ends.
//
// Threads: made, used and destroyed on the command's thread; the Ctrl-C watch interrupts the
// engine from its own thread, and the transfer runs' workers use the context while they run.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "card/CardOperations.h"
#include "cli/card/CardTool.h"
#include "cli/card/CommandOptions.h"
#include "cli/card/InterruptWatch.h"
#include "cli/card/Terminal.h"
#include "protocol/TransactionEngine.h"
#include "transfer/TransferRun.h"

namespace vantrel::cli {

class Session {
 public:
  Session(CardToolIo& io, const CommandOptions& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // True once Ctrl-C has stopped the engine: nothing more is asked of the card.
  [[nodiscard]] bool Interrupted() const { return engine_.Interrupted(); }

  // Opens the connection with the chosen devices and pacing; the exit status on failure.
  [[nodiscard]] std::optional<int> Connect();

  // The node at a card path, listing every folder along it that is not listed yet; none when
  // something along the path is missing. A card that stops answering is noted in Failure().
  [[nodiscard]] NameTreeNode* Locate(std::string_view typed);

  // Lists a folder not listed yet. A listing that broke off is said on the error stream, with
  // what ended it and after how many entries: what was printed or used of it may be incomplete.
  TxResult List(NameTreeNode* folder);

  [[nodiscard]] bool IsFolder(NameTreeNode* node) const {
    return node != nullptr && model_.GetNodeKind(node) != kCardFile;
  }

  TransactionEngine& Engine() { return engine_; }
  CCardFolderTree& Model() { return model_; }
  CardOperations& Operations() { return operations_; }
  CardMessages& Messages() { return messages_; }
  TransferContext& Context() { return context_; }
  // What ended a listing early (TxTimeout, TxSendFailed), or TxOk.
  [[nodiscard]] TxResult Failure() const { return failure_; }

 private:
  CardToolIo& io_;
  const CommandOptions& options_;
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

// A card path as typed: "/" is taken for "\", a trailing separator is dropped, and the drive
// is "0:" in any case of letters.
[[nodiscard]] std::string CardPath(std::string_view typed);

// The parent folder's path and the last name of a typed card path.
[[nodiscard]] std::pair<std::string, std::string> SplitCardPath(std::string_view typed);

[[nodiscard]] std::string Upper(std::string_view text);

// The exit status of a step that failed with `failure`: 3 when the card stopped answering.
[[nodiscard]] int ExitOf(TxResult failure);
[[nodiscard]] int ExitOf(const TransferReport& report);

// The exit status for a path that was not found (said as message 6): the card may simply have
// stopped answering.
[[nodiscard]] int NotFound(Session& session, std::string_view path);

}  // namespace vantrel::cli
