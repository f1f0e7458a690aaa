/*
 * Turns fault descriptions into checked rules and decides which of them hit a request.
 * Command-line specs are split into parts and go through the same checks as separately given
 * texts, and the first bad part ends the work with an error message. FaultTable keeps the rules in
 * the order they were added, which sets precedence, and guards them with one mutex. Taking a plan
 * also spends the counts of the rules used, so it must happen once per request.
 */
#include "devserver/faults.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace lumora::devserver {
namespace {

// Both directions of the name lookup read this table. A kind left out of it would be shown as
// "close" and could not be parsed.
constexpr std::array<std::pair<FaultKind, std::string_view>, 5> kKinds = {{
    {FaultKind::Close, "close"},
    {FaultKind::Http500, "http500"},
    {FaultKind::NotJson, "notjson"},
    {FaultKind::Delay, "delay"},
    {FaultKind::Error, "error"},
}};

constexpr int kMaxDelayMs = 10 * 60 * 1000;

// Returns false so that a bool function can report and leave in one statement; error may be null.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Names a rule by the operation the server will see: a wire number becomes its name, and
// silent_logout becomes logout because both travel as wire 9.
bool NormalizeOp(std::string_view op, std::string* out, std::string* error) {
  if (op == "*") {
    *out = "*";
    return true;
  }
  // Text that parses as a number is taken as a wire number before any name is tried.
  if (auto wire = ParseInt32(op)) {
    auto code = OpCodeFromWire(*wire);
    if (!code) return Fail(error, fmt::format("no operation has wire number {}", *wire));
    *out = std::string(OpCodeName(*code));
    return true;
  }
  auto code = OpCodeFromName(op);
  if (!code || *code == OpCode::none) return Fail(error, fmt::format("unknown operation '{}'", ForLog(op)));
  *out = *code == OpCode::silent_logout ? std::string(OpCodeName(OpCode::logout)) : std::string(op);
  return true;
}

}  // namespace

std::string_view FaultKindName(FaultKind kind) {
  for (auto& [k, name] : kKinds)
    if (k == kind) return name;
  return "close";
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (auto& [k, n] : kKinds)
    if (n == name) return k;
  return std::nullopt;
}

std::string_view PortScopeName(PortScope scope) {
  switch (scope) {
    case PortScope::Main:
      return "main";
    case PortScope::Backup:
      return "backup";
    case PortScope::Both:
      break;
  }
  return "both";
}

std::optional<PortScope> PortScopeFromName(std::string_view name) {
  if (name == "main") return PortScope::Main;
  if (name == "backup") return PortScope::Backup;
  // An empty text means both ports; ParseFaultSpec relies on this when the last part is left out.
  if (name == "both" || name.empty()) return PortScope::Both;
  return std::nullopt;
}

std::optional<FaultRule> MakeFaultRule(std::string_view op, std::string_view kind, std::string_view value,
                                       std::string_view count, std::string_view where, std::string* error) {
  FaultRule rule;
  if (!NormalizeOp(op, &rule.op, error)) return std::nullopt;
  auto k = FaultKindFromName(kind);
  if (!k) {
    Fail(error, fmt::format("unknown fault kind '{}' (close, http500, notjson, delay, error)", ForLog(kind)));
    return std::nullopt;
  }
  rule.kind = *k;
  if (!value.empty()) {
    auto v = ParseInt32(value);
    if (!v) {
      Fail(error, fmt::format("value '{}' is not a number", ForLog(value)));
      return std::nullopt;
    }
    rule.value = *v;
  }
  // The text is tested as well as the number, because a missing value leaves 0, which is also a
  // valid delay when written out.
  if (rule.kind == FaultKind::Delay && (value.empty() || rule.value < 0 || rule.value > kMaxDelayMs)) {
    Fail(error, fmt::format("a delay needs a value from 0 to {} ms", kMaxDelayMs));
    return std::nullopt;
  }
  if (rule.kind == FaultKind::Error && (value.empty() || rule.value <= 0)) {
    Fail(error, "an error fault needs a positive error code as its value");
    return std::nullopt;
  }
  if (!count.empty()) {
    auto c = ParseInt32(count);
    // Zero is refused because Take treats a count of 0 as used up and removes the rule.
    if (!c || *c == 0 || *c < -1) {
      Fail(error, fmt::format("count '{}' must be a positive number or -1", ForLog(count)));
      return std::nullopt;
    }
    rule.count = *c;
  }
  auto w = PortScopeFromName(where);
  if (!w) {
    Fail(error, fmt::format("where '{}' must be main, backup or both", ForLog(where)));
    return std::nullopt;
  }
  rule.where = *w;
  return rule;
}

std::optional<FaultRule> ParseFaultSpec(std::string_view spec, std::string* error) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t colon = spec.find(':');
    parts.push_back(spec.substr(0, colon));
    if (colon == std::string_view::npos) break;
    spec.remove_prefix(colon + 1);
  }
  if (parts.size() < 2 || parts.size() > 5) {
    Fail(error, "a fault is op:kind[:value[:count[:where]]]");
    return std::nullopt;
  }
  // Missing parts become empty texts, which MakeFaultRule reads as defaults. "*:delay:500::main"
  // gives value 500, count -1 and the main port.
  parts.resize(5);
  return MakeFaultRule(parts[0], parts[1], parts[2], parts[3], parts[4], error);
}

Json DescribeFault(const FaultRule& rule) {
  return Json{{"op", rule.op},
              {"kind", FaultKindName(rule.kind)},
              {"value", rule.value},
              {"count", rule.count},
              {"where", PortScopeName(rule.where)}};
}

void FaultTable::Add(FaultRule rule) {
  std::lock_guard lock(mu_);
  rules_.push_back(std::move(rule));
}

void FaultTable::Clear() {
  std::lock_guard lock(mu_);
  rules_.clear();
}

// Matching and counting share one lock, so two requests cannot both use a rule's last hit. With
// delay 200 (count 1), close (count 1) and error 5 (count 2) all matching, the plan is 200 ms and
// then close; the first two rules are removed and the error rule keeps its 2.
FaultPlan FaultTable::Take(std::string_view opName, PortRole role) {
  std::lock_guard lock(mu_);
  FaultPlan plan;
  for (auto& rule : rules_) {
    if (rule.op != "*" && (opName.empty() || rule.op != opName)) continue;
    if (rule.where == PortScope::Main && role != PortRole::Main) continue;
    if (rule.where == PortScope::Backup && role != PortRole::Backup) continue;
    if (rule.kind == FaultKind::Delay) {
      // Rule values checked by MakeFaultRule are at most 600000, so the sum stays within 1200000
      // before it is capped and cannot overflow.
      plan.delayMs = std::min(plan.delayMs + rule.value, kMaxDelayMs);
    } else if (plan.action) {
      continue;  // the first replacing rule wins; the others keep their count
    } else {
      plan.action = rule.kind;
      plan.errorCode = rule.value;
    }
    // Unlimited rules hold -1 and are never decremented, so they stay until Clear.
    if (rule.count > 0) --rule.count;
  }
  // Removal waits until the loop is over, since erasing inside it would invalidate the iteration.
  std::erase_if(rules_, [](const FaultRule& r) { return r.count == 0; });
  return plan;
}

// The counts listed are those still left, not the ones first given.
Json FaultTable::List() const {
  std::lock_guard lock(mu_);
  Json list = Json::array();
  for (const auto& rule : rules_) list.push_back(DescribeFault(rule));
  return list;
}

}  // namespace lumora::devserver
