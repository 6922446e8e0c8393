/*
 * Lets the user pick a Standard MIDI File in a folder browser and runs its conversion. The
 * constructor builds a look-in tree of Desktop, My Computer and the volumes, creates the controls
 * and opens a first place. NavigateTo finds a usable place, rebuilds the folder nodes of the tree
 * along its path, refills the look-in combo, lists the place into items_ and refills whichever
 * view is shown. Rows of both views carry their index into items_, and the delegates draw each row
 * through DrawEntry and DrawLookInItem. Convert reads the chosen name, follows a shortcut, checks
 * the header, asks for confirmation and runs the conversion. Each look-up of the file system is
 * bounded by the deadline clock.
 */
#include "smf/gui/SmfConvertDialog.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolBar>
#include <QTreeWidget>


#include <algorithm>
#include <cstdint>

#include "browse/Shortcut.h"
#include "shell/Language.h"
#include "shell/MessageNumbers.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "smf/ConversionRun.h"
#include "smf/gui/SmfDialogLayout.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"
#include "widgets/WindowDeadlineClock.h"

namespace vantrel::gui {

namespace {

// The tool bar's command ids, used as the object names of its actions and their buttons.
constexpr int kCommandUp = 1101;
constexpr int kCommandList = 1104;
constexpr int kCommandDetails = 1105;

// Height of every row in both views, and of the list's grid cells.
constexpr int kRowHeight = 17;
constexpr int kIconSize = CFileIconList::kIconSize;

// Look-in tree values: icon slots; folders on the current path are 8, the current folder 9.
constexpr std::uint32_t kNodeDesktop = kSlotDesktop;
constexpr std::uint32_t kNodeComputer = kSlotComputer;
constexpr std::uint32_t kNodeFolder = kSlotFolder;
constexpr std::uint32_t kNodeOpenFolder = kSlotOpenFolder;

// Layout groups of SmfDialogLayout.
enum Group { kLookIn, kFileTypeGroup, kFileNameGroup, kToolBarGroup, kLookInLabel, kFileNameLabel,
             kFileTypeLabel, kConvertGroup, kCancelGroup, kViews };

// Item data roles: rows carry their record's index into items_, and look-in combo items carry
// their tree node pointer.
constexpr int kRecordRole = Qt::UserRole + 1;
constexpr int kNodeRole = Qt::UserRole + 2;

// Keeps Convert from running inside itself: opening a listed file converts through it again.
bool convertGuard = false;
// The file type last chosen, shared by every dialog in the process: a new dialog starts with it,
// and FileTypeChosen and SetLastFileType store it.
int lastFileType = 0;

// Layout rects have exclusive right and bottom edges, while QRect's corner form takes inclusive
// ones, hence the minus one: left 10 and right 20 give a QRect of width 10.
QRect ToRect(const LayoutRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// Paths and names are kept as UTF-8 bytes in std::string, and these two convert them at the Qt
// boundary.
QString FromBytes(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The size test keeps the root "/" from counting, so a caller that trims a trailing slash never
// turns the root into an empty path.
bool EndsWithSlash(const std::string& path) { return path.size() > 1 && path.back() == '/'; }


// What ReadHeader found: a format-1 file, a readable file of another format, or nothing readable
// in time.
enum class Header { kFormat1, kOther, kCannotOpen };

Header ReadHeader(const std::string& path, const ComputerPlaces& places) {
  // A folder (or a device) is no file to convert; it cannot be found as one, and neither can a
  // file on a share that does not answer.
  DeadlineClock& clock = WindowClockOr(places.clock);
  // value_or(std::nullopt) folds a result that is missing from the deadline call into the same
  // empty answer as a file that could not be read.
  const std::optional<bool> format1 =
      CallWithDeadline<std::optional<bool>>(clock, kFileSystemAnswerTime, [path] { return SmfFormat1OfFile(path); })
          .value_or(std::nullopt);
  if (!format1) return Header::kCannotOpen;
  return *format1 ? Header::kFormat1 : Header::kOther;
}

// The listing's file types and icons are the shared icon list's.
class IconListTypeNames final : public FileTypeNames {
 public:
  // Each look-up asks for the shared icon list anew, so the default names serve only while it does
  // not exist.
  std::string TypeName(std::string_view fileName) override {
    CFileIconList* icons = CFileIconList::Shared();
    if (icons == nullptr) return fallback_.TypeName(fileName);
    return ToBytes(icons->TypeName(QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size()))));
  }
  int IconSlot(std::string_view fileName) override {
    CFileIconList* icons = CFileIconList::Shared();
    if (icons == nullptr) return fallback_.IconSlot(fileName);
    return icons->Slot(QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())));
  }

 private:
  DefaultFileTypeNames fallback_;
};

}  // namespace

// The look-in combo draws its own field: the current place's icon and name, not indented.
class CLookInCombo : public QComboBox {
 public:
  CLookInCombo(CSmfConvertDlg* dialog, QWidget* parent) : QComboBox(parent), dialog_(dialog) {}

 protected:
  // Clearing currentText and currentIcon before drawComplexControl keeps the style from drawing
  // its own label under the one drawn here.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // With no current item the data is invalid and the pointer null, and the field is left blank.
    auto* node = static_cast<NameTreeNode*>(currentData(kNodeRole).value<void*>());
    if (node == nullptr) return;
    QStyleOptionViewItem item;
    // The rect starts three pixels left of the edit field because DrawLookInItem adds three back;
    // it is centred vertically for an icon of kIconSize.
    item.rect = QRect(field.left() - 3, field.top() + (field.height() - kIconSize) / 2, field.width(), kIconSize);
    item.font = font();
    item.palette = palette();
    item.state = hasFocus() ? QStyle::State_Selected : QStyle::State_None;
    dialog_->DrawLookInItem(painter, item, node, true);
  }

 private:
  CSmfConvertDlg* dialog_;
};

namespace {

// Draws each drop-down entry through DrawLookInItem, indented by its depth, and gives every entry
// the fixed height taken from the layout's look-in box.
class LookInDelegate : public QStyledItemDelegate {
 public:
  LookInDelegate(CSmfConvertDlg* dialog, int height) : QStyledItemDelegate(dialog), dialog_(dialog), height_(height) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    auto* node = static_cast<NameTreeNode*>(index.data(kNodeRole).value<void*>());
    if (node != nullptr) dialog_->DrawLookInItem(*painter, option, node, false);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), height_);
  }

 private:
  CSmfConvertDlg* dialog_;
  int height_;
};

// Draws every cell of either view through DrawEntry. The record index comes from column 0 of the
// row, since only that column carries kRecordRole in the details view.
class EntryDelegate : public QStyledItemDelegate {
 public:
  EntryDelegate(CSmfConvertDlg* dialog, QAbstractItemView* view) : QStyledItemDelegate(view), dialog_(dialog), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant record = index.siblingAtColumn(0).data(kRecordRole);
    if (!record.isValid()) return;
    dialog_->DrawEntry(*painter, option, record.toInt(), index.column(), view_->hasFocus());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kRowHeight);
  }

 private:
  CSmfConvertDlg* dialog_;
  QAbstractItemView* view_;
};

}  // namespace

int CSmfConvertDlg::LastFileType() { return lastFileType; }
// Any value other than 1 is stored as 0, the combo's first entry.
void CSmfConvertDlg::SetLastFileType(int fileType) { lastFileType = fileType == 1 ? 1 : 0; }

// Completes the environment's file type names and deadline clock before anything looks at the file
// system. It then builds the tree and the controls before the first NavigateTo, which needs both.
CSmfConvertDlg::CSmfConvertDlg(const std::string& initialFolder, SmfConvertEnvironment environment,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      env_(std::move(environment)),
      initialFolder_(initialFolder),
      fileType_(lastFileType) {
  // fileTypes_ owns the fallback names and the environment holds only a pointer to them, so they
  // live as long as the dialog.
  if (env_.places.fileTypes == nullptr) {
    fileTypes_ = std::make_unique<IconListTypeNames>();
    env_.places.fileTypes = fileTypes_.get();
  }
  // Every look-up of the computer is waited for with the window still painting.
  env_.places.clock = &WindowClockOr(env_.places.clock);
  // The desktop's place is read from the home folder, which may lie on a share too; without an
  // answer the Desktop holds My Computer alone.
  desktopPath_ = env_.desktopPath.empty()
                     ? CallWithDeadline<std::string>(*env_.places.clock, kFileSystemAnswerTime,
                                                     [] { return DesktopFolderPath(); })
                           .value_or(std::string())
                     : env_.desktopPath;
  // Trimmed so that the comparison with the opener's folder below matches with or without a
  // trailing slash.
  if (EndsWithSlash(desktopPath_)) desktopPath_.pop_back();
  BuildLookInTree();
  CreateControls();

  // The first place: the opener's folder, or the Desktop.
  std::string first = initialFolder_;
  // A trailing slash is dropped, so /a/Desktop/ matches a desktop path of /a/Desktop. An empty
  // folder, or the desktop itself, opens the Desktop level.
  if (EndsWithSlash(first)) first.pop_back();
  if (!first.empty() && first != desktopPath_) {
    NavigateTo(FolderLevel::Folder, first);
  } else {
    NavigateTo(FolderLevel::Desktop, desktopPath_);
  }
}

CSmfConvertDlg::~CSmfConvertDlg() = default;

void CSmfConvertDlg::BuildLookInTree() {
  // Desktop is the root, My Computer its child, and each volume a child of My Computer; NavigateTo
  // adds folder nodes under a volume.
  desktopNode_ = lookIn_.Insert(ToBytes(LoadQString(kStringDesktop)), nullptr, kNodeDesktop);
  computerNode_ = lookIn_.Insert(ToBytes(LoadQString(kStringMyComputer)), desktopNode_, kNodeComputer);
  for (const ComputerVolume& volume : ListComputerVolumes(env_.places)) {
    // A volume memory does not hold is left out of the list.
    (void)lookIn_.Insert(volume.mountPoint, computerNode_, static_cast<std::uint32_t>(volume.iconSlot));
  }
}

// Places every control at its rectangle from the layout for the current language. Object names are
// the numeric control ids, and accessible names drop the '&' mnemonic marker.
void CSmfConvertDlg::CreateControls() {
  const SmfDialogLayout& layout = SmfDialogLayoutOf(LanguageIndex());
  const QFont font = DialogFont();
  setFont(font);
  setWindowTitle(LoadQString(kStringSmfConvertTitle));
  setFixedSize(layout.clientWidth, layout.clientHeight);
  const auto place = [&](Group group) { return ToRect(layout.rects[group]); };
  const auto name = [](QWidget* control, int id, const QString& accessible) {
    control->setObjectName(QString::number(id));
    control->setAccessibleName(QString(accessible).remove(QLatin1Char('&')));
    control->setFont(DialogFont());
  };

  // A label may use the room up to the control it names; where the system's font is wider
  // than the one the layout was made for, it steps down until the text fits.
  auto label = [&](int id, int text, Group group, Group control) {
    auto* made = new QLabel(LoadQString(text), this);
    name(made, id, made->text());
    QRect rect = place(group);
    // The right edge is pushed out to three pixels before the named control when that lies further
    // out than the layout's edge, and is never pulled in.
    rect.setRight(std::max(rect.right(), place(control).left() - 3));
    made->setGeometry(rect);
    QFont fitted = made->font();
    const QString shown = QString(made->text()).remove(QLatin1Char('&'));
    // Half-point steps that stop at 6.5 points, so a text still too wide at that size keeps that
    // size.
    while (QFontMetrics(fitted).horizontalAdvance(shown) > rect.width() && fitted.pointSizeF() > 6.5) {
      fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    made->setFont(fitted);
    return made;
  };
  QLabel* lookInLabel = label(1000, kStringLookIn, kLookInLabel, kLookIn);
  QLabel* fileNameLabel = label(1002, kStringFileName, kFileNameLabel, kFileNameGroup);
  QLabel* fileTypeLabel = label(1004, kStringFileType, kFileTypeLabel, kFileTypeGroup);

  lookInCombo_ = new CLookInCombo(this, this);
  name(lookInCombo_, 1001, lookInLabel->text());
  lookInCombo_->setGeometry(place(kLookIn));
  // Drop-down rows are the look-in box's height less six pixels.
  const int itemHeight = layout.rects[kLookIn].bottom - layout.rects[kLookIn].top - 6;
  lookInCombo_->setItemDelegate(new LookInDelegate(this, itemHeight));
  lookInCombo_->setMaxVisibleItems(12);
  lookInLabel->setBuddy(lookInCombo_);
  connect(lookInCombo_, &QComboBox::activated, this, &CSmfConvertDlg::ChooseLookIn);

  list_ = new QListWidget(this);
  name(list_, 1010, LoadQString(kStringList));
  list_->setGeometry(place(kViews));
  list_->setViewMode(QListView::ListMode);
  list_->setFlow(QListView::TopToBottom);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A top-to-bottom list that wraps grows in columns, so it scrolls only sideways.
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setItemDelegate(new EntryDelegate(this, list_));
  // Moving through the list puts a file's name into the name field. Every use of a row's record
  // index checks it against items_ first.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    QListWidgetItem* item = list_->item(row);
    if (item == nullptr) return;
    const int record = item->data(kRecordRole).toInt();
    if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) SelectName(items_[static_cast<std::size_t>(record)]);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int record = item->data(kRecordRole).toInt();
    if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) OpenEntry(items_[static_cast<std::size_t>(record)]);
  });

  details_ = new QTreeWidget(this);
  name(details_, 1012, LoadQString(kStringDetails));
  details_->setGeometry(place(kViews));
  details_->setRootIsDecorated(false);
  details_->setItemsExpandable(false);
  details_->setUniformRowHeights(true);
  details_->setSelectionMode(QAbstractItemView::SingleSelection);
  details_->setAllColumnsShowFocus(true);
  // The widget does no sorting of its own; a header click rebuilds the rows in the order
  // SortFolderItems gives.
  details_->setSortingEnabled(false);
  details_->header()->setSectionsClickable(true);
  details_->header()->setStretchLastSection(false);
  details_->setItemDelegate(new EntryDelegate(this, details_));
  details_->hide();
  // Refilling the rows can change the current item too; DetailsRowChanged ignores those changes
  // through filling_.
  connect(details_, &QTreeWidget::currentItemChanged, this, [this] { DetailsRowChanged(); });
  // Opens the row held in detailsItem_, the one DetailsRowChanged last recorded, rather than
  // reading the clicked item.
  connect(details_, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (detailsItem_ < 0 || detailsItem_ >= details_->topLevelItemCount()) return;
    const int record = details_->topLevelItem(detailsItem_)->data(0, kRecordRole).toInt();
    if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) OpenEntry(items_[static_cast<std::size_t>(record)]);
  });
  connect(details_->header(), &QHeaderView::sectionClicked, this, &CSmfConvertDlg::SortDetails);

  fileName_ = new QLineEdit(this);
  name(fileName_, 1005, fileNameLabel->text());
  fileName_->setGeometry(place(kFileNameGroup));
  fileNameLabel->setBuddy(fileName_);

  fileTypeCombo_ = new QComboBox(this);
  name(fileTypeCombo_, 1006, fileTypeLabel->text());
  fileTypeCombo_->setGeometry(place(kFileTypeGroup));
  // Index 0 lists SMF files and index 1 all files; fileType_ keeps the index and ListPlace passes
  // fileType_ == 1 on.
  fileTypeCombo_->addItem(QStringLiteral("SMF File(*.MID)"));
  fileTypeCombo_->addItem(QStringLiteral("All File(*.*)"));
  fileTypeCombo_->setCurrentIndex(fileType_);
  fileTypeLabel->setBuddy(fileTypeCombo_);
  connect(fileTypeCombo_, &QComboBox::currentIndexChanged, this, &CSmfConvertDlg::FileTypeChosen);

  convert_ = new QPushButton(LoadQString(kStringConvert), this);
  name(convert_, 1, convert_->text());
  convert_->setGeometry(place(kConvertGroup));
  // Convert is the default button; Convert itself checks whether a view has the focus and then
  // opens the selected entry instead.
  convert_->setDefault(true);
  connect(convert_, &QPushButton::clicked, this, &CSmfConvertDlg::Convert);

  cancel_ = new QPushButton(LoadQString(kStringCancel), this);
  name(cancel_, 2, cancel_->text());
  cancel_->setGeometry(place(kCancelGroup));
  // Focusing Cancel never makes it the button that Enter presses.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &CSmfConvertDlg::reject);

  // The listing's scratch list: kept for its id, never shown.
  auto* scratch = new QListWidget(this);
  name(scratch, 1014, QStringLiteral("scratch"));
  scratch->setSortingEnabled(true);
  scratch->hide();

  CreateToolBar();
  // Tab order: look-in, list, details, name, type, Convert, Cancel.
  setTabOrder(lookInCombo_, list_);
  setTabOrder(list_, details_);
  setTabOrder(details_, fileName_);
  setTabOrder(fileName_, fileTypeCombo_);
  setTabOrder(fileTypeCombo_, convert_);
  setTabOrder(convert_, cancel_);
}

void CSmfConvertDlg::CreateToolBar() {
  const SmfDialogLayout& layout = SmfDialogLayoutOf(LanguageIndex());
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("1100"));
  toolBar_->setAccessibleName(QStringLiteral("tool bar"));
  toolBar_->setGeometry(ToRect(layout.rects[kToolBarGroup]));
  toolBar_->setIconSize(QSize(kIconSize, kIconSize));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setFont(DialogFont());

  // Five 16-pixel images side by side; the colour of the top-left pixel is the background.
  QImage strip = LoadBitmapImage(kBitmapConvertToolBar).convertToFormat(QImage::Format_ARGB32);
  if (!strip.isNull()) {
    // Every pixel of exactly this colour becomes fully transparent, wherever in the strip it lies.
    const QRgb background = strip.pixel(0, 0);
    for (int y = 0; y < strip.height(); ++y) {
      for (int x = 0; x < strip.width(); ++x) {
        if (strip.pixel(x, y) == background) strip.setPixel(x, y, qRgba(0, 0, 0, 0));
      }
    }
  }
  // Image n is the square at x = n × kIconSize; with 16-pixel icons, index 3 starts at x 48.
  auto image = [&strip](int index) {
    if (strip.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(strip.copy(index * kIconSize, 0, kIconSize, kIconSize)));
  };
  auto action = [this](int command, const QIcon& icon, int tip) {
    QAction* made = toolBar_->addAction(icon, LoadQString(tip));
    made->setObjectName(QString::number(command));
    made->setToolTip(LoadQString(tip));
    if (QWidget* button = toolBar_->widgetForAction(made)) {
      button->setObjectName(QString::number(command));
      button->setAccessibleName(LoadQString(tip));
    }
    return made;
  };
  upAction_ = action(kCommandUp, image(0), kStringUpOneLevel);
  // The five separators open the gap between Up and the two view buttons.
  for (int i = 0; i < 5; ++i) toolBar_->addSeparator();
  listAction_ = action(kCommandList, image(3), kStringList);
  detailsAction_ = action(kCommandDetails, image(4), kStringDetails);
  listAction_->setCheckable(true);
  detailsAction_->setCheckable(true);
  listAction_->setChecked(true);
  // The exclusive group keeps one of List and Details checked; ShowList sets both again so that a
  // call from code matches a click.
  auto* group = new QActionGroup(toolBar_);
  group->setExclusive(true);
  group->addAction(listAction_);
  group->addAction(detailsAction_);
  connect(upAction_, &QAction::triggered, this, &CSmfConvertDlg::UpOneLevel);
  connect(listAction_, &QAction::triggered, this, [this] { ShowList(true); });
  connect(detailsAction_, &QAction::triggered, this, [this] { ShowList(false); });
}

// The local loop ends only on finished, so hiding the dialog during a conversion does not end Run.
// A dialog with a parent blocks only that window; one without a parent blocks the whole
// application.
int CSmfConvertDlg::Run() {
  setWindowModality(parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  loop.exec(QEventLoop::DialogExec);
  return result();
}

void CSmfConvertDlg::reject() {
  // On cancel the result is the open folder, or empty at the Desktop and My Computer levels.
  resultPath_ = level_ == FolderLevel::Folder ? folderPath_ : std::string();
  QDialog::reject();
}

// A retry callback in the environment takes over. Otherwise a critical box with Retry and Cancel
// returns true only for Retry, and it hangs on the parent widget while the dialog is hidden.
bool CSmfConvertDlg::AskRetry(const QString& text) {
  if (env_.askRetry) return env_.askRetry(text);
  QMessageBox box(isVisible() ? this : parentWidget());
  box.setIcon(QMessageBox::Critical);
  box.setWindowTitle(LoadQString(kStringProgramName));
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  // The Retry label is chosen by IsEnglish rather than loaded with the other texts.
  QPushButton* retry = box.addButton(QString::fromUtf8(IsEnglish() ? "&Retry" : "再試行(&R)"), QMessageBox::AcceptRole);
  retry->setObjectName(QStringLiteral("4"));
  retry->setAccessibleName(QString(retry->text()).remove(QLatin1Char('&')));
  QPushButton* cancel = box.addButton(LoadQString(kStringCancel), QMessageBox::RejectRole);
  cancel->setObjectName(QString::number(kBoxCancel));
  box.setDefaultButton(retry);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == retry;
}

NameTreeNode* CSmfConvertDlg::VolumeNodeOf(const std::string& path) const {
  // The volume that holds the path: the longest mount point it lies under.
  NameTreeNode* best = nullptr;
  std::size_t bestLength = 0;
  for (NameTreeNode* node = lookIn_.FirstChild(computerNode_); node != nullptr; node = lookIn_.NextSibling(node)) {
    const std::string_view mount = lookIn_.Name(node);
    if (mount.empty()) continue;
    // A mount of / covers every absolute path, and a mount of /mnt covers /mnt/a but not /mntx.
    // For /mnt/usb/a, the mount /mnt/usb (length 8) beats / (length 1); between mounts of equal
    // length, the later one wins through the >=.
    const bool under = path == mount || (mount == "/" && !path.empty() && path.front() == '/') ||
                       (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
                        path[mount.size()] == '/');
    if (under && mount.size() >= bestLength) {
      best = node;
      bestLength = mount.size();
    }
  }
  return best;
}

// True only when the path is exactly a mount point's name.
bool CSmfConvertDlg::IsVolumeRoot(const std::string& path) const {
  NameTreeNode* volume = VolumeNodeOf(path);
  return volume != nullptr && lookIn_.Name(volume) == path;
}

bool CSmfConvertDlg::VolumeReady(const std::string& mountPoint) const {
  // A volume on a share that does not answer is not ready, as one without a medium.
  return VolumeSpacesWithin({mountPoint}, env_.places).front().has_value();
}

std::optional<bool> CSmfConvertDlg::PlaceUsable(const std::string& path) const {
  // A path below a volume's top gets FolderAnswer's answer. A volume's top is true when ready and
  // empty otherwise, never false.
  if (!IsVolumeRoot(path)) return FolderAnswer(path, env_.places);
  // A volume that is not ready is as good as one that does not answer.
  if (VolumeReady(path)) return true;
  return std::nullopt;
}

// Opens a place. For a folder it first finds one that can be used: it asks the user to retry,
// except on the first navigation, and climbs toward the volume's top. It then rebuilds the tree's
// folder nodes along the path, refills the combo, lists the place and redraws the view. An empty
// or relative path opens My Computer.
void CSmfConvertDlg::NavigateTo(FolderLevel level, std::string path) {
  // Volumes whose folders gave no answer in time; ListPlace sees them through
  // env_.places.silentVolumes for this one listing.
  std::vector<std::string> silentVolumes;
  if (level == FolderLevel::Folder) {
    for (;;) {
      if (path.empty() || path.front() != '/') {
        level = FolderLevel::MyComputer;
        break;
      }
      const std::optional<bool> usable = PlaceUsable(path);
      if (usable.value_or(false)) break;
      // The opening place is never asked about: if it cannot be used, the dialog falls back
      // without a message.
      if (!firstNavigation_) {
        const QString text = LoadQString(kStringNotAccessible).replace(QStringLiteral("%s"), FromBytes(path));
        // Retry tries the same path again, waiting the same deadline.
        if (AskRetry(text)) continue;
      }
      // One folder up; from a volume's top, My Computer. A folder that did not answer in time
      // lies on a volume that does not either: climbing would wait once more for each folder.
      const std::size_t slash = path.rfind('/');
      if (!usable || IsVolumeRoot(path) || slash == std::string::npos) {
        // Only an unanswered folder marks its volume silent; a folder that answered that it cannot
        // be used does not.
        if (NameTreeNode* volume = VolumeNodeOf(path); !usable && volume != nullptr) {
          silentVolumes.emplace_back(lookIn_.Name(volume));
        }
        level = FolderLevel::MyComputer;
        break;
      }
      // /mnt/usb/a/b becomes /mnt/usb/a, and /a becomes / because its slash is at index 0.
      path = slash == 0 ? std::string("/") : path.substr(0, slash);
    }
  }
  // From here on, a place that cannot be used asks the user.
  firstNavigation_ = false;

  // The folders of the previous place leave the look-in tree.
  for (NameTreeNode* node = lookIn_.FirstChild(computerNode_); node != nullptr; node = lookIn_.NextSibling(node)) {
    // Only the folder nodes go; the volume nodes under My Computer stay.
    lookIn_.RemoveChildren(node);
  }

  NameTreeNode* volume = level == FolderLevel::Folder ? VolumeNodeOf(path) : nullptr;
  // A path under no listed mount point opens My Computer instead.
  if (level == FolderLevel::Folder && volume == nullptr) level = FolderLevel::MyComputer;
  level_ = level;
  switch (level) {
    case FolderLevel::Desktop:
      lookInNode_ = desktopNode_;
      folderPath_ = desktopPath_;
      break;
    case FolderLevel::MyComputer:
      lookInNode_ = computerNode_;
      folderPath_.clear();
      break;
    default: {
      lookInNode_ = volume;
      const std::string mount(lookIn_.Name(volume));
      // The part after the mount point is split at slashes into one folder node per name, skipping
      // empty parts. Mount /mnt/usb and path /mnt/usb/a/b give rest /a/b, then node a under the
      // volume and node b under a.
      std::string rest = path.size() > mount.size() ? path.substr(mount.size()) : std::string();
      NameTreeNode* parent = volume;
      std::size_t start = 0;
      while (start < rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        if (end > start) {
          NameTreeNode* made = lookIn_.Insert(rest.substr(start, end - start), parent, kNodeFolder);
          // If a node cannot be made, the chain stops at the last node made, and that node is
          // shown as the open place.
          if (made == nullptr) break;
          parent = made;
        }
        start = end + 1;
      }
      // The open folder gets the open-folder value, which NodePath follows only when asked to; a
      // volume's own top keeps its icon.
      if (parent != volume) lookIn_.SetValue(parent, kNodeOpenFolder);
      lookInNode_ = parent;
      folderPath_ = path;
      break;
    }
  }
  // Up is off only at the Desktop, the root of the tree.
  upAction_->setEnabled(level_ != FolderLevel::Desktop);

  FillLookIn();
  // The silent volumes apply to this one listing only.
  env_.places.silentVolumes = std::move(silentVolumes);
  ListPlace();
  env_.places.silentVolumes.clear();
  RefillView();
}

void CSmfConvertDlg::FillLookIn() {
  // Blocked so that clearing and refilling the combo send no signals back into the dialog.
  const QSignalBlocker blocker(lookInCombo_);
  lookInCombo_->clear();
  int current = -1;
  // Pre-order: a node, its children, then its next sibling.
  std::function<void(NameTreeNode*)> walk = [&](NameTreeNode* node) {
    for (; node != nullptr; node = lookIn_.NextSibling(node)) {
      // Taken before the add, when count() is the index the node is about to get.
      if (node == lookInNode_) current = lookInCombo_->count();
      lookInCombo_->addItem(FromBytes(std::string(lookIn_.Name(node))));
      lookInCombo_->setItemData(lookInCombo_->count() - 1, QVariant::fromValue(static_cast<void*>(node)), kNodeRole);
      walk(lookIn_.FirstChild(node));
    }
  };
  // Starts from the top-level nodes, where the Desktop sits.
  walk(lookIn_.FirstChild(nullptr));
  lookInCombo_->setCurrentIndex(current);
}

// A text picture of the combo: two spaces for each level of Depth above one, and a star after the
// current entry.
QStringList CSmfConvertDlg::LookInEntries() const {
  QStringList entries;
  for (int i = 0; i < lookInCombo_->count(); ++i) {
    auto* node = static_cast<NameTreeNode*>(lookInCombo_->itemData(i, kNodeRole).value<void*>());
    QString entry = QString(2 * static_cast<int>(lookIn_.Depth(node) - 1), QLatin1Char(' ')) + lookInCombo_->itemText(i);
    if (i == lookInCombo_->currentIndex()) entry += QLatin1Char('*');
    entries << entry;
  }
  return entries;
}

// Lists the open place into items_ with the wait cursor up, and resets the details sort state for
// the fresh listing.
void CSmfConvertDlg::ListPlace() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  items_ = ListComputerFolder(level_, folderPath_, fileType_ == 1, env_.places);
  sortState_ = 0;
  QApplication::restoreOverrideCursor();
}

// Joins names upward while the node is a plain folder, or the open folder when throughCurrent is
// set, and stops after joining the first other node, the volume, whose name is its mount point.
// Folder b under folder a under /mnt/usb gives /mnt/usb/a/b.
std::string CSmfConvertDlg::NodePath(NameTreeNode* node, bool throughCurrent) const {
  std::string path(lookIn_.Name(node));
  for (;;) {
    const std::uint32_t value = lookIn_.Value(node);
    if (value != kNodeFolder && !(throughCurrent && value == kNodeOpenFolder)) break;
    node = lookIn_.Parent(node);
    if (node == nullptr) break;
    path = JoinFolderPath(std::string(lookIn_.Name(node)), path);
  }
  return path;
}

void CSmfConvertDlg::ChooseLookIn(int index) {
  auto* node = static_cast<NameTreeNode*>(lookInCombo_->itemData(index, kNodeRole).value<void*>());
  if (node != nullptr) OpenLookInNode(node, true);
}

// Up from a volume's top goes to My Computer, and from My Computer to the Desktop; at the Desktop
// the parent is null.
void CSmfConvertDlg::UpOneLevel() {
  NameTreeNode* node = lookIn_.Parent(lookInNode_);
  if (node != nullptr) OpenLookInNode(node, false);
}

// Opens the place that `node` of the look-in tree stands for; `throughCurrent` as for NodePath
// (true for a node chosen in the box, false for the parent of the open place).
void CSmfConvertDlg::OpenLookInNode(NameTreeNode* node, bool throughCurrent) {
  // The node's value, its icon slot, tells the level: Desktop and My Computer by their own slots,
  // anything else as a folder whose path NodePath builds.
  switch (lookIn_.Value(node)) {
    case kNodeDesktop:
      NavigateTo(FolderLevel::Desktop, desktopPath_);
      break;
    case kNodeComputer:
      NavigateTo(FolderLevel::MyComputer, {});
      break;
    default:
      NavigateTo(FolderLevel::Folder, NodePath(node, throughCurrent));
      break;
  }
}

void CSmfConvertDlg::FileTypeChosen(int index) {
  // Index -1 comes when the combo has no current item, and the same index changes nothing. A new
  // choice is kept for later dialogs.
  if (index < 0 || index == fileType_) return;
  fileType_ = index;
  lastFileType = index;
  ListPlace();
  RefillView();
}

void CSmfConvertDlg::ShowList(bool list) {
  // Both actions are set even when the mode is unchanged, so the check marks always match the view
  // shown. The view is refilled before it becomes visible.
  listAction_->setChecked(list);
  detailsAction_->setChecked(!list);
  if (listMode_ == list) return;
  listMode_ = list;
  RefillView();
  list_->setVisible(list);
  details_->setVisible(!list);
}

// 13-pixel bold, in the face DrawEntry took from the view's font at the first format-1 entry
// drawn, or in the dialog face from the texts until then.
QFont CSmfConvertDlg::BoldFont() {
  QFont bold;
  bold.setFamily(boldFaceKnown_ ? boldFace_ : LoadQString(kStringDialogFace));
  bold.setPixelSize(13);
  bold.setWeight(QFont::Bold);
  return bold;
}

// Every list cell is as wide as the widest name measured in bold, plus 40 pixels, and at least
// 104. Details mode shows items_ in listing order.
void CSmfConvertDlg::RefillView() {
  if (listMode_) {
    list_->clear();
    const QFontMetrics metrics(BoldFont());
    int widest = 64;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const QString shown = FromBytes(items_[i].name);
      auto* item = new QListWidgetItem(shown);
      item->setData(kRecordRole, static_cast<int>(i));
      item->setSizeHint(QSize(0, kRowHeight));
      list_->addItem(item);
      widest = std::max(widest, metrics.horizontalAdvance(shown));
    }
    list_->setGridSize(QSize(widest + 40, kRowHeight));
    return;
  }
  std::vector<int> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  RefillDetails(order);
}

void CSmfConvertDlg::RefillDetails(const std::vector<int>& order) {
  // filling_ mutes DetailsRowChanged while the rows are replaced; afterwards detailsItem_ says
  // that no row is recorded.
  filling_ = true;
  details_->clear();
  const auto columns = FolderColumns(level_);
  QStringList headings;
  for (int c = 0; c < kFolderColumnCount; ++c) headings << FromBytes(FolderColumnHeading(level_, c));
  details_->setHeaderLabels(headings);
  for (int c = 0; c < kFolderColumnCount; ++c) {
    const FolderColumn& column = columns[static_cast<std::size_t>(c)];
    details_->setColumnWidth(c, column.width);
    details_->headerItem()->setTextAlignment(c, (column.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  QList<QTreeWidgetItem*> rows;
  for (int index : order) {
    // Indices outside items_ are skipped, so an order of another length leaves rows out rather
    // than reading past the items.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) continue;
    const CFolderItem& record = items_[static_cast<std::size_t>(index)];
    auto* row = new QTreeWidgetItem(QStringList{FromBytes(record.name), FromBytes(record.column1),
                                                FromBytes(record.column2), FromBytes(record.column3)});
    // Only column 0 holds the record index, and EntryDelegate and the row handlers read it there.
    row->setData(0, kRecordRole, index);
    rows << row;
  }
  details_->addTopLevelItems(rows);
  filling_ = false;
  detailsItem_ = -1;
}

void CSmfConvertDlg::SortDetails(int column) {
  // Other columns are ignored. sortState_ goes to SortFolderItems with each click and is reset to
  // 0 by each new listing.
  if (column < 0 || column > 3) return;
  RefillDetails(SortFolderItems(level_, items_, column, sortState_));
}

void CSmfConvertDlg::DetailsRowChanged() {
  if (filling_) return;
  QTreeWidgetItem* row = details_->currentItem();
  // -1 when there is no current row.
  detailsItem_ = row != nullptr ? details_->indexOfTopLevelItem(row) : -1;
  if (row == nullptr) return;
  const int record = row->data(0, kRecordRole).toInt();
  if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) SelectName(items_[static_cast<std::size_t>(record)]);
}

void CSmfConvertDlg::SelectName(const CFolderItem& item) {
  // Folders and drives leave the field as it is.
  if (item.iconSlot < kSlotFile) return;
  // The raw name is kept beside its shown text. Convert uses the raw bytes while the field still
  // holds exactly that text, so a name whose bytes do not survive UTF-8 still finds its file.
  selectedName_ = item.name;
  selectedText_ = FromBytes(item.name);
  fileName_->setText(selectedText_);
}

// Joins a name to the open place: the desktop folder at the Desktop level, otherwise the folder
// path, which is empty at My Computer.
std::string CSmfConvertDlg::EntryPath(const std::string& name) const {
  return JoinFolderPath(level_ == FolderLevel::Desktop ? desktopPath_ : folderPath_, name);
}

// My Computer and folders are opened, other slots below kSlotFile are drives named by their full
// mount point, and anything from kSlotFile up is a file and goes to Convert.
void CSmfConvertDlg::OpenEntry(const CFolderItem& item) {
  if (item.iconSlot == kSlotComputer) {
    NavigateTo(FolderLevel::MyComputer, {});
  } else if (item.iconSlot == kSlotFolder) {
    NavigateTo(FolderLevel::Folder, EntryPath(item.name));
  } else if (item.iconSlot < kSlotFile) {
    NavigateTo(FolderLevel::Folder, item.name);
  } else {
    // A double-click brings Convert here with a view focused: Convert sets convertGuard, comes
    // back once through OpenSelected, and the second Convert reaches the name field that the
    // selection already filled.
    Convert();
  }
}

void CSmfConvertDlg::OpenSelected() {
  // The list counts only while it has the focus and a selected current item; otherwise the details
  // view's recorded row is used.
  if (list_->hasFocus()) {
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    const int record = item->data(kRecordRole).toInt();
    if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) OpenEntry(items_[static_cast<std::size_t>(record)]);
    return;
  }
  if (detailsItem_ < 0 || detailsItem_ >= details_->topLevelItemCount()) return;
  const int record = details_->topLevelItem(detailsItem_)->data(0, kRecordRole).toInt();
  if (record >= 0 && static_cast<std::size_t>(record) < items_.size()) OpenEntry(items_[static_cast<std::size_t>(record)]);
}

// With a view focused, the default button opens the selected entry instead. An empty name field
// does nothing.
void CSmfConvertDlg::Convert() {
  if (!convertGuard && (list_->hasFocus() || details_->hasFocus())) {
    convertGuard = true;
    OpenSelected();
    convertGuard = false;
    return;
  }
  const QString text = fileName_->text();
  if (text.isEmpty()) return;
  // A name taken from the list is used as the file system spells it.
  ConvertName(text == selectedText_ ? selectedName_ : ToBytes(text));
}

void CSmfConvertDlg::ConvertName(std::string name) {
  // At My Computer there is no folder to hold the name.
  if (level_ == FolderLevel::MyComputer) return;
  std::string path = EntryPath(name);

  {
    // Followed where a share that does not answer cannot hold the window; a link that cannot
    // be followed in time is no link here, and its file is not found either.
    const std::optional<std::string> target =
        CallWithDeadline<std::optional<std::string>>(WindowClockOr(env_.places.clock), kFileSystemAnswerTime,
                                                     [path] { return ResolveShortcut(path); })
            .value_or(std::nullopt);
    // A shortcut to a volume's top or to a folder that answers opens that place instead of
    // converting. A shortcut to a file converts its target, and the messages name the target.
    if (target) {
      if (IsVolumeRoot(*target)) {
        if (!VolumeReady(*target)) {
          if (env_.messages != nullptr) env_.messages->ShowMessage(kStringNotAccessible, *target);
          return;
        }
        NavigateTo(FolderLevel::Folder, *target);
        return;
      }
      if (FolderAnswers(*target, env_.places)) {
        NavigateTo(FolderLevel::Folder, *target);
        return;
      }
      path = *target;
      const std::size_t slash = path.rfind('/');
      // The target /a/b.mid gives the name b.mid; a target with no slash is its own name.
      name = slash == std::string::npos ? path : path.substr(slash + 1);
    }
  }

  MessagePresenter* messages = env_.messages;
  switch (ReadHeader(path, env_.places)) {
    case Header::kCannotOpen:
      if (messages != nullptr) messages->ShowMessage(kMessageCannotFind, name);
      return;
    case Header::kOther:
      if (messages != nullptr) messages->ShowMessage(kMessageNotFormat1);
      return;
    case Header::kFormat1:
      break;
  }
  // Without a message presenter nothing is confirmed, so nothing is converted; only kBoxOk goes
  // on.
  if (messages == nullptr || messages->ShowMessage(kMessageConfirmConversion, name) != kBoxOk) {
    return;
  }

  resultPath_ = path;
  // Hidden for the run, then listed again, since the converted file no longer reads as format 1
  // and so loses its bold mark.
  hide();
  if (env_.progress != nullptr) {
    // The run leaves its own idea of the working folder; the dialog's place is what counts.
    std::string runFolder;
    RunConversion(resultPath_, *messages, *env_.progress, runFolder, kConversionTick, env_.places.clock);
  }
  ListPlace();
  RefillView();
  show();
  activateWindow();
}

// Draws the icon at x and the text 20 pixels to its right, with the highlight only behind the
// text. In the drop-down each level below the top indents 8 pixels, so at depth 3 the icon starts
// at left + 3 + 16.
void CSmfConvertDlg::DrawLookInItem(QPainter& painter, const QStyleOptionViewItem& option, NameTreeNode* node,
                                    bool inField) const {
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  int x = option.rect.left() + 3;
  if (!inField) x += 8 * (static_cast<int>(lookIn_.Depth(node)) - 1);
  const QString text = FromBytes(std::string(lookIn_.Name(node)));
  painter.save();
  painter.setFont(option.font);
  const QFontMetrics metrics(option.font);
  const QRect textRect(x + 20, option.rect.top() + 1, metrics.horizontalAdvance(text) + 2, option.rect.height() - 1);
  if (selected) {
    painter.fillRect(textRect, option.palette.color(QPalette::Highlight));
    painter.setPen(option.palette.color(QPalette::HighlightedText));
  } else {
    painter.setPen(option.palette.color(QPalette::Text));
  }
  if (CFileIconList* icons = CFileIconList::Shared()) {
    icons->DrawSlot(painter, static_cast<int>(lookIn_.Value(node)), QPoint(x, option.rect.top()),
                    selected ? kDrawSelected : kDrawNormal);
  }
  painter.drawText(textRect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter.restore();
}

// Selection shows only while the view has the focus. Column 0 always fills with the base colour
// and highlights only the name; the other columns fill their whole cell.
void CSmfConvertDlg::DrawEntry(QPainter& painter, const QStyleOptionViewItem& option, int recordIndex, int column,
                               bool focused) {
  if (recordIndex < 0 || static_cast<std::size_t>(recordIndex) >= items_.size()) return;
  const CFolderItem& record = items_[static_cast<std::size_t>(recordIndex)];
  const bool selected = focused && (option.state & QStyle::State_Selected) != 0;
  const QColor background = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
  const QColor foreground = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QRect cell = option.rect;
  painter.save();
  painter.setClipRect(cell);

  if (column == 0) {
    painter.fillRect(cell, option.palette.color(QPalette::Base));
    const QPoint at(cell.left(), cell.top());
    const int style = selected ? kDrawSelected : kDrawNormal;
    const QString path = FromBytes(EntryPath(record.name));
    if (CFileIconList* icons = CFileIconList::Shared()) {
      // Application and second-file slots draw the file's own icon, shortcuts go through
      // DrawShortcutIcon with whether they lead to a folder, and the rest draw their slot.
      if (record.iconSlot == kSlotApplication || record.iconSlot == kSlotFileSecond) {
        icons->DrawFileIcon(painter, path, at, style, record.iconSlot);
      } else if (record.iconSlot == kSlotShortcut) {
        icons->DrawShortcutIcon(painter, path, record.shortcutToFolder, at, style);
      } else {
        icons->DrawSlot(painter, record.iconSlot, at, style);
      }
    }
    // The first format-1 entry drawn fixes the bold face for the dialog's life, and BoldFont uses
    // it from then on.
    if (record.isSmfFormat1 == 1 && !boldFaceKnown_) {
      // The bold names take the face of the view's own font.
      boldFace_ = option.font.family();
      boldFaceKnown_ = true;
    }
    const QFont font = record.isSmfFormat1 == 1 ? BoldFont() : option.font;
    painter.setFont(font);
    const QString text = FromBytes(record.name);
    const QFontMetrics metrics(font);
    // The name area starts 18 pixels in, after the icon, and is the text's width plus 4 but never
    // past the cell: a 60-pixel name gives 64 in a 200-pixel cell and 32 in a 50-pixel cell.
    const QRect textRect(cell.left() + 18, cell.top(), std::min(metrics.horizontalAdvance(text) + 4, cell.width() - 18),
                         cell.height());
    if (selected) painter.fillRect(textRect, background);
    painter.setPen(foreground);
    painter.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text, Qt::ElideNone, textRect.width()));
  } else {
    painter.fillRect(cell, background);
    const bool right = FolderColumns(level_)[static_cast<std::size_t>(column)].alignRight;
    const std::string& value = column == 1 ? record.column1 : column == 2 ? record.column2 : record.column3;
    painter.setFont(option.font);
    painter.setPen(foreground);
    // Right-aligned values keep 2 pixels on the left and 3 on the right; left-aligned ones keep 3
    // on each side.
    painter.drawText(cell.adjusted(right ? 2 : 3, 0, -3, 0),
                     (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, FromBytes(value));
  }
  painter.restore();
}

}  // namespace vantrel::gui
