#pragma once
// The main window: a fixed-size frame with the program name as its title, the menu bar of the
// language, and the view as its whole client area. Exit closes the window; every other menu
// command runs through the view, one command at a time.

#include <QMainWindow>

namespace vantrel::gui {

class CVantrelView;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  // `language`: kLanguageJapanese or kLanguageEnglish; picks menu 128 or 129.
  explicit CMainFrame(int language, QWidget* parent = nullptr);

  CVantrelView* View() const { return view_; }
  // The menu item that sends `command`, or null.
  QAction* Action(int command) const;

  // Centres the window on the screen it is on.
  void CentreOnScreen();
  // Brings the window to the front, as a second start asks.
  void BringForward();

 private:
  void BuildMenu(int language);
  void OnCommand(int command);

  CVantrelView* view_ = nullptr;
};

}  // namespace vantrel::gui
