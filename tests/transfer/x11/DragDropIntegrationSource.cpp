// The drag side of the real drag test: a window that, pressed, drags the file named by its
// argument as a file manager does (a list of one file URL, copy or move offered), its window at
// the place arguments 2 and 3 give. It prints "dragging" as the drag starts, "accepted" once a
// target has answered that it takes the drag as a copy, and at the end the action the drop was
// taken with ("copy", "move", "none"). Like a file manager it goes on running after the drop:
// the target reads the dropped data from it then.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace {

class DragSource final : public QWidget {
 public:
  DragSource(QString file, QPoint at) : file_(std::move(file)) {
    setWindowTitle(QStringLiteral("Vantrel drag source"));
    setGeometry(QRect(at, QSize(200, 200)));
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file_)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    QObject::connect(drag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
      if (action != Qt::CopyAction || accepted_) return;
      accepted_ = true;
      std::cout << "accepted" << std::endl;
    });
    std::cout << "dragging" << std::endl;
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::cout << (action == Qt::CopyAction ? "copy" : action == Qt::MoveAction ? "move" : "none") << std::endl;
  }

 private:
  QString file_;
  bool accepted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::cerr << "usage: " << argv[0] << " FILE X Y\n";
    return 1;
  }
  DragSource source(QString::fromLocal8Bit(argv[1]), QPoint(std::atoi(argv[2]), std::atoi(argv[3])));
  source.show();
  return app.exec();
}
