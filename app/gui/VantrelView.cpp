/*
 * Builds the main window's client area at a fixed size, with one CSkinButton for each kSkinButtons
 * entry whose Clicked signal goes to RunCommand. RunCommand is also the entry for the menu. It
 * keeps running_ set while the handler runs, so any command arriving in that time is refused.
 */
#include "app/gui/VantrelView.h"

#include <QPainter>

#include "app/MainWindow.h"
#include "app/gui/SkinButton.h"
#include "shell/PictureNumbers.h"
#include "shell/Language.h"
#include "widgets/BitmapDrawing.h"
#include "widgets/Texts.h"

namespace vantrel::gui {

CVantrelView::CVantrelView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("view"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The skin is the whole client area; without its picture the window keeps the skin's size.
  const QSize skin = BitmapSize(kBitmapSkin);
  hasSkin_ = !skin.isEmpty();
  setFixedSize(hasSkin_ ? skin : QSize(kSkinWidth, kSkinHeight));

  for (std::size_t i = 0; i < kSkinButtons.size(); ++i) {
    const SkinButtonLayout& layout = kSkinButtons[i];
    auto* button = new CSkinButton(layout, this);
    button->SetPictures(layout.normalPicture, layout.pressedPicture, layout.hoverPicture);
    const QString tip = LoadQString(layout.toolTip);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    connect(button, &CSkinButton::Clicked, this, [this](int command) { RunCommand(command); });
    buttons_[i] = button;
  }
}

CSkinButton* CVantrelView::Button(int command) const {
  for (CSkinButton* button : buttons_) {
    if (button->CommandId() == command) return button;
  }
  return nullptr;
}

bool CVantrelView::RunCommand(int command) {
  CSkinButton* button = Button(command);
  if (running_ != 0) {
    // A release over a button leaves it pressed for its command; this one will not run.
    if (button != nullptr && button != Button(running_)) button->SetNormalLook();
    return false;
  }
  running_ = command;
  // SetPressedLook repaints at once, so the pressed picture shows before the handler takes over.
  // SetNormalLook afterwards clears that look, and the look the mouse release left.
  if (button != nullptr) button->SetPressedLook();
  if (handler_) handler_(command);
  if (button != nullptr) button->SetNormalLook();
  running_ = 0;
  return true;
}

void CVantrelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Under WA_OpaquePaintEvent nothing is cleared first, so without a skin picture the area is
  // filled black.
  if (!hasSkin_) painter.fillRect(rect(), Qt::black);
  DrawBitmap(painter, kBitmapSkin, QPoint(0, 0));
}

}  // namespace vantrel::gui
