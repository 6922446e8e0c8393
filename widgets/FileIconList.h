#pragma once
// CFileIconList: the program's one list of 16x16 icons, shared by every list, tree and combo
// that shows computer files, card entries, folders or drives, so that an icon slot means the
// same picture everywhere. Slots 0 to 13 are fixed (IconSlot); after them each file name
// extension whose type has an icon gets one slot, learnt once per extension key (see
// browse/ExtensionKey.h) and kept for the rest of the run, together with the type's name.
//
// Icons come from the desktop's icon theme where it has one for the role, else from the
// program's own icons; file types and their names come from the MIME database.
//
// Threads: the window thread only.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace vantrel::gui {

enum IconSlot : int {
  kSlotOtherDrive = 0,
  kSlotDesktop = 1,
  kSlotComputer = 2,
  kSlotRemovableDrive = 3,
  kSlotLocalDrive = 4,
  kSlotCdRomDrive = 5,
  kSlotNetworkDrive = 6,
  kSlotCard = 7,
  kSlotFolder = 8,
  kSlotOpenFolder = 9,
  kSlotFile = 10,
  kSlotApplication = 11,
  kSlotFileSecond = 12,
  kSlotShortcut = 13,
  kFixedSlotCount = 14,
};

enum IconDrawStyle : int {
  kDrawNormal = 1,
  kDrawSelected = 4,
};

class CFileIconList {
 public:
  static constexpr int kIconSize = 16;

  // What the system knows of one extension (".mid"): whether it is a known file type, the
  // type's name and its icon (either may be empty).
  struct ExtensionInfo {
    bool known = false;
    QString typeName;
    QIcon icon;
  };
  using ExtensionLookup = std::function<ExtensionInfo(const QString& extension)>;

  // The MIME database's view of an extension.
  static ExtensionInfo LookUpMimeType(const QString& extension);

  // The icons selected: the icon's opaque pixels alternate, in the checkerboard `pattern` (a
  // light pixel keeps the icon's colour), between the icon's colour and `highlight`;
  // transparent pixels stay transparent.
  static QImage SelectedImage(const QImage& icon, const QImage& pattern, const QColor& highlight);

  explicit CFileIconList(ExtensionLookup lookup = LookUpMimeType);
  ~CFileIconList();
  CFileIconList(const CFileIconList&) = delete;
  CFileIconList& operator=(const CFileIconList&) = delete;

  // The list of the running program: the most recently made one that still exists.
  static CFileIconList* Shared();

  // Builds the fixed slots; called once at start-up, before any other call.
  void Create();

  int Count() const { return static_cast<int>(icons_.size()); }
  // The icon of `slot`, 16x16; null beyond the list.
  QPixmap Icon(int slot) const;

  // The type name of `fileName`'s extension ("File" for a name without one).
  QString TypeName(const QString& fileName);
  // The icon slot of `fileName`'s extension (kSlotFile when it has none or its type no icon).
  int Slot(const QString& fileName);

  // Draws `slot` at `point` in `style`; nothing for a slot beyond the list or another style.
  void DrawSlot(QPainter& painter, int slot, QPoint point, int style) const;
  // Draws the file's own icon. Files here carry no icons of their own, so this is the icon of
  // `fallbackSlot` (kSlotApplication or kSlotFileSecond).
  void DrawFileIcon(QPainter& painter, const QString& path, QPoint point, int style,
                    int fallbackSlot) const;
  // Draws the icon of what the shortcut at `path` leads to (a folder when `toFolder`, else the
  // type of its name) with the shortcut overlay over it. Asks the file system nothing: it draws
  // while the window paints.
  void DrawShortcutIcon(QPainter& painter, const QString& path, bool toFolder, QPoint point, int style);

 private:
  int Register(const QString& extension, std::uint32_t key);
  // The index of `fileName`'s key, registering it when new; -1 for a name without extension.
  int IndexOf(const QString& fileName);
  int Append(const QPixmap& icon);

  ExtensionLookup lookup_;
  std::vector<QPixmap> icons_;
  std::vector<std::uint32_t> keys_;
  std::vector<int> slots_;
  std::vector<QString> typeNames_;
  QString defaultTypeName_;
  QImage selectionPattern_;
  CFileIconList* previous_;
};

}  // namespace vantrel::gui
