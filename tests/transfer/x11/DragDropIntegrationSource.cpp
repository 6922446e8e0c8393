// The drag side of the real drag test: a window that, pressed, drags the file named by its
// argument as a file manager does (a list of one file URL, copy or move offered). It prints
// "dragging" as the drag starts and then the action the drop was taken with ("copy", "move",
// "none"). Like a file manager it goes on running after the drop: the target reads the dropped
// data from it then.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <iostream>

namespace {

class DragSource final : public QWidget {
 public:
  explicit DragSource(QString file) : file_(std::move(file)) {
    setWindowTitle(QStringLiteral("Vantrel drag source"));
    setGeometry(0, 0, 200, 200);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file_)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    std::cout << "dragging" << std::endl;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::cout << (action == Qt::CopyAction ? "copy" : action == Qt::MoveAction ? "move" : "none") << std::endl;
  }

 private:
  QString file_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FILE\n";
    return 1;
  }
  DragSource source(QString::fromLocal8Bit(argv[1]));
  source.show();
  return app.exec();
}
