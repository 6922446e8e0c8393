/*
 * Turns --fault option text into FaultRule values and counts the events those rules listen for.
 * ParseFaultRule finds the action in a fixed table that also lists the keys each action accepts.
 * It applies each KEY=VALUE through ApplySetting, then checks the combinations an action needs.
 * FaultPlan keeps the parsed rules with one counter each. Fire counts an event for the matching
 * rules and returns those whose chosen occurrence it is, Find picks the first rule of an action
 * without counting, and ResetCounts sets every counter back to zero.
 */
#include "emulator/Faults.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "emulator/CardNames.h"

namespace vantrel::emulator {
namespace {

using protocol::MessageKind;

// One row of the action table: the keys listed are the only ones ParseFaultRule lets through for
// that action, and needsOn makes on= compulsory.
struct ActionInfo {
  std::string_view name;
  FaultAction action;
  std::vector<std::string_view> keys;  // keys the action accepts
  bool needsOn = false;
};

const std::vector<ActionInfo>& Actions() {
  static const std::vector<ActionInfo> actions = {
      {"nak", FaultAction::Nak, {"on", "n"}, true},
      {"silence", FaultAction::Silence, {"on", "n"}, true},
      {"delay", FaultAction::Delay, {"on", "n", "ms"}, true},
      {"not-ready", FaultAction::NotReady, {"n"}},
      {"list-ack", FaultAction::ListAck, {"n"}},
      {"wait", FaultAction::Wait, {"at", "block", "ms", "again", "n"}},
      {"resend", FaultAction::Resend, {"n"}},
      {"bad-checksum", FaultAction::BadChecksum, {"block", "n"}},
      {"bad-number", FaultAction::BadNumber, {"block", "n"}},
      {"bad-count", FaultAction::BadCount, {"block", "n"}},
      {"stop", FaultAction::Stop, {"after", "with", "in", "n"}},
      {"disconnect", FaultAction::Disconnect, {"on", "block", "in", "n"}},
      {"pieces", FaultAction::Pieces, {"size", "gap"}},
      {"realtime", FaultAction::RealTime, {"every"}},
      {"stray", FaultAction::Stray, {"on", "n"}, true},
      {"overlong", FaultAction::Overlong, {"on", "n", "length"}, true},
      {"corrupt", FaultAction::Corrupt, {"byte", "n"}},
  };
  return actions;
}

// Accepts only a run of decimal digits that fits in unsigned. "12ms", "-1", an empty value and an
// overflowing number all give nullopt.
std::optional<unsigned> ParseCount(std::string_view text) {
  unsigned value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Applies one KEY=VALUE to the rule; false with an explanation when the value does not fit.
bool ApplySetting(FaultRule& rule, std::string_view key, std::string_view value, std::string& error) {
  // The value is parsed as a number once, whatever the key; needNumber then checks it against each
  // key's minimum and writes the explanation.
  const auto number = ParseCount(value);
  const auto needNumber = [&](unsigned minimum) {
    if (number && *number >= minimum) return true;
    error = std::string(key) + "=" + std::string(value) + ": expected a whole number of at least " +
            std::to_string(minimum);
    return false;
  };
  // Sets the field to the choice whose name equals the value exactly, letter case included; the
  // choice type is deduced from the field.
  const auto choose = [&](auto& field, std::initializer_list<std::pair<std::string_view,
                                                                      std::decay_t<decltype(field)>>> choices) {
    for (const auto& [name, choice] : choices) {
      if (value == name) {
        field = choice;
        return true;
      }
    }
    error = std::string(key) + "=" + std::string(value) + ": not one of the accepted values";
    return false;
  };
  if (key == "on") {
    rule.on = MessageKindFromName(value);
    if (!rule.on) error = "on=" + std::string(value) + ": not a message the program sends";
    return rule.on.has_value();
  }
  // n=all stores 0, which FaultPlan::Fire reads as every event. A written 0 is refused, so 0 can
  // only come from all.
  if (key == "n") {
    if (value == "all") {
      rule.occurrence = 0;
      return true;
    }
    if (!needNumber(1)) return false;
    rule.occurrence = *number;
    return true;
  }
  if (key == "ms") {
    // ms=0 is accepted and still engages the optional, so "delay:on=KIND,ms=0" passes the later
    // check that delay has ms.
    if (!needNumber(0)) return false;
    rule.delay = Milliseconds(*number);
    return true;
  }
  if (key == "again") {
    if (!needNumber(1)) return false;
    rule.again = Milliseconds(*number);
    return true;
  }
  if (key == "gap") {
    if (!needNumber(0)) return false;
    rule.gap = Milliseconds(*number);
    return true;
  }
  if (key == "at") {
    return choose(rule.at, {{"request", WaitPoint::Request}, {"block", WaitPoint::Block},
                            {"end", WaitPoint::End}});
  }
  if (key == "with") {
    return choose(rule.with, {{"silence", StopReply::Silence}, {"cancel", StopReply::Cancel},
                              {"abort", StopReply::Abort}});
  }
  if (key == "in") {
    return choose(rule.in, {{"receive", TransferDirection::Receive},
                            {"transmit", TransferDirection::Transmit}});
  }
  if (key == "block" || key == "size" || key == "every") {
    if (!needNumber(1)) return false;
    if (key == "block") rule.block = *number;
    if (key == "size") rule.size = *number;
    if (key == "every") rule.every = *number;
    return true;
  }
  if (key == "after") {
    if (!needNumber(0)) return false;
    rule.after = *number;
    return true;
  }
  if (key == "byte") {
    if (!needNumber(0)) return false;
    rule.byte = *number;
    return true;
  }
  if (key == "length") {
    if (!needNumber(257)) return false;
    rule.length = *number;
    return true;
  }
  error = "unknown key " + std::string(key);
  return false;
}

}  // namespace

// Walks the enumerators from 0 through HsAbort and keeps only kinds the computer sends. Names are
// compared with SameCardName, so letter case is ignored; the first match wins.
std::optional<MessageKind> MessageKindFromName(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(MessageKind::HsAbort); ++i) {
    const auto kind = static_cast<MessageKind>(i);
    if (protocol::IsSentBy(kind, protocol::Sender::Computer) &&
        SameCardName(protocol::KindName(kind), name)) {
      return kind;
    }
  }
  return std::nullopt;
}

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string& error) {
  // Everything before the first colon is the action name; with no colon the whole text is the name
  // and there are no settings.
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const auto info = std::find_if(Actions().begin(), Actions().end(),
                                 [&](const ActionInfo& candidate) { return candidate.name == name; });
  const std::string quoted = "fault \"" + std::string(text) + "\": ";
  if (info == Actions().end()) {
    error = quoted + "unknown action \"" + std::string(name) + "\"";
    return std::nullopt;
  }
  FaultRule rule;
  rule.action = info->action;
  rule.text = std::string(text);
  // Records the keys seen so far, so a repeated key can be refused. After the loop it also tells
  // whether at=, after= or block= were written at all, since those fields hold defaults either
  // way.
  std::map<std::string, std::string, std::less<>> seen;
  std::string_view settings = colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
  while (!settings.empty()) {
    // A trailing comma leaves nothing after it and ends the loop, but an empty setting between
    // commas has no '=' and is refused.
    const std::size_t comma = std::min(settings.find(','), settings.size());
    const std::string_view setting = settings.substr(0, comma);
    settings.remove_prefix(std::min(comma + 1, settings.size()));
    const std::size_t equals = setting.find('=');
    if (equals == std::string_view::npos) {
      error = quoted + "expected KEY=VALUE, found \"" + std::string(setting) + "\"";
      return std::nullopt;
    }
    const std::string_view key = setting.substr(0, equals);
    // Keys are matched exactly against the action's row, so a key of another action, or one in
    // capitals, fails here before ApplySetting sees it.
    if (std::find(info->keys.begin(), info->keys.end(), key) == info->keys.end()) {
      error = quoted + std::string(name) + " does not take " + std::string(key) + "=";
      return std::nullopt;
    }
    if (!seen.emplace(std::string(key), std::string(setting)).second) {
      error = quoted + std::string(key) + "= given twice";
      return std::nullopt;
    }
    std::string problem;
    if (!ApplySetting(rule, key, setting.substr(equals + 1), problem)) {
      error = quoted + problem;
      return std::nullopt;
    }
  }
  // These combination checks run only after every setting is applied, so the order of the
  // KEY=VALUE pairs does not affect them.
  if (info->needsOn && !rule.on) {
    error = quoted + std::string(name) + " needs on=KIND";
    return std::nullopt;
  }
  if (rule.action == FaultAction::Delay && !rule.delay) {
    error = quoted + "delay needs ms=D";
    return std::nullopt;
  }
  if (rule.action == FaultAction::Wait && !seen.contains("at")) {
    error = quoted + "wait needs at=request, at=block or at=end";
    return std::nullopt;
  }
  // Only wait accepts both ms= and again=, so in practice this refusal concerns wait rules.
  if (rule.again && rule.delay) {
    error = quoted + "a wait is answered after ms=D or repeated with again=D, not both";
    return std::nullopt;
  }
  if (rule.action == FaultAction::Stop && !seen.contains("after")) {
    error = quoted + "stop needs after=K";
    return std::nullopt;
  }
  // Equal sides mean both keys or neither: "disconnect" alone and "disconnect:on=KIND,block=2" are
  // both refused.
  if (rule.action == FaultAction::Disconnect && rule.on.has_value() == seen.contains("block")) {
    error = quoted + "disconnect needs either on=KIND or block=K";
    return std::nullopt;
  }
  return rule;
}

// counts_ runs parallel to rules_, with one counter per rule at the same index.
FaultPlan::FaultPlan(std::vector<FaultRule> rules)
    : rules_(std::move(rules)), counts_(rules_.size(), 0) {}

// Every listening rule of the action counts the event, whether it fires or not. A rule fires when
// its count equals its occurrence. With n=2, events one, two and three give counts 1, 2 and 3, and
// only the second fires; n=all (0) fires on each. The returned pointers point into rules_.
std::vector<const FaultRule*> FaultPlan::Fire(FaultAction action,
                                              const std::function<bool(const FaultRule&)>& listens) {
  std::vector<const FaultRule*> firing;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    const FaultRule& rule = rules_[i];
    if (rule.action != action || !listens(rule)) continue;
    ++counts_[i];
    if (rule.occurrence == 0 || counts_[i] == rule.occurrence) firing.push_back(&rule);
  }
  return firing;
}

std::vector<const FaultRule*> FaultPlan::Fire(FaultAction action) {
  return Fire(action, [](const FaultRule&) { return true; });
}

// Counts nothing, unlike Fire; when several rules share one action, the first one given wins.
const FaultRule* FaultPlan::Find(FaultAction action) const {
  const auto found = std::find_if(rules_.begin(), rules_.end(),
                                  [&](const FaultRule& rule) { return rule.action == action; });
  return found == rules_.end() ? nullptr : &*found;
}

// The rules stay; only the counters go back to zero, so each rule can fire again at its n-th
// event.
void FaultPlan::ResetCounts() { std::fill(counts_.begin(), counts_.end(), 0u); }

}  // namespace vantrel::emulator
