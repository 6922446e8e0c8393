#pragma once
// The start-up picture: a borderless window at the top-left corner of the screen, the size of
// its picture, that closes itself after `kSplashTime` milliseconds.

#include <QDialog>

namespace vantrel::gui {

inline constexpr int kSplashTime = 1000;

class CSplashDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CSplashDlg(const QString& programName, int time = kSplashTime, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int time_;
};

}  // namespace vantrel::gui
