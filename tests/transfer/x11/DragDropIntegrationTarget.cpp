// The drop side of the real drag test: the transfer dialog in Transmit mode over the stand-in's
// card (its session in process), on an X display. Once its window is shown it prints where the
// card list's middle is on the screen ("x y"), then waits for one drop there. It ends 0 when the
// dropped file (argument 1) has arrived on the card byte for byte with the transmit's closing
// message, 1 when the drop went otherwise, 2 when no drop came within its deadline.

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/ScriptedUserInterface.h"
#include "tests/support/StandInCard.h"
#include "transfer/gui/CardDrop.h"
#include "transfer/gui/CardPane.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/FileIconList.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FILE-THAT-WILL-BE-DROPPED\n";
    return 1;
  }
  const std::filesystem::path dropped = argv[1];
  using namespace vantrel;
  SetLanguage(kLanguageEnglish);
  testing::StandInCard card;
  const std::string failed = card.Connect();
  if (!failed.empty()) {
    std::cerr << failed << "\n";
    return 1;
  }
  ScriptedUserInterface scripted;
  UserInterface ui = scripted.Interface();
  std::string currentFolder;
  TransferContext context{card.Engine(), ui, currentFolder};
  gui::CFileIconList icons;
  icons.Create();
  gui::CTransmitDlg dialog(gui::kTransmitModeTransmit, context, {}, icons);
  dialog.SetComputerFolder(std::filesystem::temp_directory_path().string());
  dialog.move(320, 0);
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog, 30000)) {
    std::cerr << "the dialog was not shown\n";
    return 1;
  }
  QWidget* viewport = dialog.CardPane()->List()->viewport();
  const QPoint middle = viewport->mapToGlobal(viewport->rect().center());
  std::cout << middle.x() << ' ' << middle.y() << std::endl;

  int status = 2;
  QObject::connect(dialog.Drop(), &gui::CCardDrop::DropHandled, &app, [&] {
    const std::string arrived = ReadText(card.Card() / dropped.filename());
    const bool whole = std::filesystem::exists(card.Card() / dropped.filename()) && arrived == ReadText(dropped);
    const bool told = scripted.MessageNumbers() == std::vector<int>{kMessageTransmitted};
    if (!whole) std::cerr << "the dropped file is not on the card as it was sent\n";
    if (!told) {
      std::cerr << "messages:";
      for (int number : scripted.MessageNumbers()) std::cerr << ' ' << number;
      std::cerr << "\n";
    }
    status = whole && told ? 0 : 1;
    app.quit();
  });
  QTimer::singleShot(60000, &app, [&] {
    std::cerr << "no drop came within a minute\n";
    app.quit();
  });
  app.exec();
  return status;
}
