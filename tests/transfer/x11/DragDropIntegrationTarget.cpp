// The program side of the real drag test: the transfer dialog in Transmit mode over the
// stand-in's card (its session in process), on an X display, its computer pane on an empty
// folder (argument 2). Once its window is shown it prints where the card list's middle is on the
// screen ("x y") and waits for a drop there. When the dropped file (argument 1) has arrived on
// the card byte for byte, it prints where that file's entry in the card list is and where the
// computer pane's file list is ("x y x y"), and waits for the entry to be dragged there. It ends
// 0 when the file has come back into the computer folder byte for byte, each batch with its
// closing message; 1 when a drop went otherwise; 2 when a drop did not come within its deadline.

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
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
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " FILE-THAT-WILL-BE-DROPPED EMPTY-COMPUTER-FOLDER\n";
    return 1;
  }
  const std::filesystem::path dropped = argv[1];
  const std::filesystem::path computer = argv[2];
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
  DialogMemory memory;
  gui::CTransmitDlg dialog(gui::kTransmitModeTransmit, context, memory, {}, icons);
  dialog.SetComputerFolder(computer.string());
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
  int drops = 0;
  const std::string sent = ReadText(dropped);
  auto stop = [&](int code) {
    status = code;
    app.quit();
  };
  auto told = [&](const std::vector<int>& expected) {
    if (scripted.MessageNumbers() == expected) return true;
    std::cerr << "messages:";
    for (int number : scripted.MessageNumbers()) std::cerr << ' ' << number;
    std::cerr << "\n";
    return false;
  };
  QObject::connect(dialog.Drop(), &gui::CCardDrop::DropHandled, &app, [&] {
    ++drops;
    if (drops == 1) {
      const std::filesystem::path arrived = card.Card() / dropped.filename();
      if (!std::filesystem::exists(arrived) || ReadText(arrived) != sent) {
        std::cerr << "the dropped file is not on the card as it was sent\n";
        return stop(1);
      }
      if (!told({kMessageTransmitted})) return stop(1);
      // The window was hidden for the batch; it is shown again before anything is pointed at.
      if (!QTest::qWaitForWindowExposed(&dialog, 30000)) return stop(1);
      QTreeWidget* list = dialog.CardPane()->List();
      const QList<QTreeWidgetItem*> entries =
          list->findItems(QString::fromStdString(dropped.filename().string()), Qt::MatchExactly);
      auto* files = dialog.ComputerPane()->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      if (entries.isEmpty() || files == nullptr) {
        std::cerr << "the card list does not show the file, or the computer pane has no list\n";
        return stop(1);
      }
      const QPoint entry = list->viewport()->mapToGlobal(list->visualItemRect(entries.front()).center());
      QWidget* filesViewport = files->viewport();
      const QPoint pane = filesViewport->mapToGlobal(filesViewport->rect().center());
      std::cout << entry.x() << ' ' << entry.y() << ' ' << pane.x() << ' ' << pane.y() << std::endl;
      return;
    }
    const std::filesystem::path back = computer / dropped.filename();
    if (!std::filesystem::exists(back) || ReadText(back) != sent) {
      std::cerr << "the card file dragged to the computer pane did not arrive as it is on the card\n";
      return stop(1);
    }
    stop(told({kMessageTransmitted, kMessageReceived}) ? 0 : 1);
  });
  QTimer::singleShot(90000, &app, [&] {
    std::cerr << "drop " << drops + 1 << " did not come within its deadline\n";
    app.quit();
  });
  app.exec();
  return status;
}
