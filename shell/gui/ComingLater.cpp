/*
 * Builds the note for a command whose window comes later, naming that window by its skin button's
 * tool tip, or leaving the name empty when the command has no button.
 */
#include "shell/gui/ComingLater.h"

#include "shell/Language.h"
#include "shell/MainWindow.h"
#include "shell/gui/Texts.h"

namespace vantrel::gui {

QString ComingLaterText(int command, int language) {
  const auto button = SkinButtonOf(command);
  // The English tool tip is read 1000 ids after the Japanese one.
  const QString window =
      button ? ToQString(LoadString(button->toolTip + (language == kLanguageEnglish ? 1000 : 0))) : QString();
  return language == kLanguageEnglish
             ? QStringLiteral("The %1 window is coming in a later version of Vantrel.").arg(window)
             : QStringLiteral("「%1」の画面は今後のバージョンで追加されます。").arg(window);
}

}  // namespace vantrel::gui
