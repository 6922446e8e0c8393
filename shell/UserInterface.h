#pragma once
// What the logic asks of the user interface. The logic (engine, card operations, runs,
// converter) never touches a window: it talks to these small interfaces, which the program
// implements with Qt, the command-line tool with the terminal, and the tests with scripts
// (ScriptedUserInterface).

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The results of the program's message boxes, with the numbers the boxes return.
enum BoxResult : int {
  kBoxOk = 1,
  kBoxCancel = 2,
  kBoxYes = 6,
  kBoxNo = 7,
  kBoxYesToAll = 10,
};

// Modes of the progress window: which activity picture it shows.
enum ProgressMode : int {
  kProgressReceive = 1,
  kProgressTransmit = 2,
  kProgressConvert = 3,
};

class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // Shows numbered message `number`, its "%s" replaced by `argument` when one is given, in the
  // box its number calls for (OK; OK and Cancel; or the four overwrite answers) and returns the
  // box's result. Blocks until the user answers. May be called from any thread.
  virtual int ShowMessage(int number, std::optional<std::string_view> argument = std::nullopt) = 0;
};

// The small window shown while the instrument is being looked for, or while a card step takes
// its time, with its Cancel button.
class WaitWindow {
 public:
  virtual ~WaitWindow() = default;
  // Returns false when the window could not be made; the caller goes on without it.
  [[nodiscard]] virtual bool Create() = 0;
  virtual void SetText(std::string_view text) = 0;
  // Lets the user interface handle what has piled up while the caller was busy.
  virtual void ProcessPendingEvents() = 0;
  // The same while a card step runs on a worker: everything but the user's input, which waits
  // for later (except on the wait window itself while it is shown), so that nothing the user
  // does reaches the window that started the step.
  virtual void ProcessNonInputEvents() {}
  // Whether Cancel was pressed since the last query; the query clears it. A user interface
  // without the button never cancels.
  [[nodiscard]] virtual bool CancelRequested() { return false; }
  virtual void Destroy() = 0;
};

// The modeless progress window of a transfer or a conversion, with its Cancel button.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  [[nodiscard]] virtual bool Create(int mode) = 0;
  virtual void SetPosition(int percent) = 0;
  // Whether Cancel was pressed since the last query; the query clears it, so pressing Cancel
  // twice before a query counts once.
  [[nodiscard]] virtual bool CancelRequested() = 0;
  virtual void Destroy() = 0;
};

// The busy cursor shown while a card operation waits for the instrument.
class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  virtual void Begin() = 0;
  virtual void End() = 0;
};

// Shows the busy cursor for the lifetime of the scope.
class BusyCursorScope {
 public:
  explicit BusyCursorScope(BusyCursor& cursor) : cursor_(cursor) { cursor_.Begin(); }
  ~BusyCursorScope() { cursor_.End(); }
  BusyCursorScope(const BusyCursorScope&) = delete;
  BusyCursorScope& operator=(const BusyCursorScope&) = delete;

 private:
  BusyCursor& cursor_;
};

// The whole user interface as the logic sees it.
struct UserInterface {
  MessagePresenter& messages;
  WaitWindow& wait;
  ProgressWindow& progress;
  BusyCursor& busy;
};

}  // namespace vantrel
