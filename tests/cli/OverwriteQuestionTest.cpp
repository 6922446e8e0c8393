// The overwrite question on a terminal: a Ctrl-C while it waits for the answer answers Cancel,
// also when the signal reached another thread than the one reading.

#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "cli/card/Terminal.h"
#include "shell/ScriptedUserInterface.h"

namespace vantrel::cli {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int ReadEnd() const { return fds_[0]; }
  void Write(const char* text) { EXPECT_GT(::write(fds_[1], text, std::char_traits<char>::length(text)), 0); }

 private:
  int fds_[2] = {-1, -1};
};

TEST(OverwriteQuestion, ACtrlCBeforeTheAnswerCancelsInsteadOfReadingOn) {
  ScriptedUserInterface terminal;
  Pipe answer;  // the terminal: nothing typed
  Pipe interrupt;
  interrupt.Write("!");
  // What the stream would give if it were read regardless: a typed "y".
  std::istringstream typed("y\n");
  std::ostringstream prompt;
  CardMessages messages(terminal, ReplaceMode::kAsk, &typed, prompt, answer.ReadEnd(), interrupt.ReadEnd());

  EXPECT_EQ(messages.ShowMessage(30, "A.MID"), kBoxCancel);
}

TEST(OverwriteQuestion, AnAnswerTypedIsTakenWhileNoCtrlCCame) {
  ScriptedUserInterface terminal;
  Pipe answer;
  answer.Write("y\n");
  Pipe interrupt;
  std::istringstream typed("a\n");
  std::ostringstream prompt;
  CardMessages messages(terminal, ReplaceMode::kAsk, &typed, prompt, answer.ReadEnd(), interrupt.ReadEnd());

  EXPECT_EQ(messages.ShowMessage(30, "A.MID"), kBoxYesToAll);
  EXPECT_NE(prompt.str().find("A.MID"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::cli
