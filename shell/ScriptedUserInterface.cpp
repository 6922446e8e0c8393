/*
 * Records in order, under one mutex, every message shown, busy bracket, and wait or progress
 * window event, and answers message boxes from a queue of scripted results. Tests can arm a cancel
 * at a progress position or at the nth cancel query, and register hooks that run when a message is
 * shown or a wait window ticks. The nested Wait and Progress objects write into their owner's
 * record, which the const accessors return as copies.
 */
#include "shell/ScriptedUserInterface.h"

#include <utility>

namespace vantrel {

namespace {
// The number MessageBoxKindOf puts in an Overwrite box; with no queued answer it gets kBoxYes and
// every other message kBoxOk.
constexpr int kOverwriteQuestion = 30;
}

// Wait and Progress keep a reference to this object and lock its mutex_, so all three share one
// record.
ScriptedUserInterface::ScriptedUserInterface() : wait_(*this), progress_(*this) {}

void ScriptedUserInterface::QueueAnswer(int result) {
  std::lock_guard lock(mutex_);
  answers_.push_back(result);
}

void ScriptedUserInterface::CancelAtPosition(int percent) {
  std::lock_guard lock(mutex_);
  cancelAtPosition_ = percent;
}

void ScriptedUserInterface::CancelAtQuery(int query) {
  std::lock_guard lock(mutex_);
  cancelAtQuery_ = query;
}

void ScriptedUserInterface::OnMessage(std::function<void(int)> hook) {
  std::lock_guard lock(mutex_);
  messageHook_ = std::move(hook);
}

int ScriptedUserInterface::ShowMessage(int number, std::optional<std::string_view> argument) {
  std::function<void(int)> hook;
  {
    std::lock_guard lock(mutex_);
    messages_.push_back({number, argument ? std::optional<std::string>(*argument) : std::nullopt});
    events_.push_back("message " + std::to_string(number));
    hook = messageHook_;
  }
  // The hook runs unlocked so that it may read the record.
  if (hook) hook(number);
  // The answer is taken only after the hook has run, so a hook may queue the answer for the very
  // message it is called for.
  std::lock_guard lock(mutex_);
  // Answers are used in queue order, one per message of any number, so they must be queued in the
  // order the messages will appear.
  if (!answers_.empty()) {
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return number == kOverwriteQuestion ? kBoxYes : kBoxOk;
}

void ScriptedUserInterface::Begin() {
  std::lock_guard lock(mutex_);
  ++busyDepth_;
  events_.push_back("busy begin");
}

void ScriptedUserInterface::End() {
  std::lock_guard lock(mutex_);
  --busyDepth_;
  events_.push_back("busy end");
}

bool ScriptedUserInterface::Wait::Create() {
  std::lock_guard lock(owner_.mutex_);
  owner_.waitOpen_ = true;
  owner_.events_.push_back("wait create");
  return true;
}

void ScriptedUserInterface::Wait::SetText(std::string_view text) {
  std::lock_guard lock(owner_.mutex_);
  owner_.waitTexts_.emplace_back(text);
  owner_.events_.push_back("wait text " + std::string(text));
}

void ScriptedUserInterface::Wait::ProcessPendingEvents() {}

// The hook is copied under the lock and called without it, so it may call back into this object
// without deadlock.
void ScriptedUserInterface::Wait::ProcessNonInputEvents() {
  std::function<void()> hook;
  {
    std::lock_guard lock(owner_.mutex_);
    hook = owner_.waitTickHook_;
  }
  if (hook) hook();
}

bool ScriptedUserInterface::Wait::CancelRequested() {
  std::lock_guard lock(owner_.mutex_);
  ++owner_.waitCancelQueries_;
  // With cancelWaitAtQuery_ at 3, queries 1 and 2 return false and query 3 returns true and
  // disarms the setting, so later queries return false.
  if (!owner_.cancelWaitAtQuery_ || owner_.waitCancelQueries_ < *owner_.cancelWaitAtQuery_) return false;
  owner_.cancelWaitAtQuery_.reset();
  owner_.events_.push_back("wait cancel");
  return true;
}

void ScriptedUserInterface::CancelWaitAtQuery(int query) {
  std::lock_guard lock(mutex_);
  cancelWaitAtQuery_ = query;
  // Restarting the count makes the query number count from this call.
  waitCancelQueries_ = 0;
}

void ScriptedUserInterface::OnWaitTick(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  waitTickHook_ = std::move(hook);
}

void ScriptedUserInterface::Wait::Destroy() {
  std::lock_guard lock(owner_.mutex_);
  owner_.waitOpen_ = false;
  owner_.events_.push_back("wait destroy");
}

bool ScriptedUserInterface::Progress::Create(int mode) {
  std::lock_guard lock(owner_.mutex_);
  owner_.progressMode_ = mode;
  owner_.progressOpen_ = true;
  owner_.events_.push_back("progress create " + std::to_string(mode));
  return true;
}

void ScriptedUserInterface::Progress::SetPosition(int percent) {
  std::lock_guard lock(owner_.mutex_);
  owner_.positions_.push_back(percent);
  owner_.events_.push_back("progress " + std::to_string(percent));
  // With cancelAtPosition_ at 50, a position of 40 does nothing and 60 marks a cancel pending,
  // which the next CancelRequested reports; the setting is then disarmed.
  if (owner_.cancelAtPosition_ && percent >= *owner_.cancelAtPosition_) {
    owner_.cancelPending_ = true;
    owner_.cancelAtPosition_.reset();
  }
}

bool ScriptedUserInterface::Progress::CancelRequested() {
  std::lock_guard lock(owner_.mutex_);
  ++owner_.cancelQueries_;
  // cancelQueries_ is not reset by CancelAtQuery, so the number counts progress queries from the
  // object's creation.
  if (owner_.cancelAtQuery_ && owner_.cancelQueries_ >= *owner_.cancelAtQuery_) {
    owner_.cancelPending_ = true;
    owner_.cancelAtQuery_.reset();
  }
  // Reading and clearing at once reports each pending cancel to exactly one query.
  return std::exchange(owner_.cancelPending_, false);
}

void ScriptedUserInterface::Progress::Destroy() {
  std::lock_guard lock(owner_.mutex_);
  owner_.progressOpen_ = false;
  owner_.events_.push_back("progress destroy");
}

// A copy is returned under the lock, so a test can read while another thread is still showing
// messages.
std::vector<ScriptedUserInterface::ShownMessage> ScriptedUserInterface::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<int> ScriptedUserInterface::MessageNumbers() const {
  std::lock_guard lock(mutex_);
  std::vector<int> numbers;
  for (const auto& m : messages_) numbers.push_back(m.number);
  return numbers;
}

std::vector<int> ScriptedUserInterface::Positions() const {
  std::lock_guard lock(mutex_);
  return positions_;
}

std::vector<std::string> ScriptedUserInterface::WaitTexts() const {
  std::lock_guard lock(mutex_);
  return waitTexts_;
}

std::vector<std::string> ScriptedUserInterface::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int ScriptedUserInterface::ProgressMode() const {
  std::lock_guard lock(mutex_);
  return progressMode_;
}

bool ScriptedUserInterface::ProgressOpen() const {
  std::lock_guard lock(mutex_);
  return progressOpen_;
}

bool ScriptedUserInterface::WaitOpen() const {
  std::lock_guard lock(mutex_);
  return waitOpen_;
}

int ScriptedUserInterface::BusyDepth() const {
  std::lock_guard lock(mutex_);
  return busyDepth_;
}

}  // namespace vantrel
