#pragma once
// The Manual command: VantrelManual.pdf beside the executable, opened with the desktop's viewer
// for PDF files. Unlike a silent failure, a missing file or viewer is said plainly.

#include <QString>
#include <QUrl>

#include <functional>

namespace vantrel::gui {

inline constexpr char kManualFileName[] = "VantrelManual.pdf";

enum class [[nodiscard]] ManualOutcome { kOpened, kMissing, kNoViewer };

// "<folder of the executable>/VantrelManual.pdf".
QString ManualPath();

// Opens the file at `path` with `open` (QDesktopServices::openUrl in the program).
using UrlOpener = std::function<bool(const QUrl& url)>;
ManualOutcome OpenManual(const QString& path, const UrlOpener& open);

// What to tell the user when the manual did not open, in `language`; empty for kOpened.
QString ManualProblemText(ManualOutcome outcome, const QString& path, int language);

}  // namespace vantrel::gui
