#pragma once
// A picture button of the main window: normal, hover and pressed pictures, following the pointer
// as SkinButtonState decides. A release that starts the command posts `Clicked` to the next
// turn of the event loop, so the command runs after the mouse handling has finished.
//
// Assistive tools see a push button named by its tool tip in the user's language, with a press
// action that starts the command as a click does.

#include <QWidget>

#include "app/MainWindow.h"

namespace vantrel::gui {

class CSkinButton : public QWidget {
  Q_OBJECT

 public:
  CSkinButton(const SkinButtonLayout& layout, QWidget* parent);

  // Bitmap ids of the three looks.
  void SetPictures(int normal, int pressed, int hover);
  int CommandId() const { return command_; }
  // The base string id of its tool tip and accessible name.
  int NameId() const { return nameId_; }
  // What a click does, for a press that comes without the mouse (an assistive tool).
  void Press();
  const SkinButtonState& State() const { return state_; }

  // The looks of a running command: pressed is drawn at once, normal on the next paint.
  void SetPressedLook();
  void SetNormalLook();

 signals:
  void Clicked(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int Picture() const;

  int command_;
  int nameId_;
  int normal_ = 0;
  int pressed_ = 0;
  int hover_ = 0;
  SkinButtonState state_;
};

}  // namespace vantrel::gui
