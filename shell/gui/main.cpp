#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The main window is not built yet; say so plainly instead of showing an empty window.
  QMessageBox::information(nullptr, QStringLiteral("Vantrel"),
                           QStringLiteral("The Vantrel main window is not built yet."));
  return 1;
}
