// The SMF Convert dialog offscreen, over temporary folders and a mount table of the test's own:
// where it opens, navigation and the look-in list, the two views, the file type kept for the
// run, and Convert on format 1 and 0 files, folders and links.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "shell/Language.h"
#include "shell/ScriptedUserInterface.h"
#include "smf/gui/SmfConvertDialog.h"
#include "smf/gui/SmfDialogLayout.h"
#include "widgets/DialogFont.h"
#include "widgets/FileIconList.h"

namespace vantrel::gui {

namespace {

// Two tracks: a tempo, then one note.
QByteArray Format1Song() {
  // The bytes are taken as they stand; the cases rely only on this being a format 1 song that the
  // dialog converts to the form IsFormat0File accepts.
  return QByteArray::fromHex(
      "4d546864000000060001000200604d54726b0000000b00ff510307a12000ff2f00"
      "4d54726b0000000c00903c4060803c4000ff2f00");
}

QByteArray Format0Song() {
  // Used wherever a file must not count as format 1, so Convert has to leave it exactly as
  // written.
  return QByteArray::fromHex("4d546864000000060000000100604d54726b0000000c00903c4060803c4000ff2f00");
}

void Write(const QString& path, const QByteArray& bytes) {
  // The QFile closes when it goes out of scope, so the bytes are on disk before any dialog built
  // after this call lists the folder.
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile file(path);
  // An unreadable file gives an empty array, so a comparison with a song fails instead of the case
  // stopping.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A well-formed format 0 file: the header, then exactly one track chunk that fills the rest and
// ends with End of Track.
bool IsFormat0File(const QByteArray& bytes) {
  // Twenty-two bytes is the smallest size that holds the 14-byte header plus "MTrk" and its 4-byte
  // length, so the reads at 18 to 21 below stay in range.
  if (bytes.size() < 22 || !bytes.startsWith("MThd")) return false;
  if (bytes.mid(4, 4) != QByteArray::fromHex("00000006")) return false;
  // Bytes 8 to 11 hold the 16-bit format and the 16-bit track count, so this demands format 0 with
  // one track; bytes 12 and 13, the division, are not checked.
  if (bytes.mid(8, 4) != QByteArray::fromHex("00000001")) return false;
  if (bytes.mid(14, 4) != "MTrk") return false;
  // The chunk length is big-endian: the bytes 00 00 00 0c give 12.
  const auto length = static_cast<qsizetype>((static_cast<unsigned char>(bytes[18]) << 24) |
                                             (static_cast<unsigned char>(bytes[19]) << 16) |
                                             (static_cast<unsigned char>(bytes[20]) << 8) |
                                             static_cast<unsigned char>(bytes[21]));
  // With a length of 12 the file must be exactly 34 bytes, so nothing may trail the one chunk and
  // no second chunk may follow.
  return bytes.size() == 22 + length && bytes.endsWith(QByteArray::fromHex("ff2f00"));
}

// Names come in the order of Items(), so comparisons also check the listing order.
QStringList Names(const std::vector<CFolderItem>& items) {
  QStringList names;
  for (const CFolderItem& item : items) names << QString::fromStdString(item.name);
  return names;
}

}  // namespace

// init() gives each case a new temporary root, scripted interface and dialog memory, while
// initTestCase() builds the font and icon list once for the whole run.
class SmfConvertDialogTest : public QObject {
  Q_OBJECT

 private:
  // Every path a case uses lies under this directory, and replacing it in init() discards the
  // previous case's files.
  std::unique_ptr<QTemporaryDir> root_;
  std::unique_ptr<CFileIconList> icons_;
  // Records the number of each message shown, and answers from a queue when the case fills one.
  std::unique_ptr<ScriptedUserInterface> scripted_;
  // What the dialogs of one case carry from one to the next, as in one run of the program.
  std::unique_ptr<DialogMemory> memory_;
  // Each text handed to askRetry, in order, so a case can count the questions and read their
  // wording.
  QStringList asked_;
  // Answers for askRetry, used front first; once it is empty, every further question is answered
  // false.
  std::vector<bool> retryAnswers_;

  QString Path(const QString& relative) const { return root_->filePath(relative); }
  // The dialog takes std::string paths; Path() gives the QString form used in comparisons.
  std::string PathOf(const QString& relative) const { return Path(relative).toStdString(); }

  // The computer of the test: the root file system, a local volume "vol" and a removable "usb"
  // whose medium is gone.
  SmfConvertEnvironment Environment() {
    // Each call builds a new environment, but all of them point at the same scripted_ and memory_,
    // so dialogs built one after another in a case share their messages and their remembered
    // state.
    SmfConvertEnvironment env;
    env.messages = scripted_.get();
    env.progress = &scripted_->Interface().progress;
    env.desktopPath = PathOf("Desktop");
    env.memory = memory_.get();
    // With retryAnswers_ = {true, false} the first question answers retry, the second answers
    // cancel, and any later one also answers false.
    env.askRetry = [this](const QString& text) {
      asked_ << text;
      if (retryAnswers_.empty()) return false;
      const bool retry = retryAnswers_.front();
      retryAnswers_.erase(retryAnswers_.begin());
      return retry;
    };
    // Rows follow the Linux mountinfo layout: mount id, parent id, major:minor, root, mount point,
    // options, "-", file system type, source and super options; "usb" and "vol" are mounted under
    // "/".
    const std::string table = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "21 20 8:33 / " + PathOf("usb") + " rw - vfat /dev/sdc1 rw\n"
                              "22 20 8:17 / " + PathOf("vol") + " rw - ext4 /dev/sdb1 rw\n";
    // The table is captured by value so the lambda can outlive this function.
    env.places.mountTable = [table] { return table; };
    // Only device 8:33, the "usb" row, counts as removable.
    env.places.isRemovableDevice = [](unsigned major, unsigned minor) { return major == 8 && minor == 33; };
    const std::string usb = PathOf("usb");
    // No space for "usb" stands for the missing medium; every other mount reports the same two
    // fixed byte counts, 1073741824 and 536870912.
    env.places.volumeSpace = [usb](const std::string& mount) -> std::optional<VolumeSpace> {
      if (mount == usb) return std::nullopt;
      return VolumeSpace{1024 * 1024 * 1024, 512 * 1024 * 1024};
    };
    return env;
  }

  std::vector<int> Numbers() const { return scripted_->MessageNumbers(); }

  // The pointer points into Items(), so the cases look an entry up again after any step that may
  // refill the list instead of keeping it.
  static const CFolderItem* Find(const CSmfConvertDlg& dialog, const QString& name) {
    for (const CFolderItem& item : dialog.Items()) {
      if (QString::fromStdString(item.name) == name) return &item;
    }
    return nullptr;
  }

  // Puts the name into the edit with object name "1005" and then runs Convert, so an empty QString
  // tests a Convert with no name typed.
  static void Convert(CSmfConvertDlg& dialog, const QString& name) {
    dialog.findChild<QLineEdit*>(QStringLiteral("1005"))->setText(name);
    dialog.Convert();
  }

 private slots:
  void initTestCase() {
    // The language is set before the font and icon list are made, so they are built with English
    // set.
    SetLanguage(kLanguageEnglish);
    MakeDialogFont();
    icons_ = std::make_unique<CFileIconList>();
    icons_->Create();
  }

  void init() {
    // Set again before every case because the layout case switches to Japanese for one of its
    // rows.
    SetLanguage(kLanguageEnglish);
    memory_ = std::make_unique<DialogMemory>();
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    scripted_ = std::make_unique<ScriptedUserInterface>();
    asked_.clear();
    retryAnswers_.clear();
    // Desktop is the environment's desktop path, vol/A/B is used for navigation, usb is the mount
    // with no medium, and songs and real hold the files and link targets.
    for (const char* folder : {"Desktop", "vol/A/B", "usb", "songs", "real"}) QVERIFY(QDir().mkpath(Path(folder)));
  }

  // Each row runs the whole layout check in one language with the title expected for it.
  void controlsKeepTheirIdsNamesAndPlaces_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("Japanese") << kLanguageJapanese << QStringLiteral("SMF変換");
    QTest::newRow("English") << kLanguageEnglish << QStringLiteral("SMF Convert");
  }
  void controlsKeepTheirIdsNamesAndPlaces() {
    QFETCH(int, language);
    QFETCH(QString, title);
    SetLanguage(language);
    Write(Path("songs/Song.mid"), Format1Song());
    Write(Path("songs/Plain.mid"), Format0Song());
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    const SmfDialogLayout& layout = SmfDialogLayoutOf(language);
    QCOMPARE(dialog.size(), QSize(layout.clientWidth, layout.clientHeight));
    // The minimum and maximum sizes are equal, so the dialog keeps the fixed layout size.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowTitle(), title);

    // Control id and its layout group.
    const QList<QPair<int, int>> placed{{1001, 0}, {1006, 1}, {1005, 2}, {1100, 3}, {1000, 4}, {1002, 5},
                                        {1004, 6}, {1, 7}, {2, 8}, {1010, 9}, {1012, 9}};
    // Controls are found by an object name equal to the decimal id; 1010 and 1012 share group 9
    // because the list and the details view take the same place.
    for (const auto& [id, group] : placed) {
      QWidget* control = dialog.findChild<QWidget*>(QString::number(id));
      QVERIFY2(control != nullptr, qPrintable(QString::number(id)));
      QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(QString::number(id)));
      const LayoutRect& r = layout.rects[static_cast<std::size_t>(group)];
      // The layout's right and bottom are exclusive while QRect(QPoint, QPoint) is inclusive, so
      // left 10 and right 110 give a width of 100.
      const QRect expected(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
      if (auto* label = qobject_cast<QLabel*>(control)) {
        // Labels may reach on towards their control, and their text fits.
        QCOMPARE(label->geometry().topLeft(), expected.topLeft());
        QCOMPARE(label->height(), expected.height());
        QVERIFY(label->width() >= expected.width());
        // The '&' is removed because it marks a mnemonic and is not drawn, so it takes no width.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text().remove('&')) <= label->width());
      } else {
        QCOMPARE(control->geometry(), expected);
      }
    }
    // Each toolbar button takes its action's id as its object name and the action's tooltip as its
    // accessible name.
    for (int id : {1101, 1104, 1105}) {
      auto* action = dialog.findChild<QAction*>(QString::number(id));
      QVERIFY(action != nullptr);
      QVERIFY(!action->toolTip().isEmpty());
      QWidget* button = dialog.findChild<QToolBar*>(QStringLiteral("1100"))->widgetForAction(action);
      QCOMPARE(button->objectName(), QString::number(id));
      QCOMPARE(button->accessibleName(), action->toolTip());
    }
    QCOMPARE(dialog.findChild<QAction*>(QStringLiteral("1101"))->toolTip(),
             language == kLanguageEnglish ? QStringLiteral("Up One Level") : QStringLiteral("１つ上のﾌｫﾙﾀﾞへ"));
    // Only the presence of control 1014 is checked; it has no entry in the placement list.
    QVERIFY(dialog.findChild<QWidget*>(QStringLiteral("1014")) != nullptr);
    auto* type = dialog.findChild<QComboBox*>(QStringLiteral("1006"));
    // The file type texts are the same in both languages.
    QCOMPARE(type->itemText(0), QStringLiteral("SMF File(*.MID)"));
    QCOMPARE(type->itemText(1), QStringLiteral("All File(*.*)"));
    // As the default button, "1" is the one Return presses in a QDialog.
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("1"))->isDefault());

  }

  void firstPlace_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("folder");
    // An empty starting path opens on the Desktop level, level 0, whose folder path is the desktop
    // folder.
    QTest::newRow("empty: Desktop") << QString() << 0 << QStringLiteral("Desktop");
    QTest::newRow("the desktop folder: Desktop") << QStringLiteral("Desktop/") << 0 << QStringLiteral("Desktop");
    QTest::newRow("a folder, trailing slash") << QStringLiteral("vol/A/") << 2 << QStringLiteral("vol/A");
    // A missing path climbs to its nearest existing ancestor, here vol/A.
    QTest::newRow("a missing folder climbs up") << QStringLiteral("vol/A/gone/deeper") << 2 << QStringLiteral("vol/A");
    // A path on the mount without a medium climbs to My Computer, level 1, whose folder path is
    // empty.
    QTest::newRow("a volume without medium: My Computer") << QStringLiteral("usb/songs") << 1 << QString();
  }
  void firstPlace() {
    QFETCH(QString, initial);
    QFETCH(int, level);
    QFETCH(QString, folder);
    // An empty starting path is passed as an empty std::string, not as PathOf(""), which would
    // name the temporary root.
    CSmfConvertDlg dialog(initial.isEmpty() ? std::string() : PathOf(initial), Environment());
    QCOMPARE(static_cast<int>(dialog.Level()), level);
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), folder.isEmpty() ? QString() : Path(folder));
    // Nothing is asked about the first place.
    QVERIFY(asked_.isEmpty());
    // Up One Level is enabled at every level except the Desktop.
    QCOMPARE(dialog.findChild<QAction*>(QStringLiteral("1101"))->isEnabled(), level != 0);
    if (level == 0) QCOMPARE(Names(dialog.Items()), QStringList{"My Computer"});
    // The expected volumes are the three mount points, in the order the mount table gives them.
    if (level == 1) QCOMPARE(Names(dialog.Items()), (QStringList{"/", Path("usb"), Path("vol")}));
  }

  void navigationKeepsTheLookInListOnThePath() {
    CSmfConvertDlg dialog(PathOf("vol"), Environment());
    // Each level of depth adds two spaces, so the drives at depth 2 get four and B at depth 4 gets
    // eight; a trailing '*' marks the current place.
    const QStringList drives{"    /", "    " + Path("usb"), "    " + Path("vol")};
    QCOMPARE(dialog.LookInEntries(), (QStringList{"Desktop", "  My Computer", drives[0], drives[1], drives[2] + "*"}));

    const CFolderItem* a = Find(dialog, "A");
    QVERIFY(a != nullptr);
    dialog.OpenEntry(*a);
    // B is looked up after A has been opened, because opening A refills the items.
    const CFolderItem* b = Find(dialog, "B");
    QVERIFY(b != nullptr);
    dialog.OpenEntry(*b);
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("vol/A/B"));
    QCOMPARE(dialog.LookInEntries(),
             (QStringList{"Desktop", "  My Computer", drives[0], drives[1], drives[2], "      A", "        B*"}));

    // Climbing runs Folder to Folder, then to My Computer, then to the Desktop, where the Up
    // action turns off.
    dialog.UpOneLevel();
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("vol/A"));
    dialog.UpOneLevel();
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("vol"));
    QCOMPARE(dialog.LookInEntries(), (QStringList{"Desktop", "  My Computer", drives[0], drives[1], drives[2] + "*"}));
    dialog.UpOneLevel();
    QCOMPARE(dialog.Level(), FolderLevel::MyComputer);
    dialog.UpOneLevel();
    QCOMPARE(dialog.Level(), FolderLevel::Desktop);
    QVERIFY(!dialog.findChild<QAction*>(QStringLiteral("1101"))->isEnabled());

    // From the look-in list: a folder on the path, then the Desktop's My Computer entry.
    dialog.NavigateTo(FolderLevel::Folder, PathOf("vol/A/B"));
    auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("1001"));
    const int aIndex = dialog.LookInEntries().indexOf("      A");
    QVERIFY(aIndex > 0);
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the case
    // emits it to reach the dialog's handler.
    lookIn->setCurrentIndex(aIndex);
    emit lookIn->activated(aIndex);
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("vol/A"));
    // After the look-in list is rebuilt for vol/A, its selection still sits on the A entry.
    QCOMPARE(lookIn->currentIndex(), aIndex);
    QVERIFY(asked_.isEmpty());

    // A root-folder path builds its nodes under "/".
    dialog.NavigateTo(FolderLevel::Folder, PathOf("songs"));
    // songs lies under the "/" mount, so its entry goes under "/"; filtering on '*' picks the
    // current entry.
    QCOMPARE(dialog.LookInEntries().filter(QStringLiteral("*")).value(0).trimmed(), QStringLiteral("songs*"));
  }

  void aPlaceThatCannotBeOpenedLaterAsksRetryOrCancel() {
    CSmfConvertDlg dialog(PathOf("vol/A"), Environment());
    // The first answer retries and the second cancels, so exactly two questions are asked before
    // the dialog falls back to My Computer.
    retryAnswers_ = {true, false};
    dialog.NavigateTo(FolderLevel::Folder, PathOf("usb"));
    QCOMPARE(asked_.size(), 2);
    QCOMPARE(asked_.front(), Path("usb") + " is not accessible.\nThe device is not ready.");
    QCOMPARE(dialog.Level(), FolderLevel::MyComputer);

    // A folder removed behind the dialog's back: Cancel climbs one folder up.
    QVERIFY(QDir().mkpath(Path("vol/A/B/C")));
    dialog.NavigateTo(FolderLevel::Folder, PathOf("vol/A/B/C"));
    // Removing B also removes C, the folder being shown, so the next Up targets a missing folder.
    QVERIFY(QDir(Path("vol/A/B")).removeRecursively());
    asked_.clear();
    dialog.UpOneLevel();
    // retryAnswers_ is empty, so the one question is answered false, which acts as Cancel.
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("vol/A"));
  }

  void listAndDetailsShowTheSameEntries() {
    Write(Path("songs/b.mid"), Format0Song());
    // The 3000 padding bytes make a.mid larger than b.mid, so sorting by size puts b.mid first.
    Write(Path("songs/a.mid"), Format1Song() + QByteArray(3000, '\0'));
    QVERIFY(QDir().mkpath(Path("songs/folder")));
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    // The dialog is shown so the isVisible checks on the views reflect the dialog's own choice of
    // view.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1010"));
    auto* details = dialog.findChild<QTreeWidget*>(QStringLiteral("1012"));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("1005"));
    QVERIFY(list->isVisible());
    QVERIFY(!details->isVisible());
    // The folder is listed first, then a.mid and b.mid.
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("folder"));
    QCOMPARE(list->gridSize().height(), 17);
    QVERIFY(list->gridSize().width() >= 104);

    // A folder leaves the file name alone; a file puts its name there.
    list->setCurrentRow(1);
    QCOMPARE(name->text(), QStringLiteral("a.mid"));
    list->setCurrentRow(0);
    QCOMPARE(name->text(), QStringLiteral("a.mid"));

    // Action 1105 switches to the details view and 1104 back to the list; only one of the two is
    // checked at a time.
    dialog.findChild<QAction*>(QStringLiteral("1105"))->trigger();
    QVERIFY(!dialog.ListMode());
    QVERIFY(!list->isVisible());
    QVERIFY(details->isVisible());
    QVERIFY(dialog.findChild<QAction*>(QStringLiteral("1105"))->isChecked());
    QVERIFY(!dialog.findChild<QAction*>(QStringLiteral("1104"))->isChecked());
    QCOMPARE(details->headerItem()->text(0), QStringLiteral("Name"));
    QCOMPARE(details->headerItem()->text(1), QStringLiteral("Size"));
    QCOMPARE(details->columnWidth(0), 196);
    QCOMPARE(details->topLevelItemCount(), 3);
    // Row 1 is a.mid, whose 3000 padding bytes give it the size text "3KB".
    QCOMPARE(details->topLevelItem(1)->text(1), QStringLiteral("3KB"));

    details->setCurrentItem(details->topLevelItem(2));
    QCOMPARE(name->text(), QStringLiteral("b.mid"));

    // Size: the folder first, then the files from the smallest; again: the reverse.
    emit details->header()->sectionClicked(1);
    QStringList order;
    for (int i = 0; i < details->topLevelItemCount(); ++i) order << details->topLevelItem(i)->text(0);
    QCOMPARE(order, (QStringList{"folder", "b.mid", "a.mid"}));
    emit details->header()->sectionClicked(1);
    order.clear();
    for (int i = 0; i < details->topLevelItemCount(); ++i) order << details->topLevelItem(i)->text(0);
    QCOMPARE(order, (QStringList{"a.mid", "b.mid", "folder"}));

    // My Computer's columns.
    dialog.NavigateTo(FolderLevel::MyComputer, {});
    QCOMPARE(details->headerItem()->text(2), QStringLiteral("Total Size"));
    QCOMPARE(details->topLevelItemCount(), 3);

    dialog.findChild<QAction*>(QStringLiteral("1104"))->trigger();
    QVERIFY(list->isVisible());
    QVERIFY(!details->isVisible());
  }

  // The views are refilled from inside their own double-click.
  void aDoubleClickedFolderOpensInEitherView() {
    QVERIFY(QDir().mkpath(Path("songs/inner/deeper")));
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1010"));
    // The click selects the only entry, inner, before the double-click opens it.
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("songs/inner"));

    dialog.findChild<QAction*>(QStringLiteral("1105"))->trigger();
    auto* details = dialog.findChild<QTreeWidget*>(QStringLiteral("1012"));
    // After the switch to details, row 0 is inner's only folder, deeper.
    const QRect row = details->visualItemRect(details->topLevelItem(0));
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(details->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), Path("songs/inner/deeper"));
  }

  void theFileTypeIsKeptForTheRun() {
    Write(Path("songs/a.mid"), Format1Song());
    Write(Path("songs/notes.txt"), "text");
    {
      CSmfConvertDlg dialog(PathOf("songs"), Environment());
      QCOMPARE(Names(dialog.Items()), QStringList{"a.mid"});
      // Index 1 is "All File(*.*)", which lists notes.txt as well.
      dialog.findChild<QComboBox*>(QStringLiteral("1006"))->setCurrentIndex(1);
      QCOMPARE(Names(dialog.Items()), (QStringList{"a.mid", "notes.txt"}));
      dialog.reject();
    }
    {
      CSmfConvertDlg again(PathOf("songs"), Environment());
      // The second dialog gets the same memory_ and starts on the type the first one left.
      QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("1006"))->currentIndex(), 1);
      QCOMPARE(Names(again.Items()), (QStringList{"a.mid", "notes.txt"}));
    }
    // The type lives in the memory the dialog is handed: a new run starts with SMF files.
    memory_ = std::make_unique<DialogMemory>();
    CSmfConvertDlg newRun(PathOf("songs"), Environment());
    QCOMPARE(newRun.findChild<QComboBox*>(QStringLiteral("1006"))->currentIndex(), 0);
    QCOMPARE(Names(newRun.Items()), QStringList{"a.mid"});
  }

  void convertingAFormat1FileAsksHidesConvertsAndListsAgain() {
    Write(Path("songs/Song.mid"), Format1Song());
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(Find(dialog, "Song.mid") != nullptr);
    // A field read before converting: a format 1 file shows 1 here.
    QCOMPARE(Find(dialog, "Song.mid")->isSmfFormat1, 1);
    std::optional<bool> visibleDuringRun;
    // Called as each message is shown; at message 23 it records whether the dialog was visible,
    // which the case expects to be false.
    scripted_->OnMessage([&](int number) {
      if (number == 23) visibleDuringRun = dialog.isVisible();
    });

    Convert(dialog, "Song.mid");

    // The first message carries the chosen file's name as its argument.
    QCOMPARE(Numbers(), (std::vector<int>{21, 23}));
    QCOMPARE(scripted_->Messages().front().argument.value_or(""), std::string("Song.mid"));
    QCOMPARE(visibleDuringRun, std::optional<bool>(false));
    QVERIFY(dialog.isVisible());
    QVERIFY(IsFormat0File(Read(Path("songs/Song.mid"))));
    // Listed again: no longer format 1.
    QVERIFY(Find(dialog, "Song.mid") != nullptr);
    // After the conversion the folder is listed again, and the same file now shows 0.
    QCOMPARE(Find(dialog, "Song.mid")->isSmfFormat1, 0);
    // After a conversion the result is the converted file; once the dialog is closed, it is the
    // folder.
    QCOMPARE(dialog.ResultPath(), PathOf("songs/Song.mid"));

    // Closing on a folder hands it back.
    dialog.reject();
    QCOMPARE(dialog.ResultPath(), PathOf("songs"));
  }

  // A name that is not valid UTF-8 is converted under the name the file system gave.
  void aChosenNameOutsideUtf8ConvertsThatFile() {
    // The file is written with std::ofstream under the raw byte name and chosen by its list row,
    // so the name comes from the listing rather than from typed text.
    const std::string name = "caf\xe9.mid";
    const std::string path = PathOf("songs") + "/" + name;
    {
      std::ofstream file(path, std::ios::binary);
      const QByteArray song = Format1Song();
      file.write(song.constData(), song.size());
    }
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1010"));
    QCOMPARE(list->count(), 1);
    list->setCurrentRow(0);
    dialog.Convert();
    QCOMPARE(Numbers(), (std::vector<int>{21, 23}));
    std::ifstream converted(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(converted)), std::istreambuf_iterator<char>());
    QVERIFY(IsFormat0File(QByteArray::fromStdString(bytes)));
  }

  void theListedEntryIsConvertedWhenTheListHasTheFocus() {
    Write(Path("songs/Song.mid"), Format1Song());
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1010"));
    list->setFocus();
    // Focus arrives through events, so the check is repeated until the list has it.
    QTRY_VERIFY(list->hasFocus());
    list->setCurrentRow(0);
    // The answer is taken by the first message, 21, so the case expects 21 alone and the file
    // untouched.
    scripted_->QueueAnswer(kBoxCancel);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Numbers(), std::vector<int>{21});
    // Cancelled: the file is as it was.
    QCOMPARE(Read(Path("songs/Song.mid")), Format1Song());
  }

  void convertRefusesWhatIsNoFormat1File_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::vector<int>>("messages");
    QTest::newRow("format 0") << QStringLiteral("Plain.mid") << std::vector<int>{25};
    // Thirteen bytes is shorter than the 14-byte header.
    QTest::newRow("too short") << QStringLiteral("Short.mid") << std::vector<int>{25};
    QTest::newRow("a folder's name") << QStringLiteral("folder") << std::vector<int>{6};
    QTest::newRow("missing") << QStringLiteral("gone.mid") << std::vector<int>{6};
    // An empty name shows no message at all.
    QTest::newRow("empty") << QString() << std::vector<int>{};
  }
  void convertRefusesWhatIsNoFormat1File() {
    QFETCH(QString, typed);
    QFETCH(std::vector<int>, messages);
    Write(Path("songs/Plain.mid"), Format0Song());
    Write(Path("songs/Short.mid"), Format1Song().left(13));
    QVERIFY(QDir().mkpath(Path("songs/folder")));
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    Convert(dialog, typed);
    QCOMPARE(Numbers(), messages);
    // The rows expecting message 6 must carry the typed name as its argument.
    if (messages == std::vector<int>{6}) {
      QCOMPARE(scripted_->Messages().front().argument.value_or(""), typed.toStdString());
    }
    QCOMPARE(Read(Path("songs/Plain.mid")), Format0Song());
    // A refused Convert leaves the dialog on the same folder level.
    QCOMPARE(dialog.Level(), FolderLevel::Folder);
  }

  void aLinkToAFormat1FileConvertsItsTarget() {
    Write(Path("real/Target.mid"), Format1Song());
    QVERIFY(QFile::link(Path("real/Target.mid"), Path("songs/Link.mid")));
    CSmfConvertDlg dialog(PathOf("songs"), Environment());

    Convert(dialog, "Link.mid");

    QCOMPARE(Numbers(), (std::vector<int>{21, 23}));
    // The message names the link's target, not the link, and it is the target that gets converted
    // while the link stays a link to it.
    QCOMPARE(scripted_->Messages().front().argument.value_or(""), std::string("Target.mid"));
    QVERIFY(IsFormat0File(Read(Path("real/Target.mid"))));
    QVERIFY(QFileInfo(Path("songs/Link.mid")).isSymLink());
    QCOMPARE(QFileInfo(Path("songs/Link.mid")).symLinkTarget(), Path("real/Target.mid"));
  }

  void aLinkToAFolderOpensIt() {
    QVERIFY(QFile::link(Path("vol/A"), Path("songs/ToA")));
    CSmfConvertDlg dialog(PathOf("songs"), Environment());
    Convert(dialog, "ToA");
    QVERIFY(Numbers().empty());
    // Convert on a link to a folder opens the folder without any message, at the resolved path.
    QCOMPARE(QString::fromStdString(dialog.FolderPath()), QFileInfo(Path("vol/A")).canonicalFilePath());
  }

  void closingAboveTheFoldersHandsBackNothing() {
    // Closing on the Desktop, and on My Computer below, hands back an empty path, unlike closing
    // on a folder.
    CSmfConvertDlg dialog(std::string(), Environment());
    dialog.reject();
    QCOMPARE(dialog.ResultPath(), std::string());
    CSmfConvertDlg computer(PathOf("vol"), Environment());
    computer.NavigateTo(FolderLevel::MyComputer, {});
    computer.reject();
    QCOMPARE(computer.ResultPath(), std::string());
  }
};

}  // namespace vantrel::gui

// Runs each private slot as a test case, calling init() before each one and the _data slot before
// its case.
QTEST_MAIN(vantrel::gui::SmfConvertDialogTest)
#include "SmfConvertDialogTest.moc"
