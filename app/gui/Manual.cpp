/*
 * Finds the manual beside the executable, checks it before handing it to the viewer, and turns
 * each outcome into the message the user sees.
 */
#include "app/gui/Manual.h"

#include <QFileInfo>

#include "base/ExecutableFolder.h"
#include "shell/Language.h"

namespace vantrel::gui {

QString ManualPath() {
  return QString::fromStdString(ExecutableFolder()) + QLatin1Char('/') + QLatin1String(kManualFileName);
}

ManualOutcome OpenManual(const QString& path, const UrlOpener& open) {
  const QFileInfo file(path);
  // A folder, or a file that cannot be read, counts as missing, and the viewer is never asked.
  if (!file.isFile() || !file.isReadable()) return ManualOutcome::kMissing;
  // The absolute path gives a full file URL even when `path` is relative. A false result from
  // `open` means no viewer was found.
  return open(QUrl::fromLocalFile(file.absoluteFilePath())) ? ManualOutcome::kOpened : ManualOutcome::kNoViewer;
}

QString ManualProblemText(ManualOutcome outcome, const QString& path, int language) {
  const bool japanese = language == kLanguageJapanese;
  switch (outcome) {
    case ManualOutcome::kOpened:
      return {};
    case ManualOutcome::kMissing:
      return (japanese ? QStringLiteral("マニュアルが見つかりません。\n%1")
                       : QStringLiteral("The manual cannot be found.\n%1"))
          .arg(path);
    case ManualOutcome::kNoViewer:
      return (japanese
                  ? QStringLiteral("マニュアルを開けません。PDFファイルを表示するアプリケーションがありません。\n%1")
                  : QStringLiteral("The manual could not be opened. No application to show PDF files was found.\n%1"))
          .arg(path);
  }
  // Reached only for a value outside the three listed outcomes.
  return {};
}

}  // namespace vantrel::gui
