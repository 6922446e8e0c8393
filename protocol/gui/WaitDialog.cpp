#include "protocol/gui/WaitDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "shell/StringNumbers.h"
#include "widgets/DialogFont.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {
// Template 104, in dialog units.
constexpr int kWidth = 186;
constexpr int kHeight = 47;
}  // namespace

CWaitDlg::CWaitDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      givenOwner_(owner) {
  const DialogUnits units;
  setFixedSize(units.Size(kWidth, kHeight));

  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("1005"));
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_->setTextFormat(Qt::PlainText);
  text_->setGeometry(units.Rect(13, 7, 158, 8));
  text_->setFont(DialogFont());

  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QString::number(kBoxCancel));
  cancel_->setGeometry(units.Rect(68, 24, 50, 14));
  cancel_->setFont(DialogFont());
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("1003"));
  progress_->setAccessibleName(QStringLiteral("progress"));
  progress_->setGeometry(units.Rect(16, 21, 19, 13));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setEnabled(false);
  progress_->hide();
}

CWaitDlg::~CWaitDlg() { owner_.Release(); }

bool CWaitDlg::Create() {
  if (!CanShowWindows()) return false;
  QWidget* owner = FindOwnerWindow(givenOwner_);
  owner_.Disable(owner);
  setWindowTitle(LoadQString(kStringProgramName));
  cancel_->setText(LoadQString(kStringCancel));
  cancel_->setAccessibleName(cancel_->text());
  cancelRequested_ = false;
  progress_->setValue(0);
  // Over a modal window (the transfer dialog, Control) it must be modal itself, or that window
  // would keep its Cancel from the user; then input goes to it alone. Otherwise its disabled
  // owner takes none.
  setWindowModality(QApplication::activeModalWidget() != nullptr ? Qt::ApplicationModal : Qt::NonModal);
  // Over its owner without being its child (see OwnerWindow.h).
  StackOver(*this, owner);
  show();
  return true;
}

void CWaitDlg::SetText(std::string_view text) {
  const QString shown = ToQString(text);
  text_->setText(shown);
  text_->setAccessibleName(shown);
}

void CWaitDlg::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CWaitDlg::ProcessNonInputEvents() {
  // Shown, the window takes the input and every other window is blocked; before, the input
  // waits until the step is over.
  QCoreApplication::processEvents(isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool CWaitDlg::CancelRequested() {
  const bool requested = cancelRequested_;
  cancelRequested_ = false;
  return requested;
}

void CWaitDlg::Destroy() {
  owner_.Release();
  hide();
}

// The window stays until the work it waits for ends: Esc asks it to stop, as Cancel does, and
// closing does nothing.
void CWaitDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    cancelRequested_ = true;
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CWaitDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace vantrel::gui
