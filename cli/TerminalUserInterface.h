#pragma once
// The user interface of vantrel-cli, on a terminal. Messages are printed in the system's
// language: reports that something has been done on standard output, everything else on
// standard error, each after the subject it is about. A question is answered with a fixed
// answer (Cancel unless the command chose another), since nobody may be there to type one.
// Progress is one line on standard error that redraws itself, shown only on a terminal and
// only once an operation has lasted a moment. Ctrl-C, once caught, becomes the Cancel button.
//
// Threads: messages may come from any thread (one mutex keeps lines whole); the windows are
// used by the thread that runs the command. The interrupt flag is set by the signal handler.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/UserInterface.h"

namespace vantrel::cli {

class TerminalUserInterface final : public MessagePresenter, public BusyCursor {
 public:
  TerminalUserInterface(std::FILE* out = stdout, std::FILE* err = stderr);

  // Makes Ctrl-C press Cancel instead of ending the program (a second Ctrl-C while nothing
  // polls still ends it).
  static void CatchInterrupt();
  [[nodiscard]] static bool Interrupted();
  // Readable from the first Ctrl-C on (never drained); -1 before CatchInterrupt.
  [[nodiscard]] static int InterruptFd();

  // What the following messages and progress are about, such as a file name; empty for none.
  void SetSubject(std::string subject);
  // The answer to every question box from now on.
  void SetAnswer(int answer) { answer_ = answer; }

  [[nodiscard]] UserInterface Interface() { return UserInterface{*this, wait_, progress_, *this}; }

  int ShowMessage(int number, std::optional<std::string_view> argument = std::nullopt) override;
  void Begin() override {}
  void End() override {}

 private:
  class Wait final : public WaitWindow {
   public:
    explicit Wait(TerminalUserInterface& owner) : owner_(owner) {}
    bool Create() override { return true; }
    void SetText(std::string_view text) override;
    void ProcessPendingEvents() override {}
    void Destroy() override {}

   private:
    TerminalUserInterface& owner_;
  };

  class Progress final : public ProgressWindow {
   public:
    explicit Progress(TerminalUserInterface& owner) : owner_(owner) {}
    bool Create(int mode) override;
    void SetPosition(int percent) override;
    bool CancelRequested() override;
    void Destroy() override;

   private:
    TerminalUserInterface& owner_;
    std::chrono::steady_clock::time_point opened_;
  };

  // Prints one line after the subject, clearing a progress line first. Called locked.
  void PrintLine(std::FILE* stream, std::string_view text);
  void ClearProgressLine();

  std::FILE* out_;
  std::FILE* err_;
  bool progressOnTerminal_;
  std::mutex mutex_;
  std::string subject_;
  int progressShown_ = -1;  // the percentage on the progress line, -1 while none is drawn
  int answer_ = kBoxCancel;
  Wait wait_;
  Progress progress_;
};

}  // namespace vantrel::cli
