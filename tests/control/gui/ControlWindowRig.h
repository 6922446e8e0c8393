#pragma once
// The Control window over a card served in the test process on the fake clock (StandInCard, with
// the stand-in's fault rules), and the messages the window shows, in a script. A test's rig
// derives from it: it makes the card's folders and files, connects, sets what the window is to
// open on, and opens the window.

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "control/gui/ControlDialog.h"
#include "shell/DialogMemory.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"

namespace vantrel::testing {

// The texts of the list's items, in order.
inline QStringList ListTexts(const QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

struct ControlWindowRig {
  ControlWindowRig() = default;
  ControlWindowRig(const ControlWindowRig&) = delete;
  ControlWindowRig& operator=(const ControlWindowRig&) = delete;

  // True once the engine is connected to the card; else `failed` says what went wrong.
  bool Connect(const std::vector<std::string>& faults = {}) {
    failed = card.Connect(faults);
    return failed.empty();
  }
  // The window at the size of a first run, shown.
  void Open() {
    window = std::make_unique<gui::CControlDlg>(card.Engine(), ui, memory, 560, 320, 176);
    window->show();
  }
  // The list's item of that text, or null.
  QListWidgetItem* Item(const QString& text) const {
    const QList<QListWidgetItem*> found = window->List()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }

  StandInCard card;
  std::string failed;
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  // What the program keeps between openings; the window writes it as it closes.
  DialogMemory memory;
  std::unique_ptr<gui::CControlDlg> window;
};

}  // namespace vantrel::testing
