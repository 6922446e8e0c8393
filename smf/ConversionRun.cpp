#include "smf/ConversionRun.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Files.h"
#include "shell/MessageNumbers.h"

namespace vantrel {

namespace {

int Percent(const CSmfConverter& converter) {
  const std::uint64_t total = converter.Total(CSmfConverter::kCountConvert);
  if (total == 0) return 0;
  const std::uint64_t consumed = converter.Consumed(CSmfConverter::kCountConvert);
  // 64-bit: consumed × 100 overflows 32 bits from about 43 MB on.
  return static_cast<int>(std::min<std::uint64_t>(consumed * 100 / total, 100));
}

// Runs the converter's worker with the progress window shown; returns the conversion's outcome.
SmfError ConvertWithProgress(CSmfConverter& converter, ProgressWindow& progress,
                             std::chrono::milliseconds tick) {
  const bool windowOpen = progress.Create(kProgressConvert);
  converter.Start(CSmfConverter::kModeConvert);
  bool cancelled = false;
  for (;;) {
    if (windowOpen) {
      progress.SetPosition(Percent(converter));
      if (progress.CancelRequested()) {
        converter.Cancel();
        cancelled = true;
        break;
      }
    }
    if (converter.WaitForWorker(tick)) break;
  }
  if (windowOpen) progress.Destroy();
  // The worker may have finished in the moment Cancel was pressed; the user asked to leave
  // the file alone all the same.
  return cancelled ? kSmfCancelled : converter.Error();
}

}  // namespace

SmfError RunConversion(const std::string& path, MessagePresenter& messages, ProgressWindow& progress,
                       std::string& currentFolder, std::chrono::milliseconds tick, DeadlineClock* clock) {
  DeadlineClock& waits = clock != nullptr ? *clock : SystemDeadlineClock();
  const std::size_t slash = platform::LastSeparator(path);
  currentFolder = path.substr(0, slash == std::string::npos ? 0 : slash + 1);
  const std::string fileName = path.substr(slash == std::string::npos ? 0 : slash + 1);

  // Shared with the calls that read and write the file: a read that outlives its time ends on
  // its own thread with the converter, which this run then leaves alone.
  const auto converter = std::make_shared<CSmfConverter>();
  const std::optional<bool> loaded =
      CallWithDeadline<bool>(waits, kConversionReadTime, [converter, path] { return converter->Load(path); });
  if (!loaded.value_or(false)) {
    messages.ShowMessage(kMessageCannotOpen);
    return loaded ? converter->Error() : kSmfCannotOpen;
  }

  const SmfError converted = ConvertWithProgress(*converter, progress, tick);
  if (converted == kSmfCancelled) return converted;
  if (converted != kSmfOk) {
    messages.ShowMessage(kMessageConversionFailed);
    return converted;
  }

  // Waited for until it ends, however long: what the user is told must be what happened. A
  // system without a thread to spare writes nothing.
  const std::optional<bool> saved =
      StartDeadlineCall<bool>(waits, [converter, path] { return converter->Save(path); })
          .WaitUntil(DeadlineClock::TimePoint::max());
  if (saved.value_or(false)) {
    messages.ShowMessage(kMessageConverted);
    return kSmfOk;
  }
  // Save replaces the file in one step, so a failed save has left the former file as it was and
  // there is nothing to restore.
  messages.ShowMessage(kMessageDiskFull, fileName);
  return saved ? converter->Error() : kSmfWriteFailed;
}

}  // namespace vantrel
