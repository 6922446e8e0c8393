#include "app/gui/MainFrame.h"

#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "app/MainWindow.h"
#include "app/Menus.h"
#include "app/gui/VantrelView.h"
#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

CMainFrame::CMainFrame(int language, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("mainFrame"));
  // Caption, system menu and minimize box only: the skin has one size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  const int offset = language == kLanguageEnglish ? kStringEnglishOffset : 0;
  setWindowTitle(ToQString(LoadString(kStringProgramName + offset)));
  setWindowIcon(LoadIcon(kIconProgram));

  view_ = new CVantrelView(this);
  setCentralWidget(view_);
  BuildMenu(language);
  // The frame takes exactly the view's size plus the menu bar and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void CMainFrame::BuildMenu(int language) {
  QMenu* menu = nullptr;
  for (const MenuEntry& entry : MenuEntries(MenuIdOf(language))) {
    switch (entry.kind) {
      case MenuEntryKind::Popup:
        menu = menuBar()->addMenu(ToQString(entry.text));
        break;
      case MenuEntryKind::Separator:
        if (menu != nullptr) menu->addSeparator();
        break;
      case MenuEntryKind::Command: {
        if (menu == nullptr) break;
        QAction* action = menu->addAction(ToQString(entry.text));
        action->setObjectName(QString::number(entry.command));
        action->setProperty("commandId", entry.command);
        action->setCheckable(entry.checkable);
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        break;
      }
    }
  }
}

QAction* CMainFrame::Action(int command) const {
  return menuBar()->findChild<QAction*>(QString::number(command));
}

void CMainFrame::OnCommand(int command) {
  if (command == kCommandExit) {
    close();
    return;
  }
  view_->RunCommand(command);
}

void CMainFrame::CentreOnScreen() {
  // The menu bar takes its height when polished; the frame's size must be final before it is
  // centred.
  ensurePolished();
  menuBar()->ensurePolished();
  layout()->activate();
  adjustSize();
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  // The window's own rectangle: its frame is not known before it is shown.
  QRect window = geometry();
  window.moveCenter(screen->availableGeometry().center());
  setGeometry(window);
}

void CMainFrame::BringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

}  // namespace vantrel::gui
