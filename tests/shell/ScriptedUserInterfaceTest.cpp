/*
 * Checks that ScriptedUserInterface answers message boxes from its queue and then with each box's
 * default button, records every message with its argument, and reports a scripted cancel once.
 */
#include "shell/ScriptedUserInterface.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ScriptedUserInterface, AnswersFromScriptThenAsTheDefaultButton) {
  ScriptedUserInterface ui;
  ui.QueueAnswer(kBoxCancel);
  EXPECT_EQ(ui.ShowMessage(21), kBoxCancel);
  // The queue is empty now, so entry 21 gets its default answer, OK.
  EXPECT_EQ(ui.ShowMessage(21), kBoxOk);
  EXPECT_EQ(ui.ShowMessage(30, "A.MID"), kBoxYes);
  ASSERT_EQ(ui.Messages().size(), 3u);
  EXPECT_EQ(ui.Messages()[2].argument, "A.MID");
}

TEST(ScriptedUserInterface, CancelCountsOnceUntilQueried) {
  ScriptedUserInterface ui;
  UserInterface face = ui.Interface();
  ui.CancelAtPosition(50);
  face.progress.Create(kProgressReceive);
  face.progress.SetPosition(40);
  EXPECT_FALSE(face.progress.CancelRequested());
  face.progress.SetPosition(60);
  face.progress.SetPosition(70);
  // Position 60 has passed the cancel point of 50; this query reports the cancel and clears it.
  EXPECT_TRUE(face.progress.CancelRequested());
  EXPECT_FALSE(face.progress.CancelRequested());
  face.progress.Destroy();
  EXPECT_FALSE(ui.ProgressOpen());
}

}  // namespace
}  // namespace vantrel
