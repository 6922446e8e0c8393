/*
 * Builds the port setup dialog in dialog units and runs it modally. The constructor measures the
 * font's base units before anything else, since every later geometry goes through DialogUnits.
 * MakeDeviceList fills each list and sizes its drop-down part, and accept stores the chosen list
 * positions, which Choice returns. RunPortSetupDialog shows the dialog only on the running
 * application's GUI thread and gives no choice on cancel.
 */
#include "portlink/gui/PortSetupDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace vantrel::portlink {
namespace {

// Template 133, in dialog units.
constexpr int kDialogWidth = 211;
constexpr int kDialogHeight = 115;
constexpr char kIconPath[] = ":/portlink/PortlinkIcon.png";

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CPortSetupDlg::CPortSetupDlg(const PortSetupRequest& request, QWidget* parent)
    : QDialog(parent),
      choice_{request.inputPosition, request.outputPosition} {
  // Dialog base units of the dialog's font: the average width of the Latin letters and the
  // height of a line.
  const QFontMetrics metrics(font());
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // The base unit X is the rounded average letter width: if the 52 letters measure 364 pixels,
  // 364/26 = 14, and (14 + 1) / 2 = 7.
  baseUnitX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  baseUnitY_ = metrics.height();

  setWindowTitle(request.title.empty() ? QStringLiteral("MIDIポート設定") : Text(request.title));
  setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));
  // With base units 7 and 16, 211 by 115 dialog units become 369 by 230 pixels.
  setFixedSize(DialogUnits(0, 0, kDialogWidth, kDialogHeight).size());

  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QString::fromLatin1(kIconPath)).pixmap(32, 32));
  // Only the origin comes from dialog units; the icon stays 32 by 32 pixels whatever the font.
  icon->setGeometry(QRect(DialogUnits(7, 7, 0, 0).topLeft(), QSize(32, 32)));
  icon->setAccessibleName(QStringLiteral("icon"));

  auto* inputLabel = new QLabel(request.inputLabel.empty() ? QStringLiteral("MIDI IN Port")
                                                           : Text(request.inputLabel),
                                this);
  inputLabel->setObjectName(QStringLiteral("1000"));
  inputLabel->setAccessibleName(inputLabel->text());
  inputLabel->setGeometry(DialogUnits(37, 14, 155, 8));
  auto* outputLabel = new QLabel(request.outputLabel.empty() ? QStringLiteral("MIDI OUT Port")
                                                             : Text(request.outputLabel),
                                 this);
  outputLabel->setObjectName(QStringLiteral("1001"));
  outputLabel->setAccessibleName(outputLabel->text());
  outputLabel->setGeometry(DialogUnits(37, 49, 155, 8));

  inputList_ = MakeDeviceList(1002, request.inputNames, request.inputPosition,
                              DialogUnits(47, 25, 145, 53), 53);
  outputList_ = MakeDeviceList(1003, request.outputNames, request.outputPosition,
                               DialogUnits(47, 60, 145, 59), 59);
  // Each label hands its keyboard shortcut focus to its list.
  inputLabel->setBuddy(inputList_);
  outputLabel->setBuddy(outputList_);
  inputList_->setAccessibleName(inputLabel->text());
  outputList_->setAccessibleName(outputLabel->text());

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setAccessibleName(ok->text());
  ok->setGeometry(DialogUnits(47, 92, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(
      request.japanese ? QStringLiteral("ｷｬﾝｾﾙ") : QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setAccessibleName(cancel->text());
  cancel->setGeometry(DialogUnits(115, 92, 50, 14));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QRect CPortSetupDlg::DialogUnits(int x, int y, int width, int height) const {
  // Horizontal values are quarters of base unit X and vertical ones eighths of base unit Y, each
  // truncated after the multiply: x 37 with unit 7 is 259 / 4 = 64 pixels.
  return QRect(x * baseUnitX_ / 4, y * baseUnitY_ / 8, width * baseUnitX_ / 4,
               height * baseUnitY_ / 8);
}

// A drop-down list: the template's height is that of the list when dropped, so the closed box
// keeps its natural height and the dropped part shows as many rows as fit.
QComboBox* CPortSetupDlg::MakeDeviceList(int id, const std::vector<std::string>& names,
                                         std::uint32_t position, QRect place,
                                         int droppedHeight) {
  auto* list = new QComboBox(this);
  list->setObjectName(QString::number(id));
  for (const std::string& name : names) {
    list->addItem(Text(name));
  }
  // A position past the end of the names leaves the list with no selection.
  if (position < names.size()) {
    list->setCurrentIndex(static_cast<int>(position));
  } else {
    list->setCurrentIndex(-1);
  }
  const int closedHeight = list->sizeHint().height();
  place.setHeight(closedHeight);
  list->setGeometry(place);
  const int rowHeight = std::max(1, list->fontMetrics().height());
  const int droppedPixels = droppedHeight * baseUnitY_ / 8;
  // Example: a dropped height of 53 with unit 16 is 106 pixels. After a 24-pixel closed box, with
  // 16-pixel rows, 82 / 16 = 5 rows. At least one row is shown.
  list->setMaxVisibleItems(std::max(1, (droppedPixels - closedHeight) / rowHeight));
  return list;
}

void CPortSetupDlg::accept() {
  auto position = [](const QComboBox* list) {
    // A list with no selection reads as position 0.
    return static_cast<std::uint32_t>(std::max(0, list->currentIndex()));
  };
  choice_ = {position(inputList_), position(outputList_)};
  QDialog::accept();
}

std::optional<PortSetupChoice> RunPortSetupDialog(const PortSetupRequest& request) {
  // The library opens no application of its own: it shows its dialog inside the program's,
  // and only on the thread that runs it.
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || QThread::currentThread() != application->thread()) {
    return std::nullopt;
  }
  // The active window, when there is one, is the parent, so the dialog opens over it.
  CPortSetupDlg dialog(request, QApplication::activeWindow());
  // Cancel, Escape or closing the window all give no choice.
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.Choice();
}

}  // namespace vantrel::portlink
