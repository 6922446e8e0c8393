#pragma once
// The one-line edit that a card pane lays over a list or tree item to take a new name. It
// tells its owner that the edit has ended with one posted NameEditDoneEvent per start, whichever
// of Enter, Esc or the loss of focus comes first; Esc puts the initial text back first. Checking
// the name is the owner's task; the owner reads the text and destroys the edit afterwards.
//
// Threads: the window thread only. The event is posted, so the owner handles the end of the
// edit after the event in progress (for instance after the command that took the focus away).

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <optional>

namespace vantrel::gui {

class CNameEdit;

// The end of an edit (WM_NAMEEDIT_DONE): the text in the edit when it ended, and whether it
// ended with Esc (the text is then the initial text).
class NameEditDoneEvent final : public QEvent {
 public:
  static QEvent::Type EventType();

  NameEditDoneEvent(CNameEdit* edit, QString text, bool cancelled);

  CNameEdit* Edit() const { return edit_; }
  const QString& Text() const { return text_; }
  bool Cancelled() const { return cancelled_; }

 private:
  QPointer<CNameEdit> edit_;
  QString text_;
  bool cancelled_;
};

class CNameEdit final : public QLineEdit {
  Q_OBJECT

 public:
  explicit CNameEdit(QWidget* parent = nullptr);

  // The text Esc puts back and a start without text shows.
  void SetInitialText(const QString& text);
  const QString& InitialText() const { return initialText_; }

  // Shows `text` (or the initial text), selects it all and takes the focus; the end of this
  // edit will be posted to `owner`.
  void Start(QObject* owner, const std::optional<QString>& text = std::nullopt);

  bool Done() const { return done_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Finish(bool cancelled);

  QPointer<QObject> owner_;
  QString initialText_;
  // Set until Start: an edit that was never started reports nothing.
  bool done_ = true;
};

}  // namespace vantrel::gui
