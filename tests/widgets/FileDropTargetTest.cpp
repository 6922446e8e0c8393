// The URLs of a drop as the lists that take files read them: which name a file of this computer
// (and by which path), and which are named as they came, for the message that refuses them.

#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include "widgets/FileDropTarget.h"

namespace vantrel::gui {

class FileDropTargetTest : public QObject {
  Q_OBJECT

 private slots:
  void DroppedUrlsNameLocalFilesByTheirPath_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("path");
    QTest::newRow("file") << "file:///home/u/A.MID" << true << "/home/u/A.MID";
    QTest::newRow("escaped blank") << "file:///home/u/my%20songs/A.MID" << true << "/home/u/my songs/A.MID";
    QTest::newRow("localhost") << "file://localhost/home/u/A.MID" << true << "/home/u/A.MID";
    QTest::newRow("another computer") << "file://server/songs/A.MID" << false << "file://server/songs/A.MID";
    QTest::newRow("web") << "https://example.org/A.MID" << false << "https://example.org/A.MID";
    QTest::newRow("folder") << "file:///home/u/SONGS/" << true << "/home/u/SONGS/";
  }
  void DroppedUrlsNameLocalFilesByTheirPath() {
    QFETCH(QString, url);
    QFETCH(bool, local);
    QFETCH(QString, path);
    QMimeData data;
    data.setUrls({QUrl(url)});
    const std::vector<DroppedUrl> urls = DroppedUrlsOf(data);
    QCOMPARE(urls.size(), std::size_t{1});
    QCOMPARE(urls[0].local, local);
    QCOMPARE(QString::fromStdString(urls[0].path), path);
  }
};

}  // namespace vantrel::gui

QTEST_MAIN(vantrel::gui::FileDropTargetTest)
#include "FileDropTargetTest.moc"
