// Shows one window of the program on its own and saves a picture of it, for the screenshots of
// the README and the manual. The overwrite question and the progress window appear only during
// a transfer, so the screenshot script shows them through this helper, with the program's own
// window code, in the language of the environment:
//   vantrel_show_window overwrite|progress OUTPUT.png

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/gui/OverwriteDialog.h"
#include "protocol/gui/ProgressDialog.h"
#include "shell/Language.h"
#include "shell/UserInterface.h"
#include "widgets/Texts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3 || (std::strcmp(argv[1], "overwrite") != 0 && std::strcmp(argv[1], "progress") != 0)) {
    std::fprintf(stderr, "usage: vantrel_show_window overwrite|progress OUTPUT.png\n");
    return 2;
  }
  vantrel::SetLanguage(-1);
  const QString output = QString::fromLocal8Bit(argv[2]);

  std::unique_ptr<QWidget> window;
  if (std::strcmp(argv[1], "overwrite") == 0) {
    auto question = std::make_unique<vantrel::gui::COverwriteDlg>();
    question->SetQuestion(vantrel::gui::ToQString(vantrel::MessageText(30, "WALTZ.MID")));
    question->show();
    window = std::move(question);
  } else {
    auto progress = std::make_unique<vantrel::gui::CProgressDlg>();
    if (!progress->Create(vantrel::kProgressReceive)) {
      std::fprintf(stderr, "vantrel_show_window: the progress window was not made\n");
      return 1;
    }
    progress->SetPosition(62);
    window = std::move(progress);
  }

  // The picture is taken from the window's own painting once it is on the screen.
  // exit, not quit: quit asks the windows to close first, and the progress window refuses.
  QTimer::singleShot(300, &app, [&] { QCoreApplication::exit(window->grab().save(output) ? 0 : 1); });
  const int status = app.exec();
  if (status != 0) std::fprintf(stderr, "vantrel_show_window: %s was not written\n", argv[2]);
  return status;
}
