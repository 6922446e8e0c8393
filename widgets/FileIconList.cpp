/*
 * Builds and serves the shared 16x16 icon list. Create fills the fourteen fixed slots from theme
 * or program icons. After that, each new extension met through Slot or TypeName is looked up once,
 * through the lookup given at construction, and remembered. Three parallel vectors, keys_, slots_
 * and typeNames_, hold one entry per registered extension, and each entry points at a fixed slot
 * or at one appended to icons_ for the type's own icon. Construction makes the newest list the
 * shared one, and destruction hands the role back to the list before it.
 */
#include "widgets/FileIconList.h"

#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPainter>
#include <QPalette>

#include <array>

#include "browse/ExtensionKey.h"
#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {

struct FixedIcon {
  const char* themeName;  // empty: the theme has nothing for this role
  int ownIcon;
};

// In slot order.
constexpr std::array<FixedIcon, kFixedSlotCount> kFixedIcons{{
    {"", kIconOtherDrive},                           // another kind of drive (RAM disk)
    {"user-desktop", kIconDesktop},                  // Desktop
    {"computer", kIconComputer},                     // My Computer
    {"drive-removable-media", kIconRemovableDrive},  // removable drive
    {"drive-harddisk", kIconLocalDrive},             // local drive
    {"drive-optical", kIconCdRomDrive},              // CD-ROM drive
    {"folder-remote", kIconNetworkDrive},            // network drive
    {"", kIconCard},                                 // the instrument's card
    {"folder", kIconFolder},                         // folder
    {"folder-open", kIconOpenFolder},                // open folder
    {"text-x-generic", kIconFile},                   // file
    {"application-x-executable", kIconApplication},  // application
    {"text-x-generic", kIconFile},                   // file
    {"emblem-symbolic-link", kIconShortcut},         // shortcut overlay
}};

// The list that Shared returns. Each list saves the one before it in previous_, so lists nest like
// a stack.
CFileIconList* sharedList = nullptr;

// A null icon gives a null pixmap, which Create and Register read as nothing from the theme.
QPixmap SmallIcon(const QIcon& icon) {
  if (icon.isNull()) return {};
  return icon.pixmap(CFileIconList::kIconSize, CFileIconList::kIconSize);
}

QPixmap ToIconSize(QPixmap picture) {
  const QSize size(CFileIconList::kIconSize, CFileIconList::kIconSize);
  // Null pictures and ones already 16x16 pass unchanged. Others scale with their aspect ratio
  // kept, so a picture that is not square comes out shorter than 16 on one side.
  if (picture.isNull() || picture.size() == size) return picture;
  return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// An empty slot keeps the numbering when neither the theme nor the program has a picture.
QPixmap BlankIcon() {
  QPixmap blank(CFileIconList::kIconSize, CFileIconList::kIconSize);
  blank.fill(Qt::transparent);
  return blank;
}

bool PatternBit(const QImage& pattern, int x, int y) {
  // Without a pattern image, a checkerboard: pixel (0,0) is light and keeps its colour, while
  // (1,0) takes the highlight. A pattern image tiles by modulo, and a gray of 128 or more counts
  // as light.
  if (pattern.isNull()) return (x + y) % 2 == 0;
  return qGray(pattern.pixel(x % pattern.width(), y % pattern.height())) >= 128;
}

}  // namespace

CFileIconList::ExtensionInfo CFileIconList::LookUpMimeType(const QString& extension) {
  static const QMimeDatabase database;
  const QMimeType type =
      database.mimeTypeForFile(QStringLiteral("file") + extension, QMimeDatabase::MatchExtension);
  // The default type means the database does not know the extension, and it is reported as
  // unknown.
  if (!type.isValid() || type.isDefault()) return {};
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return {true, type.comment(), icon};
}

QImage CFileIconList::SelectedImage(const QImage& icon, const QImage& pattern,
                                    const QColor& highlight) {
  // Converted to ARGB32 so that each scan line can be read as QRgb values.
  QImage image = icon.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(line[x]);
      if (alpha == 0 || PatternBit(pattern, x, y)) continue;
      // The highlight keeps the pixel's own alpha, so partly transparent edges stay partly
      // transparent.
      line[x] = qRgba(highlight.red(), highlight.green(), highlight.blue(), alpha);
    }
  }
  return image;
}

CFileIconList::CFileIconList(ExtensionLookup lookup)
    : lookup_(std::move(lookup)), previous_(sharedList) {
  // The newest list becomes the shared one.
  sharedList = this;
}

CFileIconList::~CFileIconList() {
  // Only the current shared list hands the role back.
  if (sharedList == this) sharedList = previous_;
}

CFileIconList* CFileIconList::Shared() { return sharedList; }

void CFileIconList::Create() {
  // All four vectors are cleared, so a repeated Create starts the list over and forgets every
  // extension.
  icons_.clear();
  keys_.clear();
  slots_.clear();
  typeNames_.clear();
  for (const FixedIcon& fixed : kFixedIcons) {
    QPixmap icon;
    // The theme comes first and the program's icon second; a blank comes last, so the fixed
    // pictures always land in slots 0 to 13 in IconSlot order.
    if (*fixed.themeName != '\0') icon = SmallIcon(QIcon::fromTheme(QString::fromLatin1(fixed.themeName)));
    if (icon.isNull()) icon = ToIconSize(LoadIcon(fixed.ownIcon).pixmap(kIconSize, kIconSize));
    Append(icon.isNull() ? BlankIcon() : icon);
  }
  defaultTypeName_ = LoadQString(kStringFile);
  selectionPattern_ = LoadBitmapImage(kBitmapSelectionPattern);
}

int CFileIconList::Append(const QPixmap& icon) {
  icons_.push_back(ToIconSize(icon));
  return static_cast<int>(icons_.size()) - 1;
}

QPixmap CFileIconList::Icon(int slot) const {
  if (slot < 0 || slot >= Count()) return {};
  return icons_[static_cast<std::size_t>(slot)];
}

int CFileIconList::Register(const QString& extension, std::uint32_t key) {
  static const std::uint32_t executableKey = *ExtensionKey(".exe");
  static const std::uint32_t shortcutKey = *ExtensionKey(".lnk");
  const ExtensionInfo info = lookup_(extension);
  // Unknown types, and known ones without a usable icon, share the plain file slot.
  int slot = kSlotFile;
  if (info.known) {
    // Executables and shortcuts take their fixed slots, whatever icon the system has for them.
    if (key == executableKey) {
      slot = kSlotApplication;
    } else if (key == shortcutKey) {
      slot = kSlotShortcut;
    } else if (const QPixmap icon = SmallIcon(info.icon); !icon.isNull()) {
      // Each other known type with an icon appends a slot of its own, even when two types have the
      // same picture.
      slot = Append(icon);
    }
  }
  // "MIDFile": the extension itself names a type the system does not know.
  const QString typeName =
      info.typeName.isEmpty() ? extension.mid(1).toUpper() + defaultTypeName_ : info.typeName;
  keys_.push_back(key);
  slots_.push_back(slot);
  typeNames_.push_back(typeName);
  // Returns the entry index, not the slot; Slot and TypeName read the slot and name through it.
  return static_cast<int>(keys_.size()) - 1;
}

int CFileIconList::IndexOf(const QString& fileName) {
  const QByteArray name = fileName.toUtf8();
  const std::optional<std::uint32_t> key = ExtensionKey(std::string_view(name.constData(), name.size()));
  if (!key) return -1;
  // Each key is registered once, so the first match is the only one.
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == *key) return static_cast<int>(i);
  }
  const std::string_view extension = FileExtension(std::string_view(name.constData(), name.size()));
  // A new extension is looked up here, on its first use, which may come while a window paints.
  return Register(ToQString(extension), *key);
}

QString CFileIconList::TypeName(const QString& fileName) {
  const int index = IndexOf(fileName);
  if (index < 0) return defaultTypeName_;
  const QString& name = typeNames_[static_cast<std::size_t>(index)];
  return name.isEmpty() ? defaultTypeName_ : name;
}

int CFileIconList::Slot(const QString& fileName) {
  const int index = IndexOf(fileName);
  // A name without a key falls back to the plain file icon.
  return index < 0 ? static_cast<int>(kSlotFile) : slots_[static_cast<std::size_t>(index)];
}

void CFileIconList::DrawSlot(QPainter& painter, int slot, QPoint point, int style) const {
  if (slot < 0 || slot >= Count()) return;
  const QPixmap& icon = icons_[static_cast<std::size_t>(slot)];
  if (style == kDrawNormal) {
    painter.drawPixmap(point, icon);
  } else if (style == kDrawSelected) {
    // The highlight is read at each draw, so a palette change shows at the next paint.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
    painter.drawImage(point, SelectedImage(icon.toImage(), selectionPattern_, highlight));
  }
}

void CFileIconList::DrawFileIcon(QPainter& painter, const QString&, QPoint point, int style,
                                 int fallbackSlot) const {
  // The path plays no part; only the fallback slot is drawn.
  DrawSlot(painter, fallbackSlot, point, style);
}

void CFileIconList::DrawShortcutIcon(QPainter& painter, const QString& path, bool toFolder, QPoint point,
                                     int style) {
  // Without a slash lastIndexOf gives -1, so mid(0) takes the whole path as the name.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  DrawSlot(painter, toFolder ? static_cast<int>(kSlotFolder) : Slot(path.mid(slash + 1)), point, style);
  // The overlay is drawn second so that it lies over the target's icon.
  DrawSlot(painter, kSlotShortcut, point, style);
}

}  // namespace vantrel::gui
