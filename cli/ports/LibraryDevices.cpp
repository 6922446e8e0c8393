#include "cli/ports/LibraryDevices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QThread>
#include <QTimer>

namespace vantrel::cli {
namespace {

// The process's widget application; an off-screen one when there is none yet, so that no
// window ever shows and no display is needed.
QApplication* Application() {
  if (QCoreApplication::instance() != nullptr) {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
  }
  static int argc = 3;
  static char name[] = "vantrel-cli";
  static char option[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {name, option, platform, nullptr};
  // Kept to the end of the process: the dialog may be asked for again, and the toolkit's
  // plugins outlive any scope of the tool's.
  return new QApplication(argc, argv);
}

std::vector<std::string> Items(const QComboBox& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.itemText(i).toStdString());
  return items;
}

// The toolkit's remarks while it runs off screen (window features the platform lacks, a
// missing runtime folder) are not for the user of a terminal tool.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

std::optional<MidiDevices> ReadLibraryDevices(PortLibrary& port) {
  const QtMessageHandler previous = qInstallMessageHandler(Quiet);
  QApplication* application = Application();
  if (application == nullptr || QThread::currentThread() != application->thread()) {
    qInstallMessageHandler(previous);
    return std::nullopt;
  }
  std::optional<MidiDevices> devices;
  // The dialog is modal: the look at it runs inside its own event loop, once it is shown. A
  // library that shows nothing leaves the look unfired, and it ends with this call.
  QTimer look;
  look.setSingleShot(true);
  QObject::connect(&look, &QTimer::timeout, [&devices] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    const auto* inputs = dialog->findChild<QComboBox*>(QStringLiteral("1002"));
    const auto* outputs = dialog->findChild<QComboBox*>(QStringLiteral("1003"));
    if (inputs != nullptr && outputs != nullptr) devices = MidiDevices{Items(*inputs), Items(*outputs)};
    dialog->reject();
  });
  look.start(0);
  port.SelectDevice(nullptr, nullptr, nullptr);
  qInstallMessageHandler(previous);
  return devices;
}

}  // namespace vantrel::cli
