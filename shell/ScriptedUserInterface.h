#pragma once
// A user interface for tests and headless runs: it records what the logic showed and answers
// from a script. Messages may come from a worker thread while the test thread reads the
// record, so every member is guarded by one mutex.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/UserInterface.h"

namespace vantrel {

class ScriptedUserInterface final : public MessagePresenter, public BusyCursor {
 public:
  struct ShownMessage {
    int number = 0;
    std::optional<std::string> argument;
  };

  ScriptedUserInterface();

  // The answer to the next message box. Without a scripted answer a box is answered as a
  // user pressing its default button would: OK (1), or Yes (6) for the overwrite question.
  void QueueAnswer(int result);
  // The Cancel button is pressed when the progress reaches `percent` (or more).
  void CancelAtPosition(int percent);
  // The Cancel button is pressed just before the `query`-th cancel query (1 = the first).
  void CancelAtQuery(int query);
  // The wait window's Cancel is pressed just before its `query`-th cancel query (1 = the first,
  // counted over every wait window shown).
  void CancelWaitAtQuery(int query);
  // Runs on the window thread each time the logic lets the wait window handle its events
  // while a card step runs (for example to handle a test's own events meanwhile).
  void OnWaitTick(std::function<void()> hook);
  // Runs on the thread that shows message `number`, before the box answers (for example to
  // check what the logic has done so far).
  void OnMessage(std::function<void(int number)> hook);

  std::vector<ShownMessage> Messages() const;
  std::vector<int> MessageNumbers() const;
  std::vector<int> Positions() const;
  std::vector<std::string> WaitTexts() const;
  // Everything in order, for tests of ordering: "message 3", "wait create", "wait text ...",
  // "wait destroy", "progress create 1", "progress 50", "progress destroy", "busy begin", ...
  std::vector<std::string> Events() const;
  int ProgressMode() const;
  bool ProgressOpen() const;
  bool WaitOpen() const;
  int BusyDepth() const;

  UserInterface Interface() { return UserInterface{*this, wait_, progress_, *this}; }

  int ShowMessage(int number, std::optional<std::string_view> argument = std::nullopt) override;
  void Begin() override;
  void End() override;

 private:
  class Wait final : public WaitWindow {
   public:
    explicit Wait(ScriptedUserInterface& owner) : owner_(owner) {}
    bool Create() override;
    void SetText(std::string_view text) override;
    void ProcessPendingEvents() override;
    void ProcessNonInputEvents() override;
    bool CancelRequested() override;
    void Destroy() override;

   private:
    ScriptedUserInterface& owner_;
  };

  class Progress final : public ProgressWindow {
   public:
    explicit Progress(ScriptedUserInterface& owner) : owner_(owner) {}
    bool Create(int mode) override;
    void SetPosition(int percent) override;
    bool CancelRequested() override;
    void Destroy() override;

   private:
    ScriptedUserInterface& owner_;
  };

  Wait wait_;
  Progress progress_;
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::function<void(int)> messageHook_;
  std::function<void()> waitTickHook_;
  std::optional<int> cancelWaitAtQuery_;
  int waitCancelQueries_ = 0;
  std::vector<ShownMessage> messages_;
  std::vector<int> positions_;
  std::vector<std::string> waitTexts_;
  std::vector<std::string> events_;
  std::optional<int> cancelAtPosition_;
  std::optional<int> cancelAtQuery_;
  int cancelQueries_ = 0;
  bool cancelPending_ = false;
  int progressMode_ = 0;
  bool progressOpen_ = false;
  bool waitOpen_ = false;
  int busyDepth_ = 0;
};

}  // namespace vantrel
