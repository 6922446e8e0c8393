#include "app/gui/VantrelApp.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>

#include "app/Menus.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/MainFrame.h"
#include "app/gui/QtUserInterface.h"
#include "app/gui/SingleInstance.h"
#include "app/gui/SplashDialog.h"
#include "app/gui/VantrelView.h"
#include "control/gui/ControlDialog.h"
#include "control/gui/ControlDrop.h"
#include "protocol/Connection.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/StringNumbers.h"
#include "smf/gui/SmfConvertDialog.h"
#include "transfer/BackupRun.h"
#include "transfer/gui/TransmitDialog.h"
#include "widgets/BitmapDrawing.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/TextBox.h"
#include "widgets/Texts.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {
namespace {

std::unique_ptr<PortLibrary> BindPortLibrary() {
  auto binding = std::make_unique<CPortBinding>();
  if (!binding->Bind()) return nullptr;
  return binding;
}

}  // namespace

AppEnvironment AppEnvironment::ForProgram() {
  AppEnvironment env;
  env.iniPath = IniFilePath();
  env.storePath = UserStorePath();
  env.instanceKey = SingleInstance::DefaultKey();
  env.language = -1;
  env.splashTime = kSplashTime;
  env.bindLibrary = BindPortLibrary;
  return env;
}

CVantrelApp::CVantrelApp(AppEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
  if (!env_.showText) env_.showText = [this](const QString& text) { ShowTextBox(frame_.get(), text); };
  if (!env_.openUrl) env_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (!env_.chooseFolder) {
    env_.chooseFolder = [](QWidget* owner, const QString& title, const QString& start) {
      return QFileDialog::getExistingDirectory(owner, title, start);
    };
  }
}

CVantrelApp::~CVantrelApp() { ExitInstance(); }

QtUserInterface& CVantrelApp::OwnInterface() {
  if (!ownUi_) ownUi_ = std::make_unique<QtUserInterface>();
  return *ownUi_;
}

MessagePresenter& CVantrelApp::Messages() {
  return env_.messages != nullptr ? *env_.messages : OwnInterface();
}

UserInterface& CVantrelApp::Interface() { return env_.ui != nullptr ? *env_.ui : OwnInterface().Get(); }

CVantrelApp::StartResult CVantrelApp::InitInstance() {
  // The INI file beside the executable: pacing and file types, read only.
  ReadIniSettings(ProfileFile::Load(env_.iniPath), settings_);

  SetLanguage(env_.language);
  programName_ = LoadQString(kStringProgramName);
  LoadToolkitTexts();

  instance_ = std::make_unique<SingleInstance>(env_.instanceKey);
  if (!instance_->Claim()) {
    Messages().ShowMessage(kStringAlreadyRunning);
    (void)instance_->AskFirstToShow();  // this one ends either way
    return StartResult::kAlreadyRunning;
  }

  library_ = env_.bindLibrary ? env_.bindLibrary() : nullptr;
  if (!library_) {
    const QByteArray name = programName_.toUtf8();
    Messages().ShowMessage(kMessagePortLibraryMissing,
                           std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
    return StartResult::kNoLibrary;
  }

  if (!env_.storePath.empty()) ReadUserSettings(ProfileFile::Load(env_.storePath), settings_);
  library_->SetDeviceId(PORTLINK_KIND_INPUT, static_cast<std::uint32_t>(settings_.inId));
  library_->SetDeviceId(PORTLINK_KIND_OUTPUT, static_cast<std::uint32_t>(settings_.outId));
  engine_ = std::make_unique<TransactionEngine>(*library_, clock_);
  engine_->SetPacing(settings_.intervalTime, settings_.intervalByteCount);

  icons_ = std::make_unique<CFileIconList>();
  icons_->Create();
  // Without a colour table the palette is black and the pictures, which carry their own
  // colours, still draw; nothing here can run out.
  CreateSharedPalette();

  if (env_.splashTime > 0) {
    CSplashDlg splash(programName_, env_.splashTime);
    splash.exec();
  }

  MakeDialogFont();

  frame_ = std::make_unique<CMainFrame>(LanguageIndex());
  frame_->View()->SetCommandHandler([this](int command) { OnCommand(command); });
  if (QAction* item = frame_->Action(kCommandVerifyAfterTransmit)) item->setChecked(settings_.verifyAfterTransmit);
  connect(instance_.get(), &SingleInstance::ShowRequested, frame_.get(), &CMainFrame::BringForward);
  frame_->CentreOnScreen();
  frame_->show();

  startupComplete_ = true;
  return StartResult::kRunning;
}

void CVantrelApp::ExitInstance() {
  if (ended_) return;
  ended_ = true;
  frame_.reset();
  // At exit there is no window left to say it in; the next start reads the defaults.
  if (startupComplete_) (void)SaveWorkingSettings(env_.storePath, settings_);
  engine_.reset();
  // Closes both ports and unloads the library.
  library_.reset();
  icons_.reset();
  FreeSharedPalette();
  ownUi_.reset();
  instance_.reset();
}

void CVantrelApp::OnCommand(int command) {
  switch (command) {
    case kCommandReceive:
    case kCommandTransmit:
      TransferCommand(command);
      break;
    case kCommandControl:
      ControlCommand();
      break;
    case kCommandBackUpCard:
      BackUpCard();
      break;
    case kCommandSmfConvert:
      SmfConvert();
      break;
    case kCommandMidiPortSetup:
      MidiPortSetup();
      break;
    case kCommandAbout:
      OnAbout();
      break;
    case kCommandManual:
      OnManual();
      break;
    case kCommandVerifyAfterTransmit:
      // Kept with the other settings at exit; the check mark follows the setting.
      settings_.verifyAfterTransmit = !settings_.verifyAfterTransmit;
      if (QAction* item = frame_->Action(command)) item->setChecked(settings_.verifyAfterTransmit);
      break;
    default:
      break;
  }
}

void CVantrelApp::ControlCommand() {
  if (engine_ == nullptr) return;
  // A failed connection has said why; the window does not open.
  if (!OpenConnectionOffThread(*engine_, Interface())) return;
  {
    CControlDlg control(*engine_, Interface(), dialogMemory_, settings_.ctrlDlgWidth, settings_.ctrlDlgHeight,
                        settings_.ctrlDlgTreeWidth, frame_.get());
    control.Drop()->SetVerifyAfterTransmit(settings_.verifyAfterTransmit);
    control.exec();
    // Written with the other settings at exit.
    settings_.ctrlDlgWidth = control.Width();
    settings_.ctrlDlgHeight = control.Height();
    settings_.ctrlDlgTreeWidth = control.TreeWidth();
  }
  CloseConnection(*engine_);
}

void CVantrelApp::SmfConvert() {
  // No connection: the conversion happens on the computer alone. The view keeps the button
  // pressed while the dialog is open.
  SmfConvertEnvironment environment;
  environment.messages = &Messages();
  environment.progress = &Interface().progress;
  environment.places = env_.places;
  environment.memory = &dialogMemory_;
  CSmfConvertDlg dialog(settings_.currentFolder, std::move(environment), frame_.get());
  dialog.Run();
  settings_.currentFolder = dialog.ResultPath();
}

void CVantrelApp::TransferCommand(int command) {
  if (engine_ == nullptr) return;
  if (!OpenConnectionOffThread(*engine_, Interface())) return;
  {
    TransferContext context{*engine_, Interface(), settings_.currentFolder};
    context.verifyAfterTransmit = settings_.verifyAfterTransmit;
    const int mode = command == kCommandReceive ? kTransmitModeReceive : kTransmitModeTransmit;
    CTransmitDlg dialog(mode, context, dialogMemory_, settings_.fileTypes, *icons_, frame_.get());
    dialog.SetTextShower(env_.showText);
    dialog.SetComputerFolder(settings_.currentFolder);
    dialog.RunModal();
    settings_.currentFolder = dialog.ComputerFolder();
  }
  CloseConnection(*engine_);
}

void CVantrelApp::BackUpCard() {
  if (engine_ == nullptr) return;
  // The folder panel would look at its first folder on this thread: one on a share that has
  // stopped answering is looked at here first, with the window still painting, and left out.
  ComputerPlaces places = env_.places;
  places.clock = &WindowClockOr(places.clock);
  const std::string& folder = settings_.currentFolder;
  const bool answers = !folder.empty() && FolderAnswers(folder, places);
  const QString chosen = env_.chooseFolder(frame_.get(), LoadQString(kStringBackUpCardTitle),
                                           answers ? QString::fromStdString(folder) : QString());
  if (chosen.isEmpty()) return;
  const std::string destination = chosen.toStdString();
  if (!OpenConnectionOffThread(*engine_, Interface())) return;
  BackupResult result;
  {
    TransferContext context{*engine_, Interface(), settings_.currentFolder};
    result = RunBackup(context, destination);
  }
  CloseConnection(*engine_);
  if (result.started) env_.showText(ToQString(BackupSummaryText(result.summary, destination)));
}

void CVantrelApp::LoadToolkitTexts() {
  // The toolkit's own parts (the computer pane's file panel, standard buttons) speak the user's
  // language too. Without its translation package they stay in English, which still works.
  if (LanguageIndex() != kLanguageJapanese) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  QCoreApplication::installTranslator(translator.get());
  toolkitTexts_ = std::move(translator);
}

void CVantrelApp::MidiPortSetup() {
  if (!library_) return;
  const std::string title(LoadString(kStringPortSetupTitle + LanguageOffset()));
  // The library answers 1 for OK and for Cancel alike; the numbers in use are written either way.
  if (!library_->SelectDevice(title.c_str(), nullptr, nullptr)) return;
  settings_.inId = static_cast<int>(library_->GetDeviceId(PORTLINK_KIND_INPUT));
  settings_.outId = static_cast<int>(library_->GetDeviceId(PORTLINK_KIND_OUTPUT));
  // Not said when it fails: the ports chosen hold until the program ends.
  (void)SaveMidiDevices(env_.storePath, settings_.inId, settings_.outId);
}

void CVantrelApp::OnAbout() {
  CAboutDlg about(LanguageIndex(), frame_.get());
  about.exec();
}

void CVantrelApp::OnManual() {
  const QString path = ManualPath();
  const ManualOutcome outcome = OpenManual(path, env_.openUrl);
  if (outcome != ManualOutcome::kOpened) env_.showText(ManualProblemText(outcome, path, LanguageIndex()));
}

}  // namespace vantrel::gui
