// Lays out the manual's HTML sources, one after the other, each starting on a new page, into
// one PDF:  vantrel_manual OUTPUT.pdf FIRST.html [MORE.html...]
// Pictures are found relative to each source; the style sheet manual.css beside the first
// source applies to all. A source whose <html> carries lang="ja" is set in a Japanese face.

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

bool ReadText(const QString& path, QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "vantrel_manual: cannot read %s\n", qPrintable(path));
    return false;
  }
  text = QString::fromUtf8(file.readAll());
  return true;
}

// The body of one source, its pictures' paths made absolute so one document can hold them all.
QString BodyOf(const QString& path, const QString& html) {
  static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression picture(QStringLiteral("<img([^>]*)src=\"([^\"]+)\""));
  const QRegularExpressionMatch match = body.match(html);
  QString content = match.hasMatch() ? match.captured(1) : html;
  const QString folder = QFileInfo(path).absolutePath();
  QString out;
  qsizetype last = 0;
  for (auto it = picture.globalMatch(content); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += content.mid(last, m.capturedStart() - last);
    const QString file = QFileInfo(folder + QLatin1Char('/') + m.captured(2)).absoluteFilePath();
    if (!QFileInfo::exists(file)) {
      std::fprintf(stderr, "vantrel_manual: warning: %s names a missing picture %s\n",
                   qPrintable(path), qPrintable(m.captured(2)));
    }
    out += QStringLiteral("<img%1src=\"%2\"").arg(m.captured(1), QUrl::fromLocalFile(file).toString());
    last = m.capturedEnd();
  }
  out += content.mid(last);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: vantrel_manual OUTPUT.pdf SOURCE.html...\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);

  QString html = QStringLiteral("<html><body>");
  for (int i = 2; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    QString source;
    if (!ReadText(path, source)) {
      return 1;
    }
    const bool japanese = source.contains(QStringLiteral("lang=\"ja\""));
    html += QStringLiteral("<div class=\"%1\"%2>")
                .arg(japanese ? QStringLiteral("ja") : QStringLiteral("en"),
                     i > 2 ? QStringLiteral(" style=\"page-break-before: always\"") : QString());
    html += BodyOf(path, source);
    html += QStringLiteral("</div>");
  }
  html += QStringLiteral("</body></html>");

  QString css;
  const QString cssPath =
      QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + QStringLiteral("/manual.css");
  if (QFileInfo::exists(cssPath) && !ReadText(cssPath, css)) {
    return 1;
  }

  QTextDocument document;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(9.5);
  document.setDefaultFont(font);
  document.setDefaultStyleSheet(css);
  document.setHtml(html);

  QPdfWriter writer(output);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(300);
  writer.setTitle(QStringLiteral("Vantrel Manual"));
  writer.setCreator(QStringLiteral("Vantrel"));
  document.print(&writer);
  if (!QFileInfo(output).exists() || QFileInfo(output).size() == 0) {
    std::fprintf(stderr, "vantrel_manual: %s was not written\n", qPrintable(output));
    return 1;
  }
  return 0;
}
