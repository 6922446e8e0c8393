/*
 * Checks the fault-rule text parser and the per-connection firing counts of FaultPlan. The parsing
 * tests read fields of the returned FaultRule. The rejection tests look for the whole input quoted
 * in the error. The plan test fires actions repeatedly and resets the counts as a new connection
 * would.
 */
#include "emulator/Faults.h"

#include <gtest/gtest.h>

namespace vantrel::emulator {
namespace {

using protocol::MessageKind;

TEST(FaultRules, ParseTheDocumentedForms) {
  std::string error;
  // Each parse must succeed. On failure it reports the text and the parser's error, then returns a
  // default FaultRule so the following field checks still run instead of reading an empty
  // optional.
  const auto parse = [&](const char* text) {
    std::optional<FaultRule> rule = ParseFaultRule(text, error);
    EXPECT_TRUE(rule) << text << ": " << error;
    return rule.value_or(FaultRule{});
  };
  FaultRule rule = parse("nak:on=DeleteFileRequest,n=2");
  EXPECT_EQ(rule.action, FaultAction::Nak);
  EXPECT_EQ(rule.on, MessageKind::DeleteFileRequest);
  EXPECT_EQ(rule.occurrence, 2u);

  // Message kind names match regardless of case, and n=all is stored as occurrence 0, which the
  // plan treats as every occurrence.
  rule = parse("silence:on=listnextrequest,n=all");
  EXPECT_EQ(rule.on, MessageKind::ListNextRequest);
  EXPECT_EQ(rule.occurrence, 0u);

  // With no n given, occurrence defaults to 1, the first matching message.
  rule = parse("delay:on=ProbeRequest,ms=1500");
  EXPECT_EQ(rule.delay, Milliseconds(1500));
  EXPECT_EQ(rule.occurrence, 1u);

  rule = parse("wait:at=block,block=3,ms=9000");
  EXPECT_EQ(rule.at, WaitPoint::Block);
  EXPECT_EQ(rule.block, 3u);
  // A wait without ms leaves delay empty rather than setting it to zero.
  EXPECT_FALSE(parse("wait:at=request").delay);
  EXPECT_EQ(parse("wait:at=end,again=4000").again, Milliseconds(4000));

  rule = parse("stop:after=2,with=abort,in=transmit");
  EXPECT_EQ(rule.after, 2u);
  EXPECT_EQ(rule.with, StopReply::Abort);
  EXPECT_EQ(rule.in, TransferDirection::Transmit);

  EXPECT_EQ(parse("disconnect:block=4,in=receive").block, 4u);
  EXPECT_EQ(parse("disconnect:on=HsReady").on, MessageKind::HsReady);
  EXPECT_EQ(parse("pieces:size=3,gap=0").size, 3u);
  EXPECT_EQ(parse("realtime:every=2").every, 2u);
  EXPECT_EQ(parse("overlong:on=ModeQuery,length=400").length, 400u);
  // A bare corrupt targets byte 0.
  EXPECT_EQ(parse("corrupt").byte, 0u);
  EXPECT_EQ(parse("corrupt:byte=300,n=2").byte, 300u);
  for (const char* plain : {"not-ready", "list-ack", "resend", "bad-checksum", "bad-number:block=2",
                            "bad-count:block=1,n=all", "pieces", "realtime", "stray:on=ModeQuery"}) {
    parse(plain);
  }
}

TEST(FaultRules, RejectMistakesWithAReason) {
  // Every one of these must be refused. The list covers unknown actions, missing or repeated keys,
  // keys an action does not take, zero or negative counts and out-of-range values. The error must
  // quote the full input as fault "text".
  for (const char* text : {"", "explode", "nak", "nak:on=ProbeReply", "nak:on=Nonsense",
                           "nak:on=ProbeRequest,n=0", "nak:on=ProbeRequest,n=-1",
                           "nak:on=ProbeRequest,ms=5", "delay:on=ProbeRequest",
                           "wait:ms=100", "wait:at=later", "wait:at=end,ms=5,again=5", "wait:at=end,again=0",
                           "stop", "stop:after=x",
                           "stop:after=1,with=shout", "disconnect", "disconnect:on=HsEnd,block=2",
                           "pieces:size=0", "overlong:on=ProbeRequest,length=100", "resend:n",
                           "nak:on=ProbeRequest,on=ModeQuery",
                           "corrupt:byte=-1", "corrupt:on=HsEnd", "corrupt:block=2"}) {
    std::string error;
    EXPECT_FALSE(ParseFaultRule(text, error)) << text;
    EXPECT_NE(error.find("fault \"" + std::string(text) + "\""), std::string::npos) << error;
  }
}

TEST(FaultRules, CountPerConnectionAndFireOnTheNthOrEveryOccurrence) {
  std::string error;
  // Both rules match ProbeRequest, but each action is fired on its own. The Nak rule with n=2
  // fires only on the second Nak call, giving 0, 1, 0. The Silence rule with n=all fires on every
  // call.
  FaultPlan plan({*ParseFaultRule("nak:on=ProbeRequest,n=2", error),
                  *ParseFaultRule("silence:on=ProbeRequest,n=all", error)});
  std::vector<std::size_t> fired;
  for (int i = 0; i < 3; ++i) fired.push_back(plan.Fire(FaultAction::Nak).size());
  EXPECT_EQ(fired, (std::vector<std::size_t>{0, 1, 0}));
  EXPECT_EQ(plan.Fire(FaultAction::Silence).size(), 1u);
  EXPECT_EQ(plan.Fire(FaultAction::Silence).size(), 1u);
  // ResetCounts starts the count for a new connection, so the Nak rule again waits for its second
  // firing.
  plan.ResetCounts();
  EXPECT_TRUE(plan.Fire(FaultAction::Nak).empty());
  EXPECT_EQ(plan.Fire(FaultAction::Nak).size(), 1u);
}

}  // namespace
}  // namespace vantrel::emulator
