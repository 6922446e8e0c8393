/*
 * Builds the card half of the transfer dialog: an owner-drawn folder combo, a toolbar host whose
 * buttons call the pane's slots, and a two-column card list whose items carry their tree nodes.
 * CCardPane lists folders through the card operations, then refills the list (filtered by the file
 * pattern) and the combo (the path from the root down to the open folder). A choice in the combo
 * is opened later through a queued call, and a generation counter drops any call made stale by a
 * refill or a Refresh. Create New Folder adds a placeholder item with a name edit over it. The
 * edit's end arrives as a NameEditDoneEvent in event(), and CommitNewFolder then creates the
 * folder, or reports the problem, and removes the edit.
 */
#include "transfer/gui/CardPane.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "transfer/CardPaneRules.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/NameEdit.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {

// Items keep their node as a void pointer under this role, and NodeOf reads it back; a null
// pointer marks the new folder's item that is still being named.
constexpr int kNodeRole = Qt::UserRole;
// The toolbar pictures sit side by side in one strip, each 16 by 17 pixels, so picture n starts at
// x = n * 16; for example, Up One Level's picture 3 starts at x = 48.
constexpr int kToolImageWidth = 16;
constexpr int kToolImageHeight = 17;

// Items hold their node as a plain pointer under Qt::UserRole, which the dialog reads too.
QVariant NodeData(NameTreeNode* node) { return QVariant::fromValue(static_cast<void*>(node)); }

// The English text of a string sits kStringEnglishOffset above its Japanese id, so only the
// Japanese index reads baseId itself.
QString TextInLanguage(int baseId, int languageIndex) {
  return ToQString(LoadString(baseId + (languageIndex == kLanguageJapanese ? 0 : kStringEnglishOffset)));
}

// Draws the drop-down list's items through the combo, indented by their level.
class CardComboDelegate final : public QStyledItemDelegate {
 public:
  // Parented to the combo, so the delegate lives and dies with it.
  explicit CardComboDelegate(CCardCombo& combo) : QStyledItemDelegate(&combo), combo_(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    combo_.DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected, true);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Only the height is overridden: every drop-down row is as tall as the combo's itemHeight_,
    // which is why SetItemHeight has the view lay its rows out again.
    return {QStyledItemDelegate::sizeHint(option, index).width(), combo_.ItemHeight()};
  }

 private:
  CCardCombo& combo_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

CCardCombo::CCardCombo(CFileIconList& icons, int languageIndex, QWidget* parent)
    : QComboBox(parent), icons_(icons), languageIndex_(languageIndex) {
  // The drop-down list paints each row through DrawItem, the same routine the closed field uses.
  setItemDelegate(new CardComboDelegate(*this));
}

void CCardCombo::SetItemHeight(int pixels) {
  // Clamped to at least one pixel, so a height of 0 or less becomes 1.
  itemHeight_ = std::max(pixels, 1);
  // The drop-down list measures its rows again.
  if (view() != nullptr) view()->doItemsLayout();
}

QString CCardCombo::ItemText(int index) const {
  // Index 0 is the card root, and -1 is an empty combo; both show the localized "Card" text rather
  // than the stored item text.
  if (index <= 0) return TextInLanguage(kStringCard, languageIndex_);
  return itemText(index);
}

void CCardCombo::DrawItem(QPainter& painter, const QRect& rect, int index, bool selected, bool inDropDown) const {
  const QPalette& colours = palette();
  if (selected) painter.fillRect(rect, colours.color(QPalette::Highlight));
  // The indent comes from ComboItemIndent, which is told whether the row is in the drop-down or in
  // the closed field; the icon and the text both start at this indent.
  const int left = rect.left() + ComboItemIndent(index, inDropDown);
  // Index -1 draws no icon, only the "Card" text.
  if (index >= 0) {
    icons_.DrawSlot(painter, ComboItemSlot(index, count()), QPoint(left, rect.top() - 1),
                    selected ? kDrawSelected : kDrawNormal);
  }
  painter.save();
  painter.setFont(font());
  painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
  // The text starts 20 pixels past the icon's left edge. Its width is clamped at 0, so a rect
  // narrower than the indent gives an empty box rather than a negative one.
  const QRect textRect(left + 20, rect.top() + 2, std::max(rect.right() - left - 20, 0), rect.height() - 2);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ItemText(index));
  painter.restore();
}

void CCardCombo::showPopup() {
  // Set before the base call, so index changes made while the list is opening are already treated
  // as choices in the list.
  popupOpen_ = true;
  QComboBox::showPopup();
}

void CCardCombo::hidePopup() {
  // ClosedUp is emitted only if the popup was open, so a hidePopup on a closed combo opens
  // nothing. The flag is cleared only after the base call, so an index change reported while the
  // list closes still waits for ClosedUp.
  const bool wasOpen = popupOpen_;
  QComboBox::hidePopup();
  popupOpen_ = false;
  if (wasOpen) emit ClosedUp();
}

void CCardCombo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Text and icon are cleared so the style draws only the frame and the arrow; DrawItem then
  // paints the item itself.
  option.currentText.clear();
  option.currentIcon = QIcon();
  style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // The closed combo draws its item without indentation, highlighted while it has the focus.
  QRect item(field.left(), field.top() + (field.height() - itemHeight_) / 2, field.width(), itemHeight_);
  // The clip keeps a long folder name from spilling over the arrow.
  painter.setClipRect(field);
  DrawItem(painter, item, currentIndex(), hasFocus() && !popupOpen_, false);
}

// ---------------------------------------------------------------------------------------------

CTransferToolbarHost::CTransferToolbarHost(CCardPane& pane, int mode, int languageIndex, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("149"));
  setAccessibleName(QStringLiteral("card toolbar"));
  resize(DialogUnits().Size(93, 25));

  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QString::number(kToolbarId));
  toolbar_->setAccessibleName(QStringLiteral("card toolbar"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setIconSize(QSize(kToolImageWidth, kToolImageHeight));
  toolbar_->setGeometry(0, 0, 100, 25);
  toolbar_->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));

  const QPixmap strip = LoadBitmap(kBitmapCardToolBar);
  const auto image = [&](int n) { return QIcon(strip.copy(n * kToolImageWidth, 0, kToolImageWidth, kToolImageHeight)); };
  // Both the action and its button are named by the command number, which is how CommandAction
  // finds them. The button takes no focus, so a click leaves the focus in the card list.
  const auto add = [&](int command, int picture, int tip, auto handler) {
    const QString text = TextInLanguage(tip, languageIndex);
    QAction* action = toolbar_->addAction(image(picture), text);
    action->setObjectName(QString::number(command));
    action->setToolTip(text);
    connect(action, &QAction::triggered, &pane, handler);
    if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action))) {
      button->setObjectName(QString::number(command));
      button->setAccessibleName(text);
      button->setFocusPolicy(Qt::NoFocus);
    }
  };

  add(kCommandUpOneLevel, 3, kStringUpOneLevel, &CCardPane::UpOneLevel);
  // Only Transmit gets Create New Folder; in Receive mode CommandAction returns null for that
  // command.
  if (mode == kCardPaneTransmit) {
    toolbar_->addSeparator();
    add(kCommandNewFolder, 0, kStringNewFolder, &CCardPane::CreateNewFolder);
    toolbar_->addSeparator();
  } else {
    // Keeps Refresh about where it is beside the new-folder button of the other mode.
    for (int n = 0; n < 5; ++n) toolbar_->addSeparator();
  }
  add(kCommandRefresh, 2, kStringRefresh, &CCardPane::Refresh);
}

// A linear search over the toolbar's actions by object name; it returns null when no action
// carries the command number.
QAction* CTransferToolbarHost::CommandAction(int command) const {
  for (QAction* action : toolbar_->actions()) {
    if (action->objectName() == QString::number(command)) return action;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

CCardPane::CCardPane(int mode, QWidget* parent, CCardFolderTree& model, CardOperations& operations,
                     CFileIconList& icons, UserInterface& ui, int languageIndex)
    : QObject(parent),
      mode_(mode),
      model_(model),
      operations_(operations),
      icons_(icons),
      ui_(ui),
      languageIndex_(languageIndex) {
  // The widgets are children of the dialog widget `parent`, not of the pane, which is a plain
  // QObject; the dialog places them in its layout.
  combo_ = new CCardCombo(icons, languageIndex, parent);
  combo_->setObjectName(QString::number(kCardComboId));
  combo_->setAccessibleName(QStringLiteral("card folder"));
  combo_->setFont(DialogFont());
  combo_->setMaxVisibleItems(20);

  toolbarHost_ = new CTransferToolbarHost(*this, mode, languageIndex, parent);

  list_ = new QTreeWidget(parent);
  list_->setObjectName(QString::number(kCardListId));
  list_->setAccessibleName(QStringLiteral("card files"));
  list_->setFont(DialogFont());
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("Size")});
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setIconSize(QSize(CFileIconList::kIconSize, CFileIconList::kIconSize));
  // Receive lets several files be picked at once; Transmit allows one entry, a destination folder
  // to open.
  list_->setSelectionMode(mode == kCardPaneReceive ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->header()->setStretchLastSection(false);
  list_->setColumnWidth(1, 110);
  // Watched so that Backspace in the list goes up one level.
  list_->installEventFilter(this);

  connect(combo_, &QComboBox::currentIndexChanged, this, &CCardPane::OnComboIndexChanged);
  connect(combo_, &CCardCombo::ClosedUp, this, &CCardPane::OnComboClosedUp);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CCardPane::OnListSelectionChanged);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &CCardPane::OnListDoubleClicked);
}

CCardPane::~CCardPane() = default;

NameTreeNode* CCardPane::NodeOf(const QTreeWidgetItem* item) {
  return item == nullptr ? nullptr : static_cast<NameTreeNode*>(item->data(0, kNodeRole).value<void*>());
}

NameTreeNode* CCardPane::NodeOf(const QComboBox* combo, int index) {
  // Any index outside the items, including -1 for an empty combo, yields no node.
  if (index < 0 || index >= combo->count()) return nullptr;
  return static_cast<NameTreeNode*>(combo->itemData(index, kNodeRole).value<void*>());
}

// Counts only kind kCardFile as a file, so a null node or a folder is not one.
bool CCardPane::IsFile(NameTreeNode* node) const { return node != nullptr && model_.GetNodeKind(node) == kCardFile; }

void CCardPane::SetComboItemHeight(int pixels) { combo_->SetItemHeight(pixels); }

void CCardPane::OpenCardFolder(NameTreeNode* folder) {
  // A null node or a file falls back to the card root.
  if (folder == nullptr || IsFile(folder)) folder = model_.CardRoot();
  const ListingResult listing = operations_.ListFolder(folder);
  TellListing(listing, folder);
  // A folder the card would not list is not shown as empty: the pane stays where it was.
  if (listing.NotAnswered() && currentFolder_ != nullptr && currentFolder_ != folder) {
    FillCardCombo();
    return;
  }
  currentFolder_ = folder;
  FillCardList();
  FillCardCombo();
}

void CCardPane::TellListing(const ListingResult& listing, NameTreeNode* folder) {
  // ListingMessage gives 0 when there is nothing to tell, and then no message is shown.
  if (const int message = ListingMessage(listing)) {
    ui_.messages.ShowMessage(message, ShownName(model_.GetNodePath(folder)));
  }
}

void CCardPane::FillCardList() {
  // The new folder's item goes with the rest; the edit over it still reports its end.
  newItem_ = nullptr;
  list_->clear();
  QList<QTreeWidgetItem*> items;
  for (NameTreeNode* child = model_.FirstChild(currentFolder_); child != nullptr; child = model_.NextSibling(child)) {
    const std::string_view name = model_.Name(child);
    // Every kind from kCardFile upward is listed as a file and must match the pattern; folders are
    // always listed.
    const bool file = model_.GetNodeKind(child) >= kCardFile;
    if (file && !MatchesFilePattern(name, pattern_)) continue;
    const QString text = CardNameText(name);
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, kNodeRole, NodeData(child));
    item->setIcon(0, icons_.Icon(file ? icons_.Slot(text) : static_cast<int>(kSlotFolder)));
    const std::int32_t size = model_.GetEntrySize(child);
    // A negative size leaves the size column empty.
    if (size >= 0) item->setText(1, QString::fromStdString(SizeText(size)));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  list_->addTopLevelItems(items);
  // The first entry becomes current and selected; an empty folder selects nothing.
  if (!items.isEmpty()) {
    list_->setCurrentItem(items.front());
    items.front()->setSelected(true);
  }
}

void CCardPane::FillCardCombo() {
  // fillingCombo_ silences OnComboIndexChanged while clear, addItem and setCurrentIndex run.
  // Raising the generation drops any opening queued against the old items.
  fillingCombo_ = true;
  ++comboGeneration_;
  combo_->clear();
  std::vector<NameTreeNode*> path;
  // Collected from the open folder up to the root, then added in reverse. For root\A\B the items
  // are root, A, B, and B (index 2) becomes current.
  for (NameTreeNode* node = currentFolder_; node != nullptr; node = model_.Parent(node)) path.push_back(node);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    // The texts are drawn from the index; they are kept for what reads the combo aloud.
    combo_->addItem(*it == model_.CardRoot() ? TextInLanguage(kStringCard, languageIndex_)
                                             : CardNameText(model_.Name(*it)));
    combo_->setItemData(combo_->count() - 1, NodeData(*it), kNodeRole);
  }
  // An empty path, with no open folder, sets -1.
  combo_->setCurrentIndex(combo_->count() - 1);
  fillingCombo_ = false;
}

void CCardPane::SetFilterPattern(const std::string& pattern) { pattern_ = pattern; }

std::vector<NameTreeNode*> CCardPane::SelectedFiles() const {
  std::vector<NameTreeNode*> files;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    // Null nodes (the new folder's item) and folders fail IsFile and are left out.
    if (item->isSelected() && IsFile(NodeOf(item))) files.push_back(NodeOf(item));
  }
  return files;
}

void CCardPane::OnComboIndexChanged(int index) {
  // A choice in the open drop-down list counts only once the list closes.
  if (fillingCombo_ || combo_->PopupOpen()) return;
  OpenComboItemLater(index);
}

void CCardPane::OnComboClosedUp() { OpenComboItemLater(combo_->currentIndex()); }

void CCardPane::OpenComboItemLater(int index) {
  // The combo is still handling the change when it reports it; filling it again from inside
  // would pull its items away under it.
  const unsigned generation = comboGeneration_;
  QMetaObject::invokeMethod(
      this,
      [this, index, generation] {
        if (generation != comboGeneration_) return;
        // Asked for while a card step runs (from an event handled meanwhile): once it is over.
        if (operations_.StepRunning()) {
          // Queued again, so the opening waits in the event queue until the card step has ended.
          OpenComboItemLater(index);
          return;
        }
        NameTreeNode* folder = NodeOf(combo_, index);
        // An index with no node, or the folder already open, opens nothing.
        if (folder == nullptr || folder == currentFolder_) return;
        OpenCardFolder(folder);
      },
      Qt::QueuedConnection);
}

void CCardPane::OnListSelectionChanged() {
  if (mode_ != kCardPaneReceive) return;
  std::vector<SelectedCardEntry> selection;
  // In list order, not in the order the items were selected.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list_->topLevelItem(i);
    if (!item->isSelected()) continue;
    NameTreeNode* node = NodeOf(item);
    selection.push_back({model_.Name(node), IsFile(node)});
  }
  // When FileNameFieldText gives no text, the signal is not emitted and the field keeps what it
  // had.
  if (auto text = vantrel::FileNameFieldText(selection)) emit FileNameFieldText(CardNameText(*text));
}

void CCardPane::OnListDoubleClicked() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  // The first selected in list order.
  QTreeWidgetItem* first = nullptr;
  // Stops at the first selected item in list order.
  for (int i = 0; i < list_->topLevelItemCount() && first == nullptr; ++i) {
    if (list_->topLevelItem(i)->isSelected()) first = list_->topLevelItem(i);
  }
  NameTreeNode* node = NodeOf(first);
  if (node == nullptr) return;  // the new folder's item, still being named
  if (!IsFile(node)) {
    OpenCardFolder(node);
  } else if (mode_ == kCardPaneReceive) {
    emit ReceiveRequested();
  }
}

bool CCardPane::OpenSelectedFolder() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  // Two or more selected items, or none, open nothing.
  if (selected.size() != 1) return false;
  NameTreeNode* node = NodeOf(selected.front());
  if (node == nullptr || IsFile(node)) return false;
  OpenCardFolder(node);
  return true;
}

void CCardPane::ListCurrentFolderAgain() {
  const ListingResult listing = ListAgainQuietly();
  TellListing(listing, currentFolder_);
}

ListingResult CCardPane::ListAgainQuietly() {
  if (currentFolder_ == nullptr) currentFolder_ = model_.CardRoot();
  const std::uint32_t kind = model_.GetNodeKind(currentFolder_);
  // Kinds up to kCardRootListed count as the root. Only the low 16 bits of the value, which hold
  // the listing state, are replaced; the high 16 bits are kept.
  const bool root = kind <= kCardRootListed;
  const std::uint32_t unlisted = root ? kCardRootUnlisted : kFolderUnlisted;
  // Its entries stay until the card's answer replaces them.
  model_.SetValue(currentFolder_, (model_.Value(currentFolder_) & 0xFFFF0000u) | unlisted);
  const ListingResult listing = operations_.ListFolder(currentFolder_);
  if (listing.NotAnswered()) {
    // Without an answer, the listed state comes back and the list is not refilled, so the old
    // entries stay shown.
    model_.SetValue(currentFolder_, (model_.Value(currentFolder_) & 0xFFFF0000u) |
                                        (root ? kCardRootListed : kFolderListed));
    return listing;
  }
  FillCardList();
  return listing;
}

bool CCardPane::EndNameEdit() {
  // Returns true when an edit was open, so a toolbar command that only ends the edit goes no
  // further.
  if (!nameEditActive_) return false;
  list_->setFocus(Qt::OtherFocusReason);
  // Where the list cannot take the focus (its window is not active), the edit is ended as
  // Enter would end it.
  if (nameEdit_ != nullptr && !nameEdit_->Done()) {
    // Sent directly to the edit, so it finishes as it would on Enter even without the focus.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(nameEdit_, &enter);
  }
  return true;
}

void CCardPane::UpOneLevel() {
  if (EndNameEdit()) return;
  // At the root, or with no open folder, there is nothing above.
  if (currentFolder_ == nullptr || currentFolder_ == model_.CardRoot()) return;
  NameTreeNode* parent = model_.Parent(currentFolder_);
  if (parent != nullptr) OpenCardFolder(parent);
}

void CCardPane::Refresh() {
  if (EndNameEdit()) return;
  // The path is read now because OpenPath rebuilds the model and frees the current nodes.
  const std::string path = model_.GetNodePath(currentFolder_);
  // The model starts again from nothing: every node the list and combo hold is gone with it,
  // and so is any opening the combo has asked for.
  ++comboGeneration_;
  ListingResult listed;
  NameTreeNode* folder = operations_.OpenPath(path, &listed);
  if (listed.NotAnswered()) {
    // Nothing was replaced: the pane keeps showing what it showed.
    TellListing(listed, model_.CardRoot());
    return;
  }
  currentFolder_ = nullptr;  // gone with the model's old nodes
  // When the old path no longer exists on the card, the pane opens the root.
  OpenCardFolder(folder != nullptr ? folder : model_.CardRoot());
}

void CCardPane::CreateNewFolder() {
  if (EndNameEdit()) return;
  if (currentFolder_ == nullptr) currentFolder_ = model_.CardRoot();
  const std::string folderPath = model_.GetNodePath(currentFolder_);
  const int offset = languageIndex_ == kLanguageJapanese ? 0 : kStringEnglishOffset;
  const std::string base(LoadString(kStringNewFolderName + offset));
  // Candidate names are checked against the model by full path with a backslash separator;
  // ProposedFolderName picks the first one not taken.
  const std::string proposed = ProposedFolderName(
      base, [&](const std::string& name) { return operations_.FindNodeByPath(folderPath + "\\" + name) != nullptr; });
  const QString text = CardNameText(proposed);

  auto* item = new QTreeWidgetItem();
  item->setText(0, text);
  // A null node marks the item as a folder not yet on the card; NodeOf and OnListDoubleClicked
  // rely on this.
  item->setData(0, kNodeRole, NodeData(nullptr));
  item->setIcon(0, icons_.Icon(kSlotFolder));
  list_->addTopLevelItem(item);
  newItem_ = item;
  list_->clearSelection();
  list_->setCurrentItem(item);
  item->setSelected(true);
  list_->scrollToItem(item);

  const QRect rect = list_->visualItemRect(item);
  // Any earlier edit is deleted first. nameEdit_ is a QPointer, so it is already null if the edit
  // was deleted elsewhere.
  delete nameEdit_;
  nameEdit_ = new CNameEdit(list_->viewport());
  nameEdit_->setObjectName(QString::number(kNameEditId));
  nameEdit_->setFrame(true);
  nameEdit_->SetInitialText(text);
  // Starts 18 pixels in to leave the folder icon visible, and is 82 by 16 pixels.
  nameEdit_->setGeometry(rect.x() + 18, rect.y() + 1, 100 - 18, 17 - 1);
  nameEdit_->show();
  nameEditActive_ = true;
  // The edit reports its end to the pane as a NameEditDoneEvent, which event() handles.
  nameEdit_->Start(this);
}

void CCardPane::SetClosing() { closing_ = true; }

bool CCardPane::event(QEvent* event) {
  if (event->type() == NameEditDoneEvent::EventType()) {
    auto* done = static_cast<NameEditDoneEvent*>(event);
    // Only the end of the edit now open counts; one from an edit already gone is stale.
    if (!closing_ && nameEditActive_ && done->Edit() != nullptr && done->Edit() == nameEdit_) {
      CommitNewFolder(done->Text());
    }
    // The event is consumed even when it is stale, so it never reaches QObject::event.
    return true;
  }
  return QObject::event(event);
}

bool CCardPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    UpOneLevel();
    // Backspace is consumed, so the list's own key handling never sees it.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void CCardPane::CommitNewFolder(const QString& text) {
  const std::string name = CardNameBytes(text);
  const std::string path = model_.GetNodePath(currentFolder_) + "\\" + name;
  bool keep = false;
  // The name is judged with whether the model already holds that path; a taken name and a bad name
  // are each reported, and nothing is created.
  switch (JudgeNewFolderName(name, operations_.FindNodeByPath(path) != nullptr)) {
    case NewFolderVerdict::kNameTaken:
      ui_.messages.ShowMessage(kMessageNameUsed);
      break;
    case NewFolderVerdict::kBadName:
      ui_.messages.ShowMessage(kMessageFolderNameRule);
      break;
    case NewFolderVerdict::kCreate:
      if (NameTreeNode* node = operations_.CreateFolder(currentFolder_, name)) {
        keep = true;
        // newItem_ may be null if the list was refilled while the card worked; a fresh fill then
        // shows the new folder.
        if (newItem_ != nullptr) {
          newItem_->setText(0, CardNameText(model_.Name(node)));
          newItem_->setData(0, kNodeRole, NodeData(node));
        } else {
          FillCardList();
        }
      } else {
        const TxResult result = operations_.LastResult();
        // A cancel needs no message; its outcome is as uncertain as a silent card's.
        if (const int message = FailureMessage(result, kMessageCardFull)) {
          ui_.messages.ShowMessage(message, ShownName(name));
        }
        // The card may have made the folder all the same: the list shows what it holds.
        // (A list filled anew has let the new item go with the rest.)
        // Quietly: the message above has said the card did not answer.
        if (CardDidNotAnswer(result)) (void)ListAgainQuietly();
      }
      break;
  }
  // Removed unless the folder was created. A list refilled by ListAgainQuietly has already nulled
  // newItem_, so the item is never deleted twice.
  if (!keep && newItem_ != nullptr) delete newItem_;
  newItem_ = nullptr;
  if (nameEdit_ != nullptr) {
    nameEdit_->hide();
    // Hidden at once and deleted once control returns to the event loop.
    nameEdit_->deleteLater();
  }
  nameEdit_ = nullptr;
  nameEditActive_ = false;
}

}  // namespace vantrel::gui
