#pragma once
// The card operations: the requests that read and change the card, each bringing a card
// folder model up to date only once the instrument has confirmed. They show nothing and report
// through their results; the windows that call them decide what to tell the user.
// Called on one thread (the window thread, or a walk's worker); the connection is open while
// they run. Given a wait window, each operation runs as one card step on a worker thread
// (protocol/CardStep.h): the model is changed there, and the calling thread, which handles
// only its non-input events meanwhile, must not read it until the operation has returned.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "card/CardFolderTree.h"
#include "protocol/CardStep.h"
#include "protocol/TransactionEngine.h"
#include "shell/UserInterface.h"

namespace vantrel {

// The most entries a card folder can hold; a listing that goes on past them never ends.
inline constexpr std::uint32_t kMostFolderEntries = 65536;

// How a listing ended. It converts to the engine's result that ended it, so that a walk over
// the whole card can tell a card that stopped answering from the end of a folder.
struct [[nodiscard]] ListingResult {
  TxResult result = TxOk;    // TxRefused is the card's normal end of a folder
  bool capped = false;       // it went past kMostFolderEntries and was ended there
  std::uint32_t received = 0;

  operator TxResult() const { return result; }  // NOLINT: read as the engine's result
  // Every entry of the folder is in the model.
  bool Complete() const { return (result == TxOk || result == TxRefused) && !capped; }
  // The card did not answer the listing at all (time-out, lost answer, or a request that
  // could not be sent): the folder is not known to be empty, and the model kept what it had.
  bool NotAnswered() const { return !Complete() && !capped && received == 0; }
  // The user cancelled it: it ended with what had arrived, as one cut short.
  bool Cancelled() const { return result == TxCancelled; }
};

// A request whose answer never came (time-out, lost answer, the user's cancel) or that could not
// be sent: the card may or may not have acted on it.
inline bool CardDidNotAnswer(TxResult result) {
  return result == TxTimeout || result == TxSendFailed || result == TxCancelled;
}

// The message a window shows after a listing: none (0) for a whole folder, the connection message
// when the card did not answer at all, and "did not list all of %s" for a listing cut short.
int ListingMessage(const ListingResult& listing);
// The message after a change the card did not make: the connection message when it did not
// answer, `refused` when it said no, none (0) when the user cancelled it.
int FailureMessage(TxResult result, int refused);

class CardOperations {
 public:
  // `stepWindow` given: each operation runs on a worker thread while the calling (window)
  // thread handles its events through it, showing it with its Cancel when the card takes long.
  CardOperations(CCardFolderTree& tree, TransactionEngine& engine, BusyCursor& busy,
                 WaitWindow* stepWindow = nullptr, StepTiming timing = {})
      : tree_(tree), engine_(engine), busy_(busy), stepWindow_(stepWindow), timing_(std::move(timing)) {}

  // Lists a folder not yet listed (none: the card root) into the model and marks it listed.
  // A refusal, time-out or send failure ends the listing with what arrived so far; the result
  // says what ended it. When not even the first request was answered, the folder keeps what
  // the model held and stays unlisted. After a time-out it waits up to kCommandLimit for the
  // card's late answer and drops it. A listing that goes past kMostFolderEntries ends there,
  // as TxTimeout and capped: the card did not end it. A folder already listed is left as it is
  // (TxOk). `received`, when given, counts the entries the card delivered ("." and ".."
  // included; more than kMostFolderEntries when it went on too long).
  ListingResult ListFolder(NameTreeNode* folder, std::uint32_t* received = nullptr);
  // Lists the card root anew and every folder along `path` (letter case counts). The node at
  // the path, or none. The model is emptied only once the card answered the root's listing;
  // `listed`, when given, receives how the root's listing ended.
  [[nodiscard]] NameTreeNode* OpenPath(std::string_view path, ListingResult* listed = nullptr);
  // The node of the model at `path` (letter case ignored), or none; the card is not asked.
  NameTreeNode* FindNodeByPath(std::string_view path) const;
  // True when the card entry now has the new name; the node keeps its place. The card root
  // (and none) is refused without asking the card.
  [[nodiscard]] bool RenameEntry(NameTreeNode* node, std::string_view newName);
  // The new, unlisted folder node, or none when the card refused.
  [[nodiscard]] NameTreeNode* CreateFolder(NameTreeNode* parent, std::string_view name);
  // True when the card entry and its node (with everything below it) are gone. The card root
  // (and none) is refused without asking the card.
  [[nodiscard]] bool DeleteEntry(NameTreeNode* node);
  // The engine's result of the last rename, new folder or deletion: after a failure it tells a
  // refusal from a card that did not answer.
  TxResult LastResult() const { return last_; }
  // An operation is running on its worker: the caller's thread is handling its events inside
  // it. Whatever the windows do then must wait until it has returned.
  bool StepRunning() const { return stepRunning_; }

  // One thing the user asked for that takes several steps (opening a window lists the root, then
  // the folder it shows): once the user has cancelled one of them, the card is asked nothing
  // more for it, and each later operation ends at once as cancelled, touching neither card nor
  // model. Held on the calling thread for as long as the request lasts; may nest.
  class UserRequest {
   public:
    explicit UserRequest(CardOperations& operations) : operations_(operations) { ++operations_.requestDepth_; }
    ~UserRequest() {
      if (--operations_.requestDepth_ == 0) operations_.requestCancelled_ = false;
    }
    UserRequest(const UserRequest&) = delete;
    UserRequest& operator=(const UserRequest&) = delete;

   private:
    CardOperations& operations_;
  };

 private:
  ListingResult ListOnCard(NameTreeNode* folder, std::uint32_t* received);
  // Lists every folder along `path` below the card root, which has just been listed.
  NameTreeNode* OpenListedPath(std::string_view path);
  // Runs `body` as one card step: on a worker when there is a wait window, else at once.
  void Step(const std::function<void()>& body);
  // An operation asked for while a step runs (from an event handled meanwhile) touches neither
  // the card, whose engine is busy, nor the model, which the worker is changing: it ends at once
  // as cancelled.
  [[nodiscard]] bool RefusedWhileStepRuns();

  CCardFolderTree& tree_;
  TransactionEngine& engine_;
  BusyCursor& busy_;
  WaitWindow* stepWindow_;
  StepTiming timing_;
  bool stepRunning_ = false;
  TxResult last_ = TxOk;
  int requestDepth_ = 0;
  bool requestCancelled_ = false;  // a step of the user's request in progress was cancelled
};

// The longest request the card takes whole: its receive buffer, like the program's, holds
// 256 bytes.
inline constexpr std::size_t kLongestRequest = 256;
// The longest card path of a folder whose listing still fits a request, and of a file whose
// size (and so the file) can be asked for.
std::size_t LongestListedFolderPath();
std::size_t LongestReceivedFilePath();

// The folder above `folder` (its parent, or one further up) whose entries `folder` repeats
// entry for entry (names, attributes, sizes), when those entries hold a folder: the card is then
// listing one folder again inside itself, and going down would never end. None otherwise, and
// for a folder not yet listed.
NameTreeNode* RepeatedFolder(const CCardFolderTree& model, NameTreeNode* folder);

// Card names and paths as they may be shown: every control character (below 0x20, and 0x7F)
// as \xNN, so that no name the card reports can move the cursor, set the terminal's title or
// forge a line. Everything else, Shift_JIS included, stays as it is.
std::string ShownName(std::string_view name);

// The card's 8.3 names: letters, digits and $&#%'()-@_^{}~! only; a file name has a base of
// 1 to 8 of them and, after at most one ".", an extension of 0 to 3; a folder name is 1 to 8
// of them without a ".".
bool IsValidFileName(std::string_view name);
bool IsValidFolderName(std::string_view name);

}  // namespace vantrel
