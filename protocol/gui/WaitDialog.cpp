#include "protocol/gui/WaitDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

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
  progress_->setValue(0);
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

void CWaitDlg::Destroy() {
  owner_.Release();
  hide();
}

// The window stays until the probe ends: Esc and closing do nothing.
void CWaitDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CWaitDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace vantrel::gui
