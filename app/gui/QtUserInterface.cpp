#include "app/gui/QtUserInterface.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/gui/MessageBox.h"
#include "protocol/gui/ProgressDialog.h"
#include "protocol/gui/WaitDialog.h"
#include "shell/Language.h"
#include "widgets/OwnerWindow.h"

namespace vantrel::gui {

namespace {

bool OnWindowThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

// The answer of a box nobody could see: nothing is confirmed, nothing replaced.
int UnansweredResult(int number) {
  return MessageBoxKindOf(number) == MessageBoxKind::Ok ? kBoxOk : kBoxCancel;
}

}  // namespace

// What other threads hand to the window thread: the messages they wait for and the changes of
// the busy cursor they asked for. Everything passes under the one mutex; the event counter only
// wakes the window thread, whose event loop watches it. Held by shared pointer, so that a
// waiting thread keeps it (and the counter's descriptor) alive after the user interface is gone.
struct QtUserInterface::Gate {
  struct Request {
    int number = 0;
    std::optional<std::string> argument;
    std::optional<int> answer;
  };

  std::mutex mutex;
  std::condition_variable answered;
  bool closed = false;
  std::deque<std::shared_ptr<Request>> waiting;  // not shown yet
  std::vector<std::shared_ptr<Request>> open;    // not answered yet (waiting or shown)
  int cursorChange = 0;
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  ~Gate() {
    if (wake >= 0) ::close(wake);
  }

  // Called locked.
  void Wake() const {
    const std::uint64_t one = 1;
    // Cannot block, and a full counter already wakes the reader.
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
  }

  void Answer(const std::shared_ptr<Request>& request, int result) {
    {
      std::lock_guard lock(mutex);
      if (!request->answer) request->answer = result;
      std::erase(open, request);
    }
    answered.notify_all();
  }

  void Close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
      for (const auto& request : open) {
        if (!request->answer) request->answer = UnansweredResult(request->number);
      }
      open.clear();
      waiting.clear();
    }
    answered.notify_all();
  }
};

QtUserInterface::QtUserInterface(QWidget* owner)
    : owner_(owner),
      wait_(std::make_unique<CWaitDlg>(owner)),
      progress_(std::make_unique<CProgressDlg>(owner)),
      gate_(std::make_shared<Gate>()),
      face_{*this, *wait_, *progress_, *this} {
  if (QCoreApplication::instance() == nullptr || gate_->wake < 0) {
    // Nobody could ever show another thread's message.
    gate_->Close();
    return;
  }
  wakeNotifier_ = std::make_unique<QSocketNotifier>(gate_->wake, QSocketNotifier::Read);
  connect(wakeNotifier_.get(), &QSocketNotifier::activated, this, [this] { HandleOtherThreads(); });
  // After the event loop has ended no box for another thread would ever be shown.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          [gate = gate_] { gate->Close(); });
}

QtUserInterface::~QtUserInterface() {
  gate_->Close();
  wakeNotifier_.reset();
  wait_->Destroy();
  progress_->Destroy();
  while (busyDepth_ > 0) ChangeCursorDepth(-1);
}

void QtUserInterface::HandleOtherThreads() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(gate_->wake, &count, sizeof count);
  for (;;) {
    std::shared_ptr<Gate::Request> request;
    int cursorChange = 0;
    {
      std::lock_guard lock(gate_->mutex);
      cursorChange = std::exchange(gate_->cursorChange, 0);
      if (!gate_->waiting.empty()) {
        request = gate_->waiting.front();
        gate_->waiting.pop_front();
      }
    }
    for (; cursorChange > 0; --cursorChange) ChangeCursorDepth(+1);
    for (; cursorChange < 0; ++cursorChange) ChangeCursorDepth(-1);
    if (request == nullptr) return;
    // A box runs its own event loop, in which this may run again for the next request.
    const std::optional<std::string_view> argument =
        request->argument ? std::optional<std::string_view>(*request->argument) : std::nullopt;
    gate_->Answer(request, ShowOnWindowThread(request->number, argument));
  }
}

int QtUserInterface::ShowOnWindowThread(int number, std::optional<std::string_view> argument) {
  return ShowMessageBox(UsableParent(FindOwnerWindow(owner_)), number, argument);
}

int QtUserInterface::ShowMessage(int number, std::optional<std::string_view> argument) {
  if (OnWindowThread()) return ShowOnWindowThread(number, argument);

  const std::shared_ptr<Gate> gate = gate_;
  auto request = std::make_shared<Gate::Request>();
  request->number = number;
  // The text is the caller's until this returns; the window thread gets its own copy.
  if (argument) request->argument.emplace(*argument);
  std::unique_lock lock(gate->mutex);
  if (gate->closed) return UnansweredResult(number);
  gate->waiting.push_back(request);
  gate->open.push_back(request);
  gate->Wake();
  gate->answered.wait(lock, [&] { return request->answer.has_value(); });
  return *request->answer;
}

void QtUserInterface::ChangeCursorDepth(int change) {
  if (change > 0) {
    ++busyDepth_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (busyDepth_ > 0) {
    --busyDepth_;
    QApplication::restoreOverrideCursor();
  }
}

void QtUserInterface::ChangeCursorFromAnyThread(int change) {
  if (OnWindowThread()) {
    ChangeCursorDepth(change);
    return;
  }
  std::lock_guard lock(gate_->mutex);
  if (gate_->closed) return;
  gate_->cursorChange += change;
  gate_->Wake();
}

void QtUserInterface::Begin() { ChangeCursorFromAnyThread(+1); }

void QtUserInterface::End() { ChangeCursorFromAnyThread(-1); }

}  // namespace vantrel::gui
