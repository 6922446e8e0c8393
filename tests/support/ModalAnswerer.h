#pragma once
// Answers the modal windows a widget test opens: each time a window is shown, `act` runs on the
// modal window on top once the window's own event loop is running, as a user's click would.

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace vantrel::testing {

class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(std::function<void(QWidget&)> act) : act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~ModalAnswerer() override { qApp->removeEventFilter(this); }

  int Answered() const { return answered_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) {
      QTimer::singleShot(0, this, [this] {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        ++answered_;
        act_(*modal);
      });
    }
    return false;
  }

  // Clicks the button whose object name is `id` in `window`. Without one it closes the window,
  // so that a failing test ends instead of waiting for an answer.
  static bool Press(QWidget& window, const char* id) {
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(id));
    if (button == nullptr) {
      window.close();
      return false;
    }
    button->click();
    return true;
  }

 private:
  std::function<void(QWidget&)> act_;
  int answered_ = 0;
};

}  // namespace vantrel::testing
