#include <QApplication>

#include <cstdio>
#include <string_view>

#include "app/gui/VantrelApp.h"

int main(int argc, char** argv) {
  // Answered before the toolkit starts, so it needs no display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts("Vantrel " VANTREL_VERSION);
    return 0;
  }
  QApplication application(argc, argv);
  vantrel::gui::CVantrelApp program(vantrel::gui::AppEnvironment::ForProgram());
  switch (program.InitInstance()) {
    case vantrel::gui::CVantrelApp::StartResult::kRunning:
      break;
    case vantrel::gui::CVantrelApp::StartResult::kAlreadyRunning:
      return 0;  // the first copy goes on
    case vantrel::gui::CVantrelApp::StartResult::kNoLibrary:
      return 1;
  }
  const int status = application.exec();
  program.ExitInstance();
  return status;
}
