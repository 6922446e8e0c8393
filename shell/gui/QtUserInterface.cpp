#include "shell/gui/QtUserInterface.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/gui/ProgressDialog.h"
#include "protocol/gui/WaitDialog.h"
#include "shell/Language.h"
#include "shell/gui/MessageBox.h"
#include "shell/gui/OwnerWindow.h"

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

// What a thread waiting for an answer shares with the window thread. Held by shared pointer
// so that a waiting thread outlives neither it nor the user interface's destruction.
struct QtUserInterface::Gate {
  struct Pending {
    int number = 0;
    std::optional<int> answer;
  };

  std::mutex mutex;
  std::condition_variable answered;
  bool closed = false;
  std::vector<std::shared_ptr<Pending>> pending;

  void Answer(const std::shared_ptr<Pending>& request, int result) {
    {
      std::lock_guard lock(mutex);
      if (!request->answer) request->answer = result;
      std::erase(pending, request);
    }
    answered.notify_all();
  }

  void Close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
      for (const auto& request : pending) {
        if (!request->answer) request->answer = UnansweredResult(request->number);
      }
      pending.clear();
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
  // After the event loop has ended no queued box would ever be shown.
  if (QCoreApplication::instance() != nullptr) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [gate = gate_] { gate->Close(); });
  }
}

QtUserInterface::~QtUserInterface() {
  gate_->Close();
  wait_->Destroy();
  progress_->Destroy();
  while (busyDepth_ > 0) ChangeCursorDepth(-1);
}

int QtUserInterface::ShowOnWindowThread(int number, std::optional<std::string_view> argument) {
  return ShowMessageBox(UsableParent(FindOwnerWindow(owner_)), number, argument);
}

int QtUserInterface::ShowMessage(int number, std::optional<std::string_view> argument) {
  if (OnWindowThread()) return ShowOnWindowThread(number, argument);
  if (QCoreApplication::instance() == nullptr) return UnansweredResult(number);

  const std::shared_ptr<Gate> gate = gate_;
  auto request = std::make_shared<Gate::Pending>();
  request->number = number;
  // The text is the caller's until this returns; the window thread gets its own copy.
  std::optional<std::string> copy;
  if (argument) copy.emplace(*argument);
  {
    // Posted under the lock, so that a Close on the window thread either comes first and is
    // seen here, or finds this request to release.
    std::lock_guard lock(gate->mutex);
    if (gate->closed) return UnansweredResult(number);
    gate->pending.push_back(request);
    QMetaObject::invokeMethod(
        this,
        [this, gate, request, number, copy] {
          {
            std::lock_guard lock(gate->mutex);
            if (request->answer) return;
          }
          const std::optional<std::string_view> text =
              copy ? std::optional<std::string_view>(*copy) : std::nullopt;
          gate->Answer(request, ShowOnWindowThread(number, text));
        },
        Qt::QueuedConnection);
  }

  std::unique_lock lock(gate->mutex);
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

void QtUserInterface::Begin() {
  if (OnWindowThread()) {
    ChangeCursorDepth(+1);
  } else if (QCoreApplication::instance() != nullptr) {
    QMetaObject::invokeMethod(this, [this] { ChangeCursorDepth(+1); }, Qt::QueuedConnection);
  }
}

void QtUserInterface::End() {
  if (OnWindowThread()) {
    ChangeCursorDepth(-1);
  } else if (QCoreApplication::instance() != nullptr) {
    QMetaObject::invokeMethod(this, [this] { ChangeCursorDepth(-1); }, Qt::QueuedConnection);
  }
}

}  // namespace vantrel::gui
