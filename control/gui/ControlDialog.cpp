#include "control/gui/ControlDialog.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "control/gui/ControlDrop.h"
#include "shell/PictureNumbers.h"
#include "shell/Settings.h"
#include "shell/StringNumbers.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"

namespace vantrel::gui {
namespace {

// The headers' row and the panes start below the tool bar.
constexpr int kHeaderTop = 30;
// After a splitter drag the header row and the panes sit at these fixed heights.
constexpr int kDraggedHeaderBottom = 45;
constexpr int kDraggedPaneTop = 47;
// The drag line: 4 pixels wide, from y = 32 to 4 pixels above the bottom.
constexpr int kTrackLineWidth = 4;
constexpr int kTrackLineTop = 32;
// Tree items remember that their first expansion has run.
constexpr int kExpandedOnceRole = Qt::UserRole + 1;

const char* const kPlaceholderText = "dummy";

// One OpenFolder at a time in the whole program: selecting a tree item asks for its folder
// again while the first request is still running.
bool openingFolder = false;

QVariant NodeData(NameTreeNode* node) { return QVariant::fromValue(reinterpret_cast<quintptr>(node)); }

bool IsFolder(const CCardFolderTree& model, NameTreeNode* node) {
  const std::uint32_t kind = model.GetNodeKind(node);
  return node != nullptr && (kind == kFolderUnlisted || kind == kFolderListed);
}

void SetControlId(QWidget* widget, int id, const QString& accessibleName) {
  widget->setObjectName(QString::number(id));
  widget->setProperty("controlId", id);
  widget->setAccessibleName(accessibleName);
}

QRect Span(int left, int top, int right, int bottom) {
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

QPixmap SlotIcon(int slot) {
  const CFileIconList* icons = CFileIconList::Shared();
  return icons != nullptr ? icons->Icon(slot) : QPixmap();
}

}  // namespace

NameTreeNode* ItemNode(const QTreeWidgetItem* item) {
  return item == nullptr ? nullptr
                         : reinterpret_cast<NameTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

NameTreeNode* ItemNode(const QListWidgetItem* item) {
  return item == nullptr ? nullptr : reinterpret_cast<NameTreeNode*>(item->data(Qt::UserRole).value<quintptr>());
}

void SetItemNode(QTreeWidgetItem* item, NameTreeNode* node) { item->setData(0, Qt::UserRole, NodeData(node)); }

void SetItemNode(QListWidgetItem* item, NameTreeNode* node) { item->setData(Qt::UserRole, NodeData(node)); }

// ---- The two panes ----

CCardTreeCtrl::CCardTreeCtrl(CControlDlg& owner, QWidget* parent) : QTreeWidget(parent), owner_(owner) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setIconSize(QSize(CFileIconList::kIconSize, CFileIconList::kIconSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setFocusPolicy(Qt::StrongFocus);
}

bool CCardTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // The view's own editor never opens; a label edit the view would start is the window's.
  if (index.isValid() && (editTriggers() & trigger) != 0) owner_.BeginTreeEdit(itemFromIndex(index));
  (void)event;
  return false;
}

void CCardTreeCtrl::keyPressEvent(QKeyEvent* event) {
  if (!owner_.DeleteKey(event)) QTreeWidget::keyPressEvent(event);
}

void CCardTreeCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  // Over an item's picture or label the press selects it, which opens its folder; the view
  // sees nothing of it and no menu appears.
  const QPoint at = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(at);
  if (item != nullptr) {
    const QRect row = visualItemRect(item);
    const int labelRight = row.left() + iconSize().width() + 8 + fontMetrics().horizontalAdvance(item->text(0));
    if (at.x() >= row.left() && at.x() <= labelRight) setCurrentItem(item);
  }
  event->accept();
}

void CCardTreeCtrl::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  owner_.TreeFocused();
}

CCardListCtrl::CCardListCtrl(CControlDlg& owner, QWidget* parent) : QListWidget(parent), owner_(owner) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setWordWrap(false);
  setIconSize(QSize(CFileIconList::kIconSize, CFileIconList::kIconSize));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setFocusPolicy(Qt::StrongFocus);
}

bool CCardListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (index.isValid() && (editTriggers() & trigger) != 0) owner_.BeginListEdit(itemFromIndex(index));
  (void)event;
  return false;
}

void CCardListCtrl::keyPressEvent(QKeyEvent* event) {
  if (!owner_.DeleteKey(event)) QListWidget::keyPressEvent(event);
}

void CCardListCtrl::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  owner_.ListFocused();
}

// ---- The window ----

namespace {

// The stored sizes as they fit the screen the window opens on (the parent's, else the primary).
ControlWindowSizes FitToScreen(const QWidget* parent, ControlWindowSizes sizes) {
  const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  const QSize area = screen != nullptr ? screen->availableGeometry().size() : QSize(kMaxCtrlDlgSize, kMaxCtrlDlgSize);
  return FittedControlWindowSizes(sizes, area.width(), area.height());
}

}  // namespace

CControlDlg::CControlDlg(TransactionEngine& engine, UserInterface& ui, DialogMemory& memory, int width,
                         int height, int treeWidth, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      memory_(memory),
      operations_(model_, engine, ui.busy, &ui.wait),
      editor_(*this) {
  // Opening lists the root, the folder shown and the folders remembered open: one Cancel ends
  // them all, and the window shows what it has.
  CardOperations::UserRequest opening(operations_);
  // A stored size from a broken settings file would open an invisible window that blocks the
  // program, or one far larger than the screen with no room for the tree.
  const ControlWindowSizes sizes = FitToScreen(parent, {width, height, treeWidth});
  width_ = sizes.width;
  height_ = sizes.height;
  treeWidth_ = sizes.treeWidth;
  splitX_ = sizes.treeWidth;
  // The model opens where the last card pane closed; a folder that has gone opens the root.
  current_ = operations_.OpenPath(memory_.cardFolder);
  if (current_ == nullptr) current_ = model_.CardRoot();

  const QString title = LoadQString(kStringControlTitle);
  setObjectName("146");
  setWindowTitle(title);
  setAccessibleName(title);
  setWindowIcon(LoadIcon(kIconControl));
  setSizeGripEnabled(false);
  setMinimumSize(kMinCtrlDlgWidth, kMinCtrlDlgHeight);
  setMouseTracking(true);
  const QFont font = DialogFont();
  setFont(font);

  const int textHeight = QFontMetrics(font).height();
  headerBottom_ = textHeight + 33;
  paneTop_ = textHeight + 35;

  treeHeader_ = new QLabel(LoadQString(kStringAllFolders), this);
  listHeader_ = new QLabel(LoadQString(kStringContentsOf), this);
  for (QLabel* header : {treeHeader_, listHeader_}) {
    header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    header->setTextFormat(Qt::PlainText);
    header->setWordWrap(false);
    header->setFont(font);
  }
  SetControlId(treeHeader_, kIdTreeHeader, LoadQString(kStringAllFolders));
  SetControlId(listHeader_, kIdListHeader, LoadQString(kStringContentsOf));

  tree_ = new CCardTreeCtrl(*this, this);
  list_ = new CCardListCtrl(*this, this);
  tree_->setFont(font);
  list_->setFont(font);
  SetControlId(tree_, kIdCardTree, LoadQString(kStringAllFolders));
  SetControlId(list_, kIdCardList, LoadQString(kStringContentsOf));
  setTabOrder(tree_, list_);

  connect(tree_, &QTreeWidget::itemExpanded, this, &CControlDlg::OnItemExpanding);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelectionChanged(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &CControlDlg::OnListActivated);
  connect(list_, &QListWidget::itemSelectionChanged, this, &CControlDlg::OnListSelectionChanged);

  // The hidden button whose accelerator selects every entry.
  auto* selectAll = new QPushButton(QStringLiteral("&A"), this);
  SetControlId(selectAll, kIdSelectAll, QStringLiteral("A"));
  selectAll->setAutoDefault(false);
  selectAll->hide();
  auto* selectAllKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), this);
  connect(selectAllKey, &QShortcut::activated, this, &CControlDlg::SelectAllEntries);

  PlacePanes();
  FillTree();

  // The tool bar: three 16 x 17 images cut from the card tool bar bitmap.
  toolBar_ = new QToolBar(this);
  SetControlId(toolBar_, kIdToolBar, title);
  toolBar_->setGeometry(Span(6, 1, 100, 26));
  toolBar_->setIconSize(QSize(16, 17));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  const QPixmap strip = LoadBitmap(kBitmapCardToolBar);
  auto addButton = [&](int image, int command, int textId) {
    const QString tip = LoadQString(textId);
    QAction* action = toolBar_->addAction(QIcon(strip.copy(image * 16, 0, 16, 17)), tip);
    action->setObjectName(QString::number(command));
    action->setToolTip(tip);
    if (QWidget* button = toolBar_->widgetForAction(action)) SetControlId(button, command, tip);
    return action;
  };
  newFolderAction_ = addButton(0, kCommandNewFolder, kStringNewFolder);
  toolBar_->addSeparator();
  deleteAction_ = addButton(1, kCommandDelete, kStringDelete);
  toolBar_->addSeparator();
  refreshAction_ = addButton(2, kCommandRefresh, kStringRefresh);
  // The style's buttons may be wider than the bitmap's: the bar grows rather than hiding one.
  toolBar_->resize(std::max(toolBar_->width(), toolBar_->sizeHint().width()), toolBar_->height());
  connect(newFolderAction_, &QAction::triggered, this, [this] { editor_.NewFolderCommand(); });
  connect(deleteAction_, &QAction::triggered, this, [this] { editor_.DeleteCommand(); });
  connect(refreshAction_, &QAction::triggered, this, &CControlDlg::Refresh);

  // The drag line of the splitter: the pixels under it, inverted.
  trackLine_ = new QLabel(this);
  trackLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
  trackLine_->hide();

  resize(width_, height_);
  OpenFolder(current_);
  RestoreExpanded();
  drop_ = new CControlDrop(*this, engine);
}

CControlDlg::~CControlDlg() {
  editor_.Abandon();
  memory_.cardFolder = model_.GetNodePath(current_);
  // The panes go before the model and the editor they call: nothing they signal on the way
  // (a selection cleared, the focus passed on) may reach this half-destroyed window.
  destroying_ = true;
  tree_->disconnect(this);
  list_->disconnect(this);
  delete tree_;
  delete list_;
  tree_ = nullptr;
  list_ = nullptr;
}

void CControlDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (sized_) return;
  sized_ = true;
  // The stored size is the outer one: the frame comes off when it is known now. A window
  // manager that frames the window only later adds its frame to the stored size; the same
  // frame (none) is added back at close, so the size does not grow from one opening to the next.
  frame_ = frameGeometry().size() - size();
  if (frame_.width() < 0 || frame_.height() < 0) frame_ = QSize(0, 0);
  if (!frame_.isNull()) resize(width_ - frame_.width(), height_ - frame_.height());
}

QIcon CControlDlg::FolderIcons() const {
  QIcon icon(SlotIcon(kSlotFolder));
  icon.addPixmap(SlotIcon(kSlotOpenFolder), QIcon::Selected);
  return icon;
}

void CControlDlg::AddPlaceholder(QTreeWidgetItem* item) {
  auto* placeholder = new QTreeWidgetItem(item, QStringList{QString::fromLatin1(kPlaceholderText)});
  SetItemNode(placeholder, nullptr);
}

void CControlDlg::FillTree() {
  tree_->clear();
  NameTreeNode* root = model_.CardRoot();
  // Listed already, or the folder opened next tells the user that the card did not answer.
  (void)operations_.ListFolder(root);
  auto* item = new QTreeWidgetItem(tree_, QStringList{LoadQString(kStringCard)});
  item->setIcon(0, QIcon(SlotIcon(kSlotCard)));
  SetItemNode(item, root);
  // Any entry at all, a file being enough, makes the card expandable.
  if (model_.FirstChild(root) != nullptr) {
    AddPlaceholder(item);
    item->setExpanded(true);
  }
}

void CControlDlg::OnItemExpanding(QTreeWidgetItem* item) {
  // Only the first expansion lists; later clicks expand and collapse what is there.
  if (item == nullptr || item->data(0, kExpandedOnceRole).toBool()) return;
  NameTreeNode* folder = ItemNode(item);
  if (folder == nullptr) return;
  // A folder the card would not list keeps its "+": the next expansion asks again.
  if (!TellListing(operations_.ListFolder(folder), folder)) return;
  item->setData(0, kExpandedOnceRole, true);
  if (item->childCount() > 0 && ItemNode(item->child(0)) == nullptr) delete item->takeChild(0);
  for (NameTreeNode* entry = model_.FirstChild(folder); entry != nullptr; entry = model_.NextSibling(entry)) {
    if (!IsFolder(model_, entry) || FindTreeItem(entry) != nullptr) continue;
    QTreeWidgetItem* child = MakeTreeFolder(ItemText(model_.Name(entry)), entry);
    child->setIcon(0, FolderIcons());
    item->addChild(child);
    // A "+" exactly where there are subfolders: the subfolder's own listing tells. Where the
    // card does not answer, the "+" stays, and the card is not asked about the rest.
    const ListingResult listing = operations_.ListFolder(entry);
    if (listing.NotAnswered()) {
      AddPlaceholder(child);
      for (NameTreeNode* rest = model_.NextSibling(entry); rest != nullptr; rest = model_.NextSibling(rest)) {
        if (!IsFolder(model_, rest) || FindTreeItem(rest) != nullptr) continue;
        QTreeWidgetItem* restItem = MakeTreeFolder(ItemText(model_.Name(rest)), rest);
        restItem->setIcon(0, FolderIcons());
        item->addChild(restItem);
        AddPlaceholder(restItem);
      }
      (void)TellListing(listing, entry);  // not answered: said, and the "+" stays
      return;
    }
    if (IsFolder(model_, model_.FirstChild(entry))) AddPlaceholder(child);
  }
}

bool CControlDlg::TellListing(const ListingResult& listing, NameTreeNode* folder) {
  if (const int message = ListingMessage(listing)) {
    ui_.messages.ShowMessage(message, ShownName(model_.GetNodePath(folder)));
  }
  return !listing.NotAnswered();
}

void CControlDlg::OpenFolder(NameTreeNode* node) {
  if (openingFolder || node == nullptr) return;
  openingFolder = true;
  const bool listed = TellListing(operations_.ListFolder(node), node);
  // A folder the card would not list is not shown as empty: the window stays where it was.
  if (!listed && current_ != nullptr && current_ != node) node = current_;
  current_ = node;
  UpdateContentsHeader();
  FillList(node);
  SelectTreePath(node);
  openingFolder = false;
}

void CControlDlg::ListAgainLater() {
  // The editor has said that the card did not answer; a card still silent is not told twice.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Asked for while a card step runs (from an event handled meanwhile): once it is over.
        if (operations_.StepRunning()) {
          ListAgainLater();
          return;
        }
        if (!editor_.Editing()) ListCardAgain(false);
      },
      Qt::QueuedConnection);
}

void CControlDlg::UpdateContentsHeader() {
  // The path without "0:\": the card root shows nothing after the label.
  const std::string path = model_.GetNodePath(current_);
  const std::string shown = path.size() > 3 ? path.substr(3) : std::string();
  const QString text = LoadQString(kStringContentsOf) + ItemText(shown);
  listHeader_->setText(text);
  // Assistive tools read the header as the screen shows it, folder and all.
  listHeader_->setAccessibleName(text);
}

void CControlDlg::FillList(NameTreeNode* folder) {
  list_->clear();
  CFileIconList* icons = CFileIconList::Shared();
  for (NameTreeNode* entry = model_.FirstChild(folder); entry != nullptr; entry = model_.NextSibling(entry)) {
    const QString text = ItemText(model_.Name(entry));
    const int slot = IsFolder(model_, entry) ? kSlotFolder : (icons != nullptr ? icons->Slot(text) : kSlotFile);
    auto* item = new QListWidgetItem(QIcon(SlotIcon(slot)), text, list_);
    SetItemNode(item, entry);
  }
  if (list_->count() > 0) list_->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

QTreeWidgetItem* CControlDlg::WalkTreePath(NameTreeNode* node, bool expand) {
  if (node == nullptr) return nullptr;
  std::vector<NameTreeNode*> chain;
  for (NameTreeNode* step = node; step != nullptr; step = model_.Parent(step)) chain.push_back(step);
  std::reverse(chain.begin(), chain.end());

  std::size_t matched = 0;
  QTreeWidgetItem* parent = nullptr;
  int index = 0;
  for (;;) {
    QTreeWidgetItem* item = parent == nullptr ? tree_->topLevelItem(index) : parent->child(index);
    if (item == nullptr) return nullptr;
    if (ItemNode(item) != chain[matched]) {
      ++index;
      continue;
    }
    if (++matched == chain.size()) return item;
    if (expand) item->setExpanded(true);
    parent = item;
    index = 0;
  }
}

QTreeWidgetItem* CControlDlg::FindTreeItem(NameTreeNode* node) { return WalkTreePath(node, false); }

void CControlDlg::SelectTreePath(NameTreeNode* node) {
  QTreeWidgetItem* item = WalkTreePath(node, true);
  if (item == nullptr) return;
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
}

void CControlDlg::SaveExpanded() {
  CNameTree& expanded = memory_.expandedCardFolders;
  expanded.Remove(expanded.Root());
  QTreeWidgetItem* card = tree_->topLevelItem(0);
  if (card == nullptr || !card->isExpanded()) return;
  auto record = [&](auto& self, QTreeWidgetItem* item, NameTreeNode* into) -> void {
    for (int i = 0; i < item->childCount(); ++i) {
      QTreeWidgetItem* child = item->child(i);
      NameTreeNode* node = ItemNode(child);
      if (node == nullptr || !child->isExpanded()) continue;
      NameTreeNode* remembered = expanded.Insert(model_.Name(node), into, 0);
      if (remembered != nullptr) self(self, child, remembered);
    }
  };
  record(record, card, nullptr);
}

void CControlDlg::RestoreExpanded() {
  const CNameTree& expanded = memory_.expandedCardFolders;
  auto restore = [&](auto& self, const std::string& prefix, NameTreeNode* from) -> void {
    for (NameTreeNode* remembered = expanded.FirstChild(from); remembered != nullptr;
         remembered = expanded.NextSibling(remembered)) {
      const std::string path = prefix + "\\" + std::string(expanded.Name(remembered));
      NameTreeNode* node = operations_.FindNodeByPath(path);
      if (node == nullptr) continue;  // gone from the card
      // Only the look: a folder the card does not list stays closed, its "+" asking again.
      (void)operations_.ListFolder(node);
      if (QTreeWidgetItem* item = FindTreeItem(node)) item->setExpanded(true);
      self(self, path, remembered);
    }
  };
  restore(restore, "0:", nullptr);
}

void CControlDlg::Refresh() {
  // An open edit ends first (the pane taking the focus ends it); Refresh does nothing more.
  if (editor_.TreeEditing()) {
    tree_->setFocus();
    return;
  }
  if (editor_.ListEditing()) {
    list_->setFocus();
    return;
  }
  ListCardAgain(true);
}

void CControlDlg::ListCardAgain(bool tellSilence) {
  CardOperations::UserRequest listing(operations_);
  SaveExpanded();
  const std::string path = model_.GetNodePath(current_);
  ListingResult listed;
  NameTreeNode* node = operations_.OpenPath(path, &listed);
  if (listed.NotAnswered()) {
    // Nothing was replaced: the panes stay as they were.
    if (tellSilence) (void)TellListing(listed, model_.CardRoot());  // known not answered
    return;
  }
  (void)TellListing(listed, model_.CardRoot());  // answered: what came is shown
  {
    // The panes' items point into the model's old nodes, which are gone: nothing may read
    // them while the items go.
    const QSignalBlocker treeQuiet(tree_);
    const QSignalBlocker listQuiet(list_);
    tree_->clear();
    list_->clear();
  }
  current_ = nullptr;
  if (node == nullptr) node = model_.CardRoot();
  FillTree();
  OpenFolder(node);
  RestoreExpanded();
  if (list_->hasFocus()) SetDeleteEnabled(!list_->selectedItems().isEmpty());
}

void CControlDlg::SetEditButtonsEnabled(bool enabled) {
  newFolderAction_->setEnabled(enabled);
  refreshAction_->setEnabled(enabled);
}

void CControlDlg::SetDeleteEnabled(bool enabled) { deleteAction_->setEnabled(enabled); }

bool CControlDlg::DeleteKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() != Qt::Key_Delete || modifiers != Qt::NoModifier || editor_.Editing()) return false;
  // A disabled action ignores the trigger, as its button ignores a click.
  deleteAction_->trigger();
  event->accept();
  return true;
}

void CControlDlg::OnTreeSelectionChanged() {
  QTreeWidgetItem* item = tree_->currentItem();
  NameTreeNode* node = ItemNode(item);
  if (node == nullptr) return;
  OpenFolder(node);
  SetDeleteEnabled(node != model_.CardRoot());
}

void CControlDlg::TreeFocused() {
  if (destroying_) return;
  NameTreeNode* node = ItemNode(tree_->currentItem());
  SetDeleteEnabled(node != nullptr && node != model_.CardRoot());
}

void CControlDlg::ListFocused() {
  if (destroying_) return;
  SetDeleteEnabled(!list_->selectedItems().isEmpty());
}

void CControlDlg::OnListSelectionChanged() {
  if (list_->hasFocus()) SetDeleteEnabled(!list_->selectedItems().isEmpty());
}

void CControlDlg::OnListActivated(QListWidgetItem* item) {
  (void)item;
  // The first selected item, as a double click leaves the selection.
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  QListWidgetItem* first = nullptr;
  for (QListWidgetItem* candidate : selected) {
    if (first == nullptr || list_->row(candidate) < list_->row(first)) first = candidate;
  }
  NameTreeNode* node = ItemNode(first);
  if (IsFolder(model_, node)) OpenFolder(node);
}

void CControlDlg::BeginTreeEdit(QTreeWidgetItem* item) {
  if (!destroying_) editor_.BeginTreeEdit(item);
}

void CControlDlg::BeginListEdit(QListWidgetItem* item) {
  if (!destroying_) editor_.BeginListEdit(item);
}

void CControlDlg::OnEnter() {
  if (tree_->hasFocus()) {
    if (QTreeWidgetItem* item = tree_->currentItem()) item->setExpanded(true);
    return;
  }
  if (list_->hasFocus()) {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.size() != 1) return;
    NameTreeNode* node = ItemNode(selected.front());
    if (IsFolder(model_, node)) OpenFolder(node);
  }
}

void CControlDlg::SelectAllEntries() {
  list_->selectAll();
  list_->setFocus();
}

void CControlDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnEnter();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CControlDlg::accept() {
  // Enter is the window's default command, and the window never closes on it.
  OnEnter();
}

void CControlDlg::reject() {
  // A name still being typed is dropped, not applied.
  editor_.Abandon();
  EndSplitterTracking();
  // What goes back into the settings opens a usable window next time, whatever the window
  // system allowed meanwhile (a splitter dragged to the edge, a window stretched over screens).
  const ControlWindowSizes sizes =
      FitToScreen(parentWidget(), {width() + frame_.width(), height() + frame_.height(), splitX_});
  width_ = sizes.width;
  height_ = sizes.height;
  treeWidth_ = sizes.treeWidth;
  SaveExpanded();
  QDialog::reject();
}

// ---- Layout and the splitter ----

void CControlDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (width() - 9 < splitX_) splitX_ = width() - 9;
  PlacePanes();
}

void CControlDlg::PlacePanes() {
  const int w = width();
  const int h = height();
  const int l = splitX_;
  treeHeader_->setGeometry(Span(1, kHeaderTop, l + 1, headerBottom_));
  listHeader_->setGeometry(Span(l + 4, kHeaderTop, w - 1, headerBottom_));
  tree_->setGeometry(Span(1, paneTop_, l + 1, h - 1));
  list_->setGeometry(Span(l + 4, paneTop_, w - 1, h - 1));
}

void CControlDlg::PlaceAfterDrag() {
  const int w = width();
  const int h = height();
  const int l = splitX_;
  treeHeader_->setGeometry(Span(1, kHeaderTop, l + 1, kDraggedHeaderBottom));
  listHeader_->setGeometry(Span(l + 4, kHeaderTop, w, kDraggedHeaderBottom));
  tree_->setGeometry(Span(1, kDraggedPaneTop, l + 1, h - 1));
  list_->setGeometry(Span(l + 4, kDraggedPaneTop, w, h - 1));
}

void CControlDlg::ShowTrackLine(int trackX) {
  // The line of 4 pixels centred on trackX + 1, over what the window shows there, inverted.
  const QRect area(trackX + 1 - kTrackLineWidth / 2, kTrackLineTop, kTrackLineWidth,
                   std::max(0, height() - 4 - kTrackLineTop));
  trackLine_->hide();
  QImage under = grab(area).toImage();
  under.invertPixels();
  trackLine_->setPixmap(QPixmap::fromImage(under));
  trackLine_->setGeometry(area);
  trackLine_->raise();
  trackLine_->show();
}

void CControlDlg::HideTrackLine() { trackLine_->hide(); }

void CControlDlg::EndSplitterTracking() {
  HideTrackLine();
  trackX_ = -1;
  hovering_ = false;
  dragging_ = false;
  unsetCursor();
}

void CControlDlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (dragging_) {
    int x = at.x() - 1;
    if (x < 4) {
      x = 4;
    } else if (x > width() - 8) {
      x = width() - 8;
    }
    trackX_ = x;
    ShowTrackLine(trackX_);
    return;
  }
  const bool inZone = at.x() >= splitX_ && at.x() <= splitX_ + 4 && at.y() >= kHeaderTop;
  if (!hovering_ && inZone) {
    setCursor(Qt::SizeHorCursor);
    hovering_ = true;
  } else if (hovering_ && !inZone) {
    unsetCursor();
    hovering_ = false;
  }
  QDialog::mouseMoveEvent(event);
}

void CControlDlg::leaveEvent(QEvent* event) {
  // The pointer went over a pane or out of the window: no longer over the splitter.
  if (hovering_ && !dragging_) {
    unsetCursor();
    hovering_ = false;
  }
  QDialog::leaveEvent(event);
}

void CControlDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && hovering_) {
    dragging_ = true;
    return;
  }
  QDialog::mousePressEvent(event);
}

void CControlDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mouseReleaseEvent(event);
    return;
  }
  if (trackX_ > 0) {
    splitX_ = trackX_;
    PlaceAfterDrag();
  }
  EndSplitterTracking();
}

}  // namespace vantrel::gui
