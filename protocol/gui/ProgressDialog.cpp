/*
 * Builds and drives the modeless progress window. The constructor lays out the controls once.
 * Create loads the pictures for a mode, disables the owner and shows the window; Destroy hides it
 * and drops the pictures, so one object can serve several runs. The run polls SetPosition and
 * CancelRequested, and each pumps pending events first, so Cancel clicks and repaints get through
 * while the run is busy.
 */
#include "protocol/gui/ProgressDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "shell/PictureNumbers.h"
#include "shell/StringNumbers.h"
#include "widgets/DialogFont.h"
#include "widgets/Pictures.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

namespace {



// The bar lies on the activity picture's track: this far in from the picture's left and top,
// 28 pixels shorter than the picture at 100 %, and this high.
constexpr int kBarLeft = 13;
constexpr int kBarTop = 40;
constexpr int kBarInset = 28;
constexpr int kBarHeight = 3;

// Any other mode gives 0; paintEvent draws the activity picture only when it is not null.
int ActivityBitmap(int mode) {
  switch (mode) {
    case kProgressReceive:
      return kBitmapReceiveActivity;
    case kProgressTransmit:
      return kBitmapTransmitActivity;
    case kProgressConvert:
      return kBitmapConvertActivity;
    default:
      return 0;
  }
}

}  // namespace

QRect CProgressDlg::BarRect(int percent) {
  percent = std::clamp(percent, 0, 100);
  // The picture area is 270 pixels wide, so the full bar is 242. At 50 % it is 242 * 50 / 100 =
  // 121 pixels from (25, 51). Division truncates, but 1 % already gives 2 pixels, so only 0 leaves
  // the rect empty.
  const int width = (kPictureArea.width() - kBarInset) * percent / 100;
  if (width == 0) return {};
  return QRect(kPictureArea.left() + kBarLeft, kPictureArea.top() + kBarTop, width, kBarHeight);
}

// With no parent the dialog is a top-level window; the owner is looked up only in Create.
CProgressDlg::CProgressDlg(QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      givenOwner_(owner) {
  // Template 102 gives the controls; the window then takes its size in pixels around the
  // pictures.
  const DialogUnits units;
  setFixedSize(kClientSize);

  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QString::number(kBoxCancel));
  cancel_->setGeometry(kCancelPlace);
  cancel_->setFont(DialogFont());
  cancel_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });

  pictureArea_ = new QLabel(this);
  pictureArea_->setObjectName(QStringLiteral("1033"));
  pictureArea_->setAccessibleName(QStringLiteral("picture"));
  pictureArea_->setGeometry(kPictureArea);
  pictureArea_->setEnabled(false);
  // The picture is painted straight onto the dialog by paintEvent; this label only carries the id
  // and accessible name.
  pictureArea_->hide();

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("1003"));
  progress_->setAccessibleName(QStringLiteral("progress"));
  progress_->setGeometry(units.Rect(7, 55, 25, 13));
  progress_->setRange(0, 100);
  progress_->hide();
}

CProgressDlg::~CProgressDlg() { owner_.Release(); }

// Returns false with nothing changed when windows cannot be shown. Otherwise it resets the
// percentage and any stale request, so a reused window starts clean.
bool CProgressDlg::Create(int mode) {
  if (!CanShowWindows()) return false;
  QWidget* owner = FindOwnerWindow(givenOwner_);
  mode_ = mode;
  percent_ = 0;
  cancelRequested_ = false;
  activity_ = LoadBitmap(ActivityBitmap(mode));
  bar_ = LoadBitmap(kBitmapActivityBar);
  owner_.Disable(owner);

  setWindowTitle(LoadQString(kStringProgramName));
  cancel_->setText(LoadQString(kStringCancel));
  cancel_->setAccessibleName(cancel_->text());
  progress_->setValue(0);

  StackOver(*this, owner);
  show();
  return true;
}

void CProgressDlg::SetPosition(int percent) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  percent_ = std::clamp(percent, 0, 100);
  // At once, not at the next paint: the caller may be busy until its next tick.
  if (isVisible()) repaint();
  progress_->setValue(percent_);
}

bool CProgressDlg::CancelRequested() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Returns the flag and clears it, so each request is reported once.
  return std::exchange(cancelRequested_, false);
}

void CProgressDlg::Destroy() {
  owner_.Release();
  hide();
  activity_ = QPixmap();
  bar_ = QPixmap();
}

// Replaces QDialog::reject, which would hide the dialog, so Esc and closing only set the flag.
void CProgressDlg::reject() { cancelRequested_ = true; }

void CProgressDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  if (!activity_.isNull()) painter.drawPixmap(kPictureArea.topLeft(), activity_);
  const QRect bar = BarRect(percent_);
  // Skipped at 0 %, where BarRect is empty. It is drawn after the activity picture so the bar lies
  // on its track.
  if (!bar.isEmpty() && !bar_.isNull()) painter.drawPixmap(bar, bar_);
}

}  // namespace vantrel::gui
