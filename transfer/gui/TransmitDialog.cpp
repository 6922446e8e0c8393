#include "transfer/gui/TransmitDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSettings>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>


#include "widgets/BitmapDrawing.h"
// The pane hands out its name edit, so the edit's class must be whole here.
#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "transfer/ReceiveRun.h"
#include "transfer/TransmitNames.h"
#include "transfer/TransmitRun.h"
#include "transfer/gui/CardDrop.h"
#include "transfer/gui/CardPane.h"
#include "widgets/DialogFont.h"
#include "widgets/NameEdit.h"
#include "widgets/TextBox.h"
#include "widgets/Texts.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

// The band between the panes that holds the direction picture and the buttons.
constexpr int kBandHeight = 96;
// The picture's room: the picture and the action button form one centred row.
constexpr QSize kPictureRoom{276, 96};
// The action button's vertical centre below the band's top.
constexpr int kButtonBandTop = 2;
constexpr int kButtonCentre = kButtonBandTop + 24;
// Template sizes in dialog units: the buttons, and the step from the action button to Cancel.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kCancelStep = 22;
// The toolbar host's size in pixels.
constexpr QSize kToolbarHostSize{100, 25};

struct DirectionPictures {
  int image;
  int mask;
};
// Normal, then highlighted, per mode.
constexpr DirectionPictures kReceivePictures[2] = {
    {kBitmapReceiveDirection, kBitmapReceiveDirectionMask},
    {kBitmapReceiveDirectionHighlighted, kBitmapReceiveDirectionHighlightedMask}};
constexpr DirectionPictures kTransmitPictures[2] = {
    {kBitmapTransmitDirection, kBitmapTransmitDirectionMask},
    {kBitmapTransmitDirectionHighlighted, kBitmapTransmitDirectionHighlightedMask}};

QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

void Name(QWidget* widget, int id, const QString& accessibleName) {
  widget->setObjectName(QString::number(id));
  widget->setProperty("controlId", id);
  widget->setAccessibleName(WithoutMnemonic(accessibleName));
}

bool IsEnter(const QKeyEvent* event) {
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
         (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

// --- the hover button ---

void CHoverButton::EndHover() { SetHovered(false); }

void CHoverButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  SetHovered(true);
}

void CHoverButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  SetHovered(false);
}

void CHoverButton::SetHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  emit HoverChanged(hovered);
}

// --- the band with the direction picture ---

class CTransmitDlg::DirectionBand final : public QWidget {
 public:
  DirectionBand(int mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setFixedHeight(kBandHeight);
    setAccessibleName(QStringLiteral("direction"));
  }

  void SetHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    update();
  }
  bool Highlighted() const { return highlighted_; }
  void SetPictureTop(int top) {
    pictureTop_ = top;
    update();
  }
  int PictureLeft() const { return pictureLeft_; }
  void SetPictureLeft(int left) {
    pictureLeft_ = left;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const DirectionPictures pictures =
        (mode_ == kTransmitModeReceive ? kReceivePictures : kTransmitPictures)[highlighted_ ? 1 : 0];
    // Where the mask is white the band's own colour shows through the picture.
    QImage room(kPictureRoom, QImage::Format_RGB32);
    room.fill(palette().color(QPalette::Button));
    {
      QPainter composer(&room);
      DrawBitmap(composer, pictures.mask, QPoint(0, 0), RasterOp::kAnd);
      DrawBitmap(composer, pictures.image, QPoint(0, 0), RasterOp::kOr);
    }
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    painter.drawImage(QPoint(pictureLeft_, pictureTop_), room);
  }

 private:
  const int mode_;
  bool highlighted_ = false;
  int pictureLeft_ = 0;
  int pictureTop_ = 0;
};

// --- the computer pane ---

namespace {

// The toolkit's panel, as it is made, goes to the place where a file panel of the user's was
// last (kept in the toolkit's own settings, shared by the user's programs) and looks at it on
// the window thread. A place that does not answer now is replaced there by the home folder
// before the panel is made.
void ForgetPanelPlaceThatDoesNotAnswer(const ComputerLookUps& computer) {
  QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
  const QString key = QStringLiteral("FileDialog/lastVisited");
  const QUrl last = settings.value(key).toUrl();
  if (!last.isLocalFile() || last.toLocalFile().isEmpty()) return;
  if (computer.IsFolder(last.toLocalFile().toStdString())) return;  // it answered
  settings.setValue(key, QUrl::fromLocalFile(QDir::homePath()));
}

}  // namespace

// The toolkit's file dialog as a widget. Its own acceptance would close it; here Enter and a
// double click on a file come to the transfer dialog instead, and its Cancel is the dialog's.
class CTransmitDlg::ComputerPaneDialog final : public QFileDialog {
 public:
  explicit ComputerPaneDialog(CTransmitDlg& owner) : QFileDialog(&owner), owner_(owner) {
    setWindowFlags(Qt::Widget);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setSizeGripEnabled(false);
    // Names alone, in columns, as an open-file panel starts; the Details view is a click away and
    // would cut its four columns short at this width.
    setViewMode(QFileDialog::List);
    if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) buttons->hide();
    if (auto* edit = NameEdit()) edit->installEventFilter(this);
  }

  QLineEdit* NameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
  QWidget* Part(const char* name) const { return findChild<QWidget*>(QString::fromLatin1(name)); }

  void accept() override {
    // A folder typed into the name field is entered, as the panel always does.
    const QStringList files = selectedFiles();
    const QString typed = NameEdit() != nullptr ? NameEdit()->text().trimmed() : QString();
    if (files.size() == 1 && !typed.contains(QLatin1Char('"')) && !typed.isEmpty() &&
        owner_.context_.computer.IsFolder(files.front().toStdString()).value_or(false)) {
      setDirectory(files.front());
      NameEdit()->clear();
      return;
    }
    owner_.FileNameOk();
  }

  void reject() override { owner_.reject(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (IsEnter(event)) {
      // A list has already answered Enter with its activation (a folder opened, or a file
      // reached accept); everything else gets the Enter rule here.
      if (qobject_cast<QAbstractItemView*>(QApplication::focusWidget()) == nullptr) owner_.FileNameOk();
      event->accept();
      return;
    }
    QFileDialog::keyPressEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == NameEdit() && event->type() == QEvent::KeyPress && IsEnter(static_cast<QKeyEvent*>(event))) {
      accept();
      return true;
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  CTransmitDlg& owner_;
};

// --- the dialog ---

CTransmitDlg::CTransmitDlg(int mode, TransferContext& context, DialogMemory& memory,
                           const std::vector<std::string>& fileTypes, CFileIconList& icons, QWidget* owner)
    : QDialog(owner),
      mode_(mode == kTransmitModeReceive ? kTransmitModeReceive : kTransmitModeTransmit),
      context_(context),
      memory_(memory),
      fileTypes_(fileTypes),
      operations_(model_, context.engine, context.ui.busy, &context.ui.wait) {
  // The batches this window starts look the computer up while it waits, still painting.
  context_.computer.clock = &WindowClockOr(context_.computer.clock);
  setFont(DialogFont());
  setWindowTitle(LoadQString(mode_ == kTransmitModeReceive ? kStringReceiveTitle : kStringTransmitTitle));
  setAccessibleName(windowTitle());
  if (fileTypes_.size() % 2 != 0) fileTypes_.emplace_back();
  const int typeCount = static_cast<int>(fileTypes_.size() / 2);
  if (typeCount == 0) {
    // Without file types of its own (no INI file) each half offers every file under one name,
    // Receive's card list as much as Transmit's computer panel; there is no choice to remember.
    fileTypes_ = {IsJapanese() ? "すべてのファイル" : "All Files", ""};
    filterIndex_ = 0;
  } else {
    int& remembered = memory_.transferFileType;
    if (remembered <= 0 || remembered > typeCount) remembered = typeCount;
    filterIndex_ = remembered - 1;
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  BuildComputerPane(fileTypes_);
  layout->addWidget(computer_, 3);
  BuildBand();
  layout->addWidget(band_);
  BuildCardPane(icons);
  layout->addWidget(cardArea_, 2);

  {
    // The card pane opens where the last card pane closed, or at the card root; once the user
    // cancelled the path's listing, the root is not asked for again.
    CardOperations::UserRequest opening(operations_);
    const std::string& last = memory_.cardFolder;
    NameTreeNode* opened = last.empty() ? nullptr : operations_.OpenPath(last);
    cardPane_->SetFilterPattern(FilterPattern(filterIndex_).toStdString());
    cardPane_->OpenCardFolder(opened);
  }
  drop_ = new CCardDrop(*this);

  resize(640, mode_ == kTransmitModeReceive ? 700 : 660);
}

CTransmitDlg::~CTransmitDlg() {
  memory_.cardFolder = model_.GetNodePath(cardPane_->CurrentFolder());
  // The toolkit's panels go, as they are made, to the place the last one left and look at it on
  // the window thread; should this folder's share stop answering, the next panel would hang
  // there. The root answers always; the opener sets the panel's folder after its checks.
  computer_->setDirectory(QDir::rootPath());
}

QString CTransmitDlg::FilterPattern(int index) const {
  const std::size_t at = static_cast<std::size_t>(index) * 2 + 1;
  if (index < 0 || at >= fileTypes_.size()) return {};
  return ToQString(fileTypes_[at]);
}

void CTransmitDlg::BuildComputerPane(const std::vector<std::string>& fileTypes) {
  ForgetPanelPlaceThatDoesNotAnswer(context_.computer);
  computer_ = new ComputerPaneDialog(*this);
  // The places of the panel's look-in list are looked at when the list opens; those that do
  // not answer now are left out.
  const QStringList history = computer_->history();
  std::vector<std::string> places;
  for (const QString& place : history) places.push_back(place.toStdString());
  const std::vector<std::optional<ComputerKind>> kinds = context_.computer.Kinds(places);
  QStringList answering;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i]) answering << history[static_cast<qsizetype>(i)];
  }
  if (answering.size() != history.size()) computer_->setHistory(answering);
  computer_->setFileMode(mode_ == kTransmitModeTransmit ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  computer_->setAccessibleName(QStringLiteral("computer"));
  // Receive: the computer folder is where the files go; Transmit: where they are.
  const QString lookIn = LoadQString(mode_ == kTransmitModeReceive ? kStringSaveIn : kStringLookInTransfer);
  computer_->setLabelText(QFileDialog::LookIn, lookIn);
  computer_->setLabelText(QFileDialog::FileName, LoadQString(kStringFileName));
  computer_->setLabelText(QFileDialog::FileType, LoadQString(kStringFilesOfType));
  for (std::size_t i = 0; i + 1 < fileTypes.size(); i += 2) {
    QString pattern = ToQString(fileTypes[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).trimmed();
    if (pattern.isEmpty()) pattern = QStringLiteral("*");
    nameFilters_ << QStringLiteral("%1 (%2)").arg(ToQString(fileTypes[i]), pattern);
  }
  if (!nameFilters_.isEmpty()) {
    computer_->setNameFilters(nameFilters_);
    if (filterIndex_ >= 0 && filterIndex_ < nameFilters_.size()) computer_->selectNameFilter(nameFilters_[filterIndex_]);
  }
  // The file list is the panel's list with id 1, in whichever view it shows.
  for (const char* view : {"listView", "treeView"}) {
    if (QWidget* list = computer_->Part(view)) list->setProperty("controlId", 1);
  }
  if (auto* files = computer_->Part("listView")) files->setAccessibleName(QStringLiteral("computer files"));
  if (auto* files = computer_->Part("treeView")) files->setAccessibleName(QStringLiteral("computer files"));
  if (auto* combo = computer_->Part("lookInCombo")) {
    combo->setAccessibleName(WithoutMnemonic(lookIn));
    // With its combo as buddy the label's "&" marks its access key instead of showing.
    if (auto* label = qobject_cast<QLabel*>(computer_->Part("lookInLabel"))) label->setBuddy(combo);
  }
  if (auto* edit = computer_->NameEdit()) edit->setAccessibleName(WithoutMnemonic(LoadQString(kStringFileName)));
  if (auto* types = computer_->Part("fileTypeCombo")) {
    types->setAccessibleName(WithoutMnemonic(LoadQString(kStringFilesOfType)));
    if (auto* label = qobject_cast<QLabel*>(computer_->Part("fileTypeLabel"))) label->setBuddy(types);
  }

  if (mode_ == kTransmitModeReceive) {
    // The computer side only names the destination folder; the type combo moves to the card pane.
    for (const char* part : {"fileNameLabel", "fileNameEdit", "fileTypeLabel", "fileTypeCombo"}) {
      if (QWidget* widget = computer_->Part(part)) widget->hide();
    }
  }
  connect(computer_, &QFileDialog::directoryEntered, this, [this](const QString&) { OnFolderChange(); });
  connect(computer_, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    OnTypeChange(static_cast<int>(nameFilters_.indexOf(filter)));
  });
}

void CTransmitDlg::BuildBand() {
  band_ = new DirectionBand(mode_, this);
  const DialogUnits units(font());
  const bool receive = mode_ == kTransmitModeReceive;
  action_ = new CHoverButton(LoadQString(receive ? kStringReceiveButton : kStringTransmitButton), band_);
  Name(action_, receive ? 1022 : 1023, action_->text());
  action_->resize(units.Size(kButtonWidth, kButtonHeight));
  action_->setAutoDefault(false);
  connect(action_, &QPushButton::clicked, this, [this, receive] { receive ? ReceiveAction() : TransmitAction(); });
  connect(action_, &CHoverButton::HoverChanged, band_, &DirectionBand::SetHighlighted);

  cancel_ = new QPushButton(LoadQString(kStringCancel), band_);
  Name(cancel_, 2, cancel_->text());
  cancel_->resize(units.Size(kButtonWidth, kButtonHeight));
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &CTransmitDlg::reject);

  // Alt+A selects everything in the list the files come from. The button stays out of sight;
  // the key is the window's own, so that it works wherever the focus is.
  selectAll_ = new QPushButton(QStringLiteral("A"), band_);
  Name(selectAll_, 1048, QStringLiteral("select all"));
  selectAll_->setGeometry(0, 0, 0, 0);
  selectAll_->setFocusPolicy(Qt::NoFocus);
  selectAll_->setAutoDefault(false);
  connect(selectAll_, &QPushButton::clicked, this, &CTransmitDlg::SelectAll);
  auto* selectAllKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), this);
  connect(selectAllKey, &QShortcut::activated, this, &CTransmitDlg::SelectAll);
}

void CTransmitDlg::BuildCardPane(CFileIconList& icons) {
  cardArea_ = new QWidget(this);
  cardArea_->setAccessibleName(QStringLiteral("card"));
  cardPane_ = new CCardPane(mode_, cardArea_, model_, operations_, icons, context_.ui, LanguageIndex());
  auto* grid = new QGridLayout(cardArea_);
  grid->setContentsMargins(8, 0, 8, 0);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(4);

  // Receive: the card is where the files are; Transmit: where they go.
  cardLabel_ = new QLabel(LoadQString(mode_ == kTransmitModeReceive ? kStringLookInTransfer : kStringSaveIn), cardArea_);
  Name(cardLabel_, 1000, cardLabel_->text());
  cardLabel_->setBuddy(cardPane_->Combo());
  grid->addWidget(cardLabel_, 0, 0);
  auto* comboRow = new QHBoxLayout;
  comboRow->setSpacing(14);
  comboRow->addWidget(cardPane_->Combo(), 1);
  cardPane_->ToolbarHost()->setFixedSize(kToolbarHostSize);
  comboRow->addWidget(cardPane_->ToolbarHost());
  grid->addLayout(comboRow, 0, 1);
  grid->addWidget(cardPane_->List(), 1, 0, 1, 2);
  grid->setRowStretch(1, 1);

  if (mode_ == kTransmitModeReceive) {
    nameLabel_ = new QLabel(LoadQString(kStringFileName), cardArea_);
    Name(nameLabel_, 1002, nameLabel_->text());
    nameField_ = new QLineEdit(cardArea_);
    Name(nameField_, 1005, nameLabel_->text());
    nameLabel_->setBuddy(nameField_);
    grid->addWidget(nameLabel_, 2, 0);
    grid->addWidget(nameField_, 2, 1);
    typeLabel_ = new QLabel(LoadQString(kStringFilesOfType), cardArea_);
    Name(typeLabel_, 1004, typeLabel_->text());
    typeCombo_ = new QComboBox(cardArea_);
    Name(typeCombo_, 1006, typeLabel_->text());
    typeLabel_->setBuddy(typeCombo_);
    for (std::size_t i = 0; i + 1 < fileTypes_.size(); i += 2) typeCombo_->addItem(ToQString(fileTypes_[i]));
    if (filterIndex_ >= 0) typeCombo_->setCurrentIndex(filterIndex_);
    connect(typeCombo_, &QComboBox::activated, this, [this](int index) {
      if (index >= 0 && index < nameFilters_.size()) computer_->selectNameFilter(nameFilters_[index]);
      OnTypeChange(index);
    });
    grid->addWidget(typeLabel_, 3, 0);
    grid->addWidget(typeCombo_, 3, 1);
    connect(cardPane_, &CCardPane::FileNameFieldText, nameField_, &QLineEdit::setText);
    connect(cardPane_, &CCardPane::ReceiveRequested, this, &CTransmitDlg::ReceiveAction);
  }
}

QFileDialog* CTransmitDlg::ComputerPane() const { return computer_; }

bool CTransmitDlg::PictureHighlighted() const { return band_->Highlighted(); }

QLineEdit* CTransmitDlg::FileNameField() const {
  return mode_ == kTransmitModeReceive ? nameField_ : computer_->NameEdit();
}

QComboBox* CTransmitDlg::FileTypeCombo() const {
  return mode_ == kTransmitModeReceive ? typeCombo_ : qobject_cast<QComboBox*>(computer_->Part("fileTypeCombo"));
}

void CTransmitDlg::SetComputerFolder(const std::string& folder) {
  // Looked up first where a share that has stopped answering cannot hold the window: the
  // panel's own model would look at the folder on this thread.
  const bool usable = !folder.empty() && context_.computer.IsFolder(folder).value_or(false);
  computer_->setDirectory(usable ? ToQString(folder) : QDir::homePath());
}

std::string CTransmitDlg::ComputerFolder() const {
  return computer_->directory().absolutePath().toStdString();
}

void CTransmitDlg::RunModal() {
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  loop.exec(QEventLoop::DialogExec);
}

void CTransmitDlg::reject() {
  closing_ = true;
  cardPane_->SetClosing();
  done(QDialog::Rejected);
}

void CTransmitDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(event)) {
    FileNameOk();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CTransmitDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  MatchCardLabels();
  PlaceBand();
  FitCardColumns();
}

void CTransmitDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceBand();
  FitCardColumns();
}

void CTransmitDlg::MatchCardLabels() {
  // The card combo's items are as high as the computer folder combo's, less its frame.
  if (QWidget* lookInCombo = computer_->Part("lookInCombo")) {
    cardPane_->SetComboItemHeight(std::max(16, lookInCombo->height() - 6));
  }
  // The card pane repeats the computer pane's columns: its labels as wide as the panel's.
  QWidget* lookIn = computer_->Part("lookInLabel");
  if (lookIn == nullptr) return;
  const int width = std::max(lookIn->width(), lookIn->sizeHint().width());
  for (QLabel* label : {cardLabel_, nameLabel_, typeLabel_}) {
    if (label != nullptr) label->setMinimumWidth(std::max(width, label->sizeHint().width()));
  }
}

void CTransmitDlg::FitCardColumns() {
  // The size column keeps a fixed width at the right; the names take the rest.
  QTreeWidget* list = cardPane_->List();
  list->setColumnWidth(0, std::max(40, list->width() - 140));
  list->setColumnWidth(1, 110);
}

void CTransmitDlg::PlaceBand() {
  const int pictureLeft = width() / 2 - (kPictureRoom.width() + action_->width()) / 2;
  band_->SetPictureLeft(pictureLeft);
  // The picture stands one band above the card combo (Receive's 4 pixels higher), kept inside
  // the band, whose pictures are at most 93 pixels high.
  const int comboTop = cardPane_->Combo()->geometry().top();
  band_->SetPictureTop(std::clamp(comboTop - (mode_ == kTransmitModeReceive ? 4 : 0), 0, kBandHeight - 93));
  action_->move(pictureLeft + kPictureRoom.width(), kButtonCentre - action_->height() / 2);
  const DialogUnits units(font());
  cancel_->move(action_->x(), action_->y() + units.Y(kCancelStep));
}

void CTransmitDlg::OnFolderChange() { EnterOnCardPane(); }

void CTransmitDlg::OnTypeChange(int index) {
  filterIndex_ = index;
  memory_.transferFileType = index + 1;
  cardPane_->SetFilterPattern(FilterPattern(index).toStdString());
  cardPane_->FillCardList();
}

bool CTransmitDlg::EnterOnCardPane() {
  if (cardPane_->NameEditActive()) {
    // Taking the focus away ends the edit, which commits the new folder's name.
    cardPane_->List()->setFocus();
    return true;
  }
  return cardPane_->List()->hasFocus() && cardPane_->OpenSelectedFolder();
}

void CTransmitDlg::FileNameOk() {
  if (running_ || EnterOnCardPane()) return;
  if (mode_ == kTransmitModeReceive) {
    QWidget* focus = QApplication::focusWidget();
    const bool inComputerList = focus != nullptr && focus->property("controlId").toInt() == 1 &&
                                computer_->isAncestorOf(focus);
    if (!inComputerList) ReceiveAction();
    return;
  }
  TransmitGathering();
}

void CTransmitDlg::TransmitGathering() {
  const std::string folder = ComputerFolder();
  if (folder.empty()) return;
  const QString text = computer_->NameEdit() != nullptr ? computer_->NameEdit()->text() : QString();
  const std::vector<std::string> paths =
      GatherTransmitPaths(folder, text.toStdString(), context_.ui.messages, context_.computer);
  if (paths.empty()) return;
  TransmitFiles(paths);
}

void CTransmitDlg::TransmitFiles(const std::vector<std::string>& paths) {
  if (running_) return;
  TransmitBatch batch;
  batch.computerFolder = ComputerFolder();
  batch.computerPaths = paths;
  batch.cardDestination = model_.GetNodePath(cardPane_->CurrentFolder());
  batch.cardModel = &model_;
  // The run tells the user how it went.
  RunBatch([&] { (void)TransmitRun(context_, batch); });
  // The card folder now holds what was sent: it is listed anew from the card.
  cardPane_->ListCurrentFolderAgain();
}

void CTransmitDlg::ReceiveAction() {
  if (running_) return;
  action_->EndHover();
  ReceiveFiles(cardPane_->SelectedFiles());
}

void CTransmitDlg::ReceiveFiles(const std::vector<NameTreeNode*>& chosen) {
  if (running_) return;
  const std::string folder = ComputerFolder();
  if (folder.empty()) return;
  // Looked up where a share that has stopped answering cannot freeze the window.
  if (!context_.computer.IsFolder(folder).value_or(false)) {
    ShowText(LoadQString(kStringPathMissing).replace(QStringLiteral("%s"), ToQString(folder)));
    return;
  }
  ReceiveBatch batch;
  batch.computerFolder = folder;
  batch.cardModel = &model_;
  if (chosen.empty()) {
    context_.ui.messages.ShowMessage(kMessageSelectFile);
    return;
  }
  // Two files of one name would become one computer file, and some card names cannot be one.
  ScreenReceivedNames(batch, chosen);
  RunBatch([&] { (void)ReceiveRun(context_, batch); });  // the run tells the user how it went
}

void CTransmitDlg::TransmitAction() {
  if (running_) return;
  action_->EndHover();
  QLineEdit* edit = computer_->NameEdit();
  if (edit == nullptr || edit->text().trimmed().isEmpty()) {
    context_.ui.messages.ShowMessage(kMessageSelectFile);
    return;
  }
  TransmitGathering();
}

void CTransmitDlg::SelectAll() {
  QAbstractItemView* list = nullptr;
  if (mode_ == kTransmitModeTransmit) {
    for (const char* view : {"listView", "treeView"}) {
      auto* candidate = qobject_cast<QAbstractItemView*>(computer_->Part(view));
      if (candidate != nullptr && candidate->isVisible()) list = candidate;
    }
    if (list == nullptr) list = qobject_cast<QAbstractItemView*>(computer_->Part("listView"));
  } else {
    list = cardPane_->List();
  }
  if (list == nullptr) return;
  list->selectAll();
  list->setFocus();
}

void CTransmitDlg::RunBatch(const std::function<void()>& run) {
  running_ = true;
  ++batches_;
  band_->SetHighlighted(false);
  emit BatchStarting();
  hide();
  run();
  show();
  activateWindow();
  running_ = false;
  emit BatchEnded();
}

void CTransmitDlg::ShowText(const QString& text) {
  if (showText_) {
    showText_(text);
  } else {
    ShowTextBox(this, text);
  }
}

}  // namespace vantrel::gui
