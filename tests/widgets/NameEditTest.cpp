// The name edit, offscreen: every start ends in exactly one posted end-of-edit event, whichever
// of Enter, Esc and the loss of focus comes first, and Esc puts the initial text back.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "widgets/NameEdit.h"

namespace vantrel::gui {

namespace {

// The owner: a window holding the edit and another control to take the focus, recording every
// end-of-edit event it receives.
class EditOwner : public QDialog {
 public:
  // The default button catches any Enter that escapes the edit, counting it in defaultPresses. An
  // Esc that escaped would reject the dialog and hide it, which the isVisible check in
  // eachStartEndsOnce detects.
  EditOwner() {
    auto* layout = new QVBoxLayout(this);
    edit = new CNameEdit(this);
    other = new QLineEdit(this);
    defaultButton = new QPushButton(QStringLiteral("OK"), this);
    defaultButton->setDefault(true);
    layout->addWidget(edit);
    layout->addWidget(other);
    layout->addWidget(defaultButton);
    connect(defaultButton, &QPushButton::clicked, this, [this] { ++defaultPresses; });
  }

  // Takes the end-of-edit event before QDialog sees it and records it. Returning true marks it
  // handled; every other event goes on to QDialog.
  bool event(QEvent* event) override {
    if (event->type() == NameEditDoneEvent::EventType()) {
      const auto* done = static_cast<NameEditDoneEvent*>(event);
      ends.push_back({done->Text(), done->Cancelled(), done->Edit()});
      return true;
    }
    return QDialog::event(event);
  }

  // One record per end-of-edit event, including which edit sent it.
  struct End {
    QString text;
    bool cancelled;
    CNameEdit* edit;
  };
  CNameEdit* edit;
  QLineEdit* other;
  QPushButton* defaultButton;
  // Kept in arrival order, so a second event for a single Start would show up as a second entry.
  std::vector<End> ends;
  int defaultPresses = 0;
};

}  // namespace

class NameEditTest : public QObject {
  Q_OBJECT

 private:
  // Each test gets a new window and drops it in cleanup, so neither focus nor posted events carry
  // over between tests.
  std::unique_ptr<EditOwner> owner_;

  // Handles every posted event, so that a second event, had one been posted, is there too.
  static void Settle() { QCoreApplication::sendPostedEvents(); }

 private slots:
  void init() {
    owner_ = std::make_unique<EditOwner>();
    owner_->show();
    // Keyboard focus moves reliably only within the active window, and the focus checks of every
    // test depend on it.
    QVERIFY(QTest::qWaitForWindowActive(owner_.get()));
    // Set before any Start: this is the text that Esc restores and that a Start without text
    // shows.
    owner_->edit->SetInitialText(QStringLiteral("NEWFOLDR"));
  }
  void cleanup() { owner_.reset(); }

  void startShowsTheTextSelectedWithTheFocus_data() {
    QTest::addColumn<bool>("withText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("given text") << true << "SONG.MID";
    QTest::newRow("initial text") << false << "NEWFOLDR";
  }
  void startShowsTheTextSelectedWithTheFocus() {
    QFETCH(bool, withText);
    QFETCH(QString, shown);
    CNameEdit& edit = *owner_->edit;
    edit.Start(owner_.get(), withText ? std::optional<QString>(QStringLiteral("SONG.MID")) : std::nullopt);
    QCOMPARE(edit.text(), shown);
    QCOMPARE(edit.selectedText(), shown);
    // Focus arrives through the event loop, so the check retries until it is there.
    QTRY_VERIFY(edit.hasFocus());
    QVERIFY(!edit.Done());
  }

  // `ending` lists its steps separated by spaces and applied in order. Only the first step ends
  // the edit: in "Enter Esc" the later Esc neither cancels nor brings back NEWFOLDR.
  void eachStartEndsOnce_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("Enter") << "Enter" << "NEWNAME" << false;
    QTest::newRow("keypad Enter") << "KeypadEnter" << "NEWNAME" << false;
    QTest::newRow("Esc puts the initial text back") << "Esc" << "NEWFOLDR" << true;
    QTest::newRow("focus loss") << "focus" << "NEWNAME" << false;
    QTest::newRow("Enter, then focus loss") << "Enter focus" << "NEWNAME" << false;
    QTest::newRow("Esc, then focus loss") << "Esc focus" << "NEWFOLDR" << true;
    QTest::newRow("Enter twice") << "Enter Enter" << "NEWNAME" << false;
    QTest::newRow("Enter, then Esc") << "Enter Esc" << "NEWNAME" << false;
  }
  void eachStartEndsOnce() {
    QFETCH(QString, ending);
    QFETCH(QString, text);
    QFETCH(bool, cancelled);
    CNameEdit& edit = *owner_->edit;
    edit.Start(owner_.get(), QStringLiteral("SONG.MID"));
    QTRY_VERIFY(edit.hasFocus());
    // Typing over the selected "SONG.MID" replaces it with NEWNAME.
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("NEWNAME"));
    for (const QString& step : ending.split(QLatin1Char(' '))) {
      if (step == QLatin1String("Enter")) QTest::keyClick(&edit, Qt::Key_Return);
      if (step == QLatin1String("KeypadEnter")) QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
      if (step == QLatin1String("Esc")) QTest::keyClick(&edit, Qt::Key_Escape);
      if (step == QLatin1String("focus")) {
        owner_->other->setFocus();
        QTRY_VERIFY(owner_->other->hasFocus());
      }
    }
    // The end is posted, not sent: nothing has arrived before the owner handles its events.
    QVERIFY(edit.Done());
    Settle();
    QCOMPARE(owner_->ends.size(), std::size_t{1});
    QCOMPARE(owner_->ends[0].text, text);
    QCOMPARE(owner_->ends[0].cancelled, cancelled);
    QCOMPARE(owner_->ends[0].edit, &edit);
    // After the end, the edit shows the reported text: NEWFOLDR after Esc, otherwise what was
    // typed.
    QCOMPARE(edit.text(), text);
    // Enter and Esc belong to the edit: the dialog neither accepted nor pressed its default.
    QVERIFY(owner_->isVisible());
    QCOMPARE(owner_->defaultPresses, 0);
  }

  void theEndIsPostedAfterTheCurrentEvent() {
    CNameEdit& edit = *owner_->edit;
    edit.Start(owner_.get());
    QTRY_VERIFY(edit.hasFocus());
    QTest::keyClick(&edit, Qt::Key_Return);
    // The key click has returned, yet the owner has received nothing until posted events are
    // handled.
    QVERIFY(owner_->ends.empty());
    Settle();
    QCOMPARE(owner_->ends.size(), std::size_t{1});
  }

  void aNewStartEndsOnceMore() {
    CNameEdit& edit = *owner_->edit;
    edit.Start(owner_.get());
    QTRY_VERIFY(edit.hasFocus());
    QTest::keyClick(&edit, Qt::Key_Return);
    // Once ended, the edit can be started again, and this start gets an end of its own.
    edit.Start(owner_.get(), QStringLiteral("B"));
    QTRY_VERIFY(edit.hasFocus());
    QTest::keyClick(&edit, Qt::Key_Escape);
    Settle();
    QCOMPARE(owner_->ends.size(), std::size_t{2});
    // Esc restores the text set by SetInitialText, not the "B" this Start was given.
    QCOMPARE(owner_->ends[1].text, QStringLiteral("NEWFOLDR"));
  }

  // An edit that only has focus and keys, without a Start, posts no end for Enter or for the loss
  // of focus.
  void anEditNeverStartedReportsNothing() {
    owner_->edit->setFocus();
    QTRY_VERIFY(owner_->edit->hasFocus());
    QTest::keyClick(owner_->edit, Qt::Key_Return);
    owner_->other->setFocus();
    Settle();
    QVERIFY(owner_->ends.empty());
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::NameEditTest)
#include "NameEditTest.moc"
