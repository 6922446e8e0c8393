#pragma once
// The main window's client area: the skin picture with the four picture buttons and their tool
// tips. It runs every command of the window one at a time: the command's picture button shows
// its pressed look for the whole of the command, whether the button or the menu started it, and
// a command asked for while another runs (a click queued behind a modal window) is dropped.

#include <QWidget>

#include <array>
#include <functional>

namespace vantrel::gui {

class CSkinButton;

class CVantrelView : public QWidget {
  Q_OBJECT

 public:
  // Runs one command to its end (its modal window closed).
  using CommandHandler = std::function<void(int command)>;

  explicit CVantrelView(QWidget* parent = nullptr);

  void SetCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
  // False when another command was still running and this one did not start.
  bool RunCommand(int command);
  bool CommandRunning() const { return running_ != 0; }
  int RunningCommand() const { return running_; }

  CSkinButton* Button(int command) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<CSkinButton*, 4> buttons_{};
  CommandHandler handler_;
  bool hasSkin_ = false;
  int running_ = 0;
};

}  // namespace vantrel::gui
