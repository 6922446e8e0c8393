// The icon list: its fixed slots, the cache that learns each extension key once, the type names
// with their fallback, and the drawing styles.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QtTest>

#include <map>

#include "shell/Language.h"
#include "shell/PictureNumbers.h"
#include "widgets/FileIconList.h"
#include "widgets/Pictures.h"

namespace vantrel::gui {

namespace {

// Paints the whole 16x16 picture in one colour, so a test can tell which lookup answer an icon
// came from by reading a single pixel (red for ".mid", blue for ".exe", green for ".lnk").
QIcon Filled(QColor colour) {
  QPixmap picture(16, 16);
  picture.fill(colour);
  return QIcon(picture);
}

// A stand-in for the system's file types, counting what it is asked.
struct FileTypes {
  // Keyed by the extension exactly as the list passed it, before lowering, with one count per call
  // of the lookup.
  std::map<QString, int> asked;

  // The returned lookup holds `this`, so the FileTypes must outlive every list built from it.
  // Matching ignores letter case. ".lnk" is known but gives an empty name, to exercise the
  // fallback name. ".txt" is known but gives a null icon, to exercise the fallback slot. Any other
  // extension gets a default ExtensionInfo, which the tests treat as unknown.
  CFileIconList::ExtensionLookup Lookup() {
    return [this](const QString& extension) -> CFileIconList::ExtensionInfo {
      ++asked[extension];
      const QString lower = extension.toLower();
      if (lower == QLatin1String(".mid")) return {true, QStringLiteral("MIDI audio"), Filled(Qt::red)};
      if (lower == QLatin1String(".exe")) return {true, QStringLiteral("Program"), Filled(Qt::blue)};
      if (lower == QLatin1String(".lnk")) return {true, QString(), Filled(Qt::green)};
      if (lower == QLatin1String(".txt")) return {true, QStringLiteral("Text"), QIcon()};
      return {};
    };
  }
  // The total of all asks, whatever the extension; the tests expect 0 after Create and 1 after
  // many queries about one type.
  int Asked() const {
    int total = 0;
    for (const auto& [extension, count] : asked) total += count;
    return total;
  }
};

// Draws one slot at the origin of a fresh transparent 16x16 image; painter.end() finishes the
// painting before the image is returned. A slot or style the list does not draw leaves every pixel
// transparent, which drawStyles compares against.
QImage Drawn(const CFileIconList& list, int slot, int style) {
  QImage target(16, 16, QImage::Format_ARGB32);
  target.fill(Qt::transparent);
  QPainter painter(&target);
  list.DrawSlot(painter, slot, QPoint(0, 0), style);
  painter.end();
  return target;
}

}  // namespace

class FileIconListTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test. japaneseFallbackNames switches the language, and every other test
  // expects English fallback names.
  void init() { SetLanguage(kLanguageEnglish); }

  // The constructor alone makes the list the shared one, even before Create.
  void createFillsTheFourteenFixedSlots() {
    FileTypes types;
    CFileIconList list(types.Lookup());
    QCOMPARE(CFileIconList::Shared(), &list);
    list.Create();
    QCOMPARE(list.Count(), int{kFixedSlotCount});
    for (int slot = 0; slot < kFixedSlotCount; ++slot) {
      QCOMPARE(list.Icon(slot).size(), QSize(16, 16));
    }
    // No extension has been learnt yet, so the first slot after the fixed ones holds no icon.
    QVERIFY(list.Icon(kFixedSlotCount).isNull());
    // Filling the fixed slots never consults the extension lookup.
    QCOMPARE(types.Asked(), 0);
    // The theme has nothing for the card and the other drives: the program's own icons.
    QCOMPARE(list.Icon(kSlotCard).toImage(), LoadIcon(kIconCard).pixmap(16, 16).toImage());
    QCOMPARE(list.Icon(kSlotOtherDrive).toImage(), LoadIcon(kIconOtherDrive).pixmap(16, 16).toImage());
    QVERIFY(list.Icon(kSlotCard).toImage() != list.Icon(kSlotOtherDrive).toImage());
  }

  void eachExtensionKeyIsLearntOnce() {
    FileTypes types;
    CFileIconList list(types.Lookup());
    list.Create();

    // The first known extension takes the first free slot, kFixedSlotCount, and its icon is the
    // red one the lookup returned.
    const int midi = list.Slot(QStringLiteral("SONG.MID"));
    QCOMPARE(midi, int{kFixedSlotCount});
    QCOMPARE(list.Count(), kFixedSlotCount + 1);
    QCOMPARE(list.Icon(midi).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(list.TypeName(QStringLiteral("SONG.MID")), QStringLiteral("MIDI audio"));
    // Letter case, a longer extension with the same first letters and a path change nothing.
    QCOMPARE(list.Slot(QStringLiteral("song.mid")), midi);
    QCOMPARE(list.Slot(QStringLiteral("/home/me/take.midi")), midi);
    QCOMPARE(list.TypeName(QStringLiteral("take.midi")), QStringLiteral("MIDI audio"));
    // Five queries about the same type led to a single ask, so the type name is kept together with
    // the slot.
    QCOMPARE(types.Asked(), 1);
    QCOMPARE(list.Count(), kFixedSlotCount + 1);
  }

  // Unknown types fall back to the extension in capitals, without its dot, followed by "File":
  // "data.abcde" gives "ABCDEFile", and a name with no extension gives "File" alone. ".exe" and
  // ".lnk" map to their fixed slots, although the lookup offers them icons of their own. A known
  // type with a null icon uses kSlotFile.
  void slotsAndTypeNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("typeName");
    QTest::newRow("no extension") << "README" << int{kSlotFile} << "File";
    QTest::newRow("unknown type") << "data.xyz" << int{kSlotFile} << "XYZFile";
    QTest::newRow("unknown long type") << "data.abcde" << int{kSlotFile} << "ABCDEFile";
    QTest::newRow("program") << "SETUP.EXE" << int{kSlotApplication} << "Program";
    QTest::newRow("shortcut, unnamed type") << "A.LNK" << int{kSlotShortcut} << "LNKFile";
    QTest::newRow("known type without icon") << "notes.txt" << int{kSlotFile} << "Text";
  }
  void slotsAndTypeNames() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QFETCH(QString, typeName);
    FileTypes types;
    CFileIconList list(types.Lookup());
    list.Create();
    // Each row uses a fresh list, so no earlier query affects the slot chosen.
    QCOMPARE(list.Slot(name), slot);
    QCOMPARE(list.TypeName(name), typeName);
    // None of these takes a slot of its own.
    QCOMPARE(list.Count(), int{kFixedSlotCount});
  }

  // The language is set before the list is built. The fallback follows the same rule as in
  // English, with the Japanese word in place of "File".
  void japaneseFallbackNames() {
    SetLanguage(kLanguageJapanese);
    FileTypes types;
    CFileIconList list(types.Lookup());
    list.Create();
    QCOMPARE(list.TypeName(QStringLiteral("README")), QStringLiteral("ﾌｧｲﾙ"));
    QCOMPARE(list.TypeName(QStringLiteral("x.syx")), QStringLiteral("SYXﾌｧｲﾙ"));
  }

  // A default-built list asks the system's MIME database, not FileTypes. "qqzz" is taken to be
  // unknown there, so it gets the fallback name and the plain file slot.
  void theMimeDatabaseNamesKnownTypesOnly() {
    CFileIconList list;
    list.Create();
    QCOMPARE(list.TypeName(QStringLiteral("a.qqzz")), QStringLiteral("QQZZFile"));
    QCOMPARE(list.Slot(QStringLiteral("a.qqzz")), int{kSlotFile});
    const CFileIconList::ExtensionInfo midi = CFileIconList::LookUpMimeType(QStringLiteral(".mid"));
    // The rest depends on the database of the machine running the test. If it knows MIDI, the name
    // must be its own, not the fallback "MIDFile".
    if (!midi.known) QSKIP("the MIME database does not know MIDI files here");
    QVERIFY(!list.TypeName(QStringLiteral("a.mid")).isEmpty());
    QVERIFY(list.TypeName(QStringLiteral("a.mid")) != QStringLiteral("MIDFile"));
  }

  void selectedIconsAlternateWithTheHighlight() {
    QImage icon(4, 2, QImage::Format_ARGB32);
    icon.fill(qRgba(10, 20, 30, 255));
    icon.setPixel(1, 0, qRgba(0, 0, 0, 0));
    icon.setPixel(2, 1, qRgba(10, 20, 30, 128));
    // A 2x2 checkerboard, white with black at (1,0) and (0,1). The 4x2 icon reads it repeating
    // every two pixels: (3,0) lands on (1,0), which is dark, so it takes the highlight colour.
    QImage pattern(2, 2, QImage::Format_RGB32);
    pattern.fill(Qt::white);
    pattern.setPixel(1, 0, qRgb(0, 0, 0));
    pattern.setPixel(0, 1, qRgb(0, 0, 0));
    const QColor highlight(200, 100, 50);

    const QImage selected = CFileIconList::SelectedImage(icon, pattern, highlight);
    QCOMPARE(selected.pixel(0, 0), qRgba(10, 20, 30, 255));  // light pattern: the icon
    QCOMPARE(qAlpha(selected.pixel(1, 0)), 0);               // transparent stays so
    QCOMPARE(selected.pixel(3, 0), qRgba(200, 100, 50, 255)); // dark pattern: the highlight
    QCOMPARE(selected.pixel(0, 1), qRgba(200, 100, 50, 255));
    // Pattern cell (0,1) is dark, so the colour becomes the highlight while the alpha of 128 stays
    // the icon's.
    QCOMPARE(selected.pixel(2, 1), qRgba(200, 100, 50, 128)); // keeps its coverage
    QCOMPARE(selected.pixel(1, 1), qRgba(10, 20, 30, 255));
  }

  void drawStyles() {
    FileTypes types;
    CFileIconList list(types.Lookup());
    list.Create();
    const int midi = list.Slot(QStringLiteral("a.mid"));
    const QImage normal = Drawn(list, midi, kDrawNormal);
    QCOMPARE(normal.pixelColor(0, 0), QColor(Qt::red));
    // The selected style mixes the highlight into the red icon.
    const QImage selected = Drawn(list, midi, kDrawSelected);
    int highlighted = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) highlighted += selected.pixelColor(x, y) != QColor(Qt::red) ? 1 : 0;
    }
    // About half of the pixels, in a checkerboard.
    QVERIFY2(highlighted >= 64 && highlighted <= 192, qPrintable(QString::number(highlighted)));
    const QImage nothing(16, 16, QImage::Format_ARGB32);
    QImage empty = nothing;
    empty.fill(Qt::transparent);
    // A style value of 2 draws nothing.
    QCOMPARE(Drawn(list, midi, 2), empty);
    // Both an index equal to Count and a negative one are out of range and draw nothing.
    QCOMPARE(Drawn(list, list.Count(), kDrawNormal), empty);
    QCOMPARE(Drawn(list, -1, kDrawNormal), empty);
  }

  void shortcutsShowTheirTargetsIconUnderTheOverlay() {
    FileTypes types;
    CFileIconList list(types.Lookup());
    list.Create();
    // Fills each target with white rather than transparency, so the overlay's blending onto the
    // icon beneath can be compared exactly.
    const auto drawn = [&](auto draw) {
      QImage target(16, 16, QImage::Format_ARGB32);
      target.fill(Qt::white);
      QPainter painter(&target);
      draw(painter);
      return target;
    };
    const QImage folder = drawn([&](QPainter& painter) {
      // What the listing found: the path itself is not looked at again.
      list.DrawShortcutIcon(painter, QStringLiteral("/nowhere/SONGS"), true, QPoint(0, 0), kDrawNormal);
    });
    QCOMPARE(folder, drawn([&](QPainter& painter) {
      list.DrawSlot(painter, kSlotFolder, QPoint(0, 0), kDrawNormal);
      list.DrawSlot(painter, kSlotShortcut, QPoint(0, 0), kDrawNormal);
    }));
    const QImage song = drawn([&](QPainter& painter) {
      list.DrawShortcutIcon(painter, QStringLiteral("/nowhere/SONG.MID"), false, QPoint(0, 0), kDrawNormal);
    });
    // The expected picture is the target's icon, with the shortcut slot painted over it at the
    // same point.
    QCOMPARE(song, drawn([&](QPainter& painter) {
      list.DrawSlot(painter, list.Slot(QStringLiteral("a.mid")), QPoint(0, 0), kDrawNormal);
      list.DrawSlot(painter, kSlotShortcut, QPoint(0, 0), kDrawNormal);
    }));
    // The folder flag and the extension change what is drawn under the overlay.
    QVERIFY(song != folder);
  }

  // Shared returns the most recently built list that still exists; destroying the inner list hands
  // the role back to the outer one.
  void theSharedListIsTheLatestStillAlive() {
    CFileIconList outer;
    {
      CFileIconList inner;
      QCOMPARE(CFileIconList::Shared(), &inner);
    }
    QCOMPARE(CFileIconList::Shared(), &outer);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::FileIconListTest)
#include "FileIconListTest.moc"
