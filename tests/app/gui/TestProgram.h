#pragma once
// The whole program as a test starts it: its INI file and the user's settings where the test
// keeps them, a single-copy key of the test's own, so that it meets neither a running program
// nor another test, and no splash. The program binds libPortlink.so beside the executable
// unless the test puts a port library of its own in `bindLibrary`.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <filesystem>

#include "app/gui/VantrelApp.h"
#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "shell/UserInterface.h"

namespace vantrel::testing {

// `keyName` names the test in the single-copy key.
inline gui::AppEnvironment ProgramEnvironment(const std::filesystem::path& iniPath,
                                              const std::filesystem::path& storePath, const QString& keyName,
                                              int language = kLanguageEnglish) {
  gui::AppEnvironment env = gui::AppEnvironment::ForProgram();
  env.iniPath = iniPath.string();
  env.storePath = storePath.string();
  env.instanceKey = QStringLiteral("%1-%2").arg(keyName).arg(QCoreApplication::applicationPid());
  env.language = language;
  env.splashTime = 0;
  return env;
}

// The same, with the numbered messages and the windows of a connection answered by a script
// and the texts the program shows collected. `env` may be changed before the program is made
// from it.
struct ScriptedProgram {
  ScriptedProgram(const std::filesystem::path& iniPath, const std::filesystem::path& storePath,
                  const QString& keyName, int language = kLanguageEnglish)
      : env(ProgramEnvironment(iniPath, storePath, keyName, language)) {
    env.messages = &ui;
    env.ui = &face;
    env.showText = [this](const QString& text) { texts << text; };
  }
  ScriptedProgram(const ScriptedProgram&) = delete;
  ScriptedProgram& operator=(const ScriptedProgram&) = delete;

  ScriptedUserInterface ui;
  UserInterface face = ui.Interface();
  QStringList texts;
  gui::AppEnvironment env;
};

}  // namespace vantrel::testing
