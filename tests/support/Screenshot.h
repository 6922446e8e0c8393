#pragma once
// Widget tests leave a picture of the window they drive when VANTREL_SCREENSHOT_DIR names a
// folder (scripts/screenshots sets it), so the README shows the windows as they really are.

#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace vantrel::testing {

inline void SaveScreenshot(QWidget& window, const QString& name) {
  const char* folder = std::getenv("VANTREL_SCREENSHOT_DIR");
  if (folder == nullptr || *folder == '\0') return;
  window.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

}  // namespace vantrel::testing
