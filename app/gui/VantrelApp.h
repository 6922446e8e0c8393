#pragma once
// The program's application object: start-up in its fixed order, the commands that belong to
// the program rather than a window (MIDI Port Setup, About, Manual, and the connection around
// the Receive, Transmit and Control windows, and the card's backup), and the end. User-interface thread only.
//
// Settings are read once at start-up and written at the end, and only after a start-up that
// completed: a second copy, or a copy without its port library, writes nothing. The port
// numbers are the exception: MIDI Port Setup writes them at once.

#include <QObject>
#include <QString>
#include <QTranslator>

#include <functional>
#include <memory>
#include <string>

#include "app/gui/Manual.h"
#include "browse/ComputerFolder.h"
#include "protocol/Clock.h"
#include "protocol/PortBinding.h"
#include "protocol/TransactionEngine.h"
#include "shell/DialogMemory.h"
#include "shell/Settings.h"
#include "shell/UserInterface.h"

namespace vantrel::gui {

class CFileIconList;
class CMainFrame;
class QtUserInterface;
class SingleInstance;

// Everything start-up reaches outside the process, so tests can put their own in its place.
struct AppEnvironment {
  std::string iniPath;
  std::string storePath;
  QString instanceKey;
  int language = -1;  // -1: from the system
  int splashTime = 0;  // milliseconds; 0 shows no splash
  // The bound port library, or null when it cannot be bound.
  std::function<std::unique_ptr<PortLibrary>()> bindLibrary;
  // The numbered message boxes and the windows of a connection; null: the program's own.
  MessagePresenter* messages = nullptr;
  UserInterface* ui = nullptr;
  // A box with a text of the shell's own (the manual's problems, the transfer dialog's notes).
  std::function<void(const QString& text)> showText;
  UrlOpener openUrl;  // empty: the desktop's
  // Asks for a computer folder, starting at `start`; empty when the user cancels. Empty: the
  // toolkit's folder dialog.
  std::function<QString(QWidget* owner, const QString& title, const QString& start)> chooseFolder;
  // Where the program looks at the computer (its volumes, folders and the clock their answers
  // are waited for on); empty members: the system's, waited for on the window thread's clock.
  ComputerPlaces places;

  // The real program: files beside the executable and in the user's config folder, the
  // system's language, the splash, libPortlink.so beside the executable.
  static AppEnvironment ForProgram();
};

class CVantrelApp : public QObject {
  Q_OBJECT

 public:
  enum class [[nodiscard]] StartResult { kRunning, kAlreadyRunning, kNoLibrary };

  explicit CVantrelApp(AppEnvironment environment, QObject* parent = nullptr);
  ~CVantrelApp() override;

  StartResult InitInstance();
  // Writes the working settings when start-up completed, then releases the port library.
  void ExitInstance();

  // Every command of the main window except Exit.
  void OnCommand(int command);
  void SmfConvert();
  void MidiPortSetup();
  void OnAbout();
  void OnManual();

  CMainFrame* MainFrame() const { return frame_.get(); }
  SingleInstance* Instance() const { return instance_.get(); }
  AppSettings& Settings() { return settings_; }
  const QString& ProgramName() const { return programName_; }
  PortLibrary* Library() const { return library_.get(); }
  TransactionEngine* Engine() const { return engine_.get(); }
  bool StartupComplete() const { return startupComplete_; }

 private:
  // Control: the Control window inside the connection; its sizes go back into the settings.
  void ControlCommand();
  // The toolkit's own texts in the user's language, when the system has them.
  void LoadToolkitTexts();
  // Receive and Transmit: the transfer dialog inside the connection; the computer folder it
  // ends in becomes CurrentFolder.
  void TransferCommand(int command);
  // Back Up Card: a computer folder, then the whole card into it inside the connection, and the
  // summary; the folder becomes CurrentFolder.
  void BackUpCard();
  QtUserInterface& OwnInterface();
  MessagePresenter& Messages();
  UserInterface& Interface();

  AppEnvironment env_;
  AppSettings settings_;
  // What the Control, transfer and SMF Convert dialogs carry from one opening to the next in
  // this run; never stored.
  DialogMemory dialogMemory_;
  QString programName_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<PortLibrary> library_;
  SystemClock clock_;
  std::unique_ptr<TransactionEngine> engine_;
  std::unique_ptr<QtUserInterface> ownUi_;
  std::unique_ptr<CFileIconList> icons_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<QTranslator> toolkitTexts_;
  bool startupComplete_ = false;
  bool ended_ = false;
};

}  // namespace vantrel::gui
