#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/json.h"
#include "devserver/request.h"

// Fault injection: what the back end does instead of answering, per operation and port.
namespace lumora::devserver {

enum class FaultKind { Close, Http500, NotJson, Delay, Error };
enum class PortScope { Main, Backup, Both };

std::string_view FaultKindName(FaultKind kind);
std::optional<FaultKind> FaultKindFromName(std::string_view name);
std::string_view PortScopeName(PortScope scope);
std::optional<PortScope> PortScopeFromName(std::string_view name);

struct FaultRule {
  std::string op;  // an operation name, or "*" for every request
  FaultKind kind = FaultKind::Close;
  int value = 0;   // delay in ms, or the error code
  int count = -1;  // requests still to hit; -1 until cleared
  PortScope where = PortScope::Both;
};

// Builds a rule from its texts as the command line and the admin endpoint give them. op is a
// name, a wire number or "*"; value, count and where may be empty. nullopt with *error set when
// a part is not valid.
std::optional<FaultRule> MakeFaultRule(std::string_view op, std::string_view kind, std::string_view value,
                                       std::string_view count, std::string_view where, std::string* error);
// "op:kind[:value[:count[:where]]]", the --fault syntax.
std::optional<FaultRule> ParseFaultSpec(std::string_view spec, std::string* error);

Json DescribeFault(const FaultRule& rule);

// What the active rules do to one request: delays add up and run first; then the first other
// matching rule, if any, replaces the answer.
struct FaultPlan {
  int delayMs = 0;
  std::optional<FaultKind> action;  // Close, Http500, NotJson or Error
  int errorCode = 0;
};

class FaultTable {
 public:
  void Add(FaultRule rule);
  void Clear();
  // Matches the rules against one request and uses up one of each matching rule's count.
  // opName is "" for a request without a known operation (only "*" rules match it).
  FaultPlan Take(std::string_view opName, PortRole role);
  Json List() const;

 private:
  mutable std::mutex mu_;
  std::vector<FaultRule> rules_;
};

}  // namespace lumora::devserver
