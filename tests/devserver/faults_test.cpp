/*
 * Checks the text form of fault rules, the table that hands out faults per request, and the dev
 * server's command line. A spec string goes through ParseFaultSpec into a rule. FaultTable::Take
 * turns the rules that match an operation and port into one FaultPlan, while ParseCommandLine
 * gathers such rules from repeated --fault flags. Take spends counted rules, so in the table tests
 * the order of the calls is part of what is checked.
 */
#include "devserver/faults.h"

#include <gtest/gtest.h>

#include "devserver/options.h"

namespace lumora::devserver {
namespace {

// The defaults are the values a rule has when the spec leaves a part out: value 0, count -1 and
// both ports. A row that must be refused needs only the first three fields, because the others are
// compared only after a successful parse.
struct SpecCase {
  const char* name;
  const char* spec;
  bool valid;
  const char* op = "";
  FaultKind kind = FaultKind::Close;
  int value = 0;
  int count = -1;
  PortScope where = PortScope::Both;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// Without it the struct would be dumped as raw bytes.
void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name << " (" << c.spec << ")"; }

class FaultSpecTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(FaultSpecTest, Parses) {
  const auto& c = GetParam();
  std::string error;
  auto rule = ParseFaultSpec(c.spec, &error);
  ASSERT_EQ(rule.has_value(), c.valid) << c.spec << ": " << error;
  if (!rule) {
    // A refusal has to explain itself, so an empty optional with no error text fails as well.
    EXPECT_FALSE(error.empty());
    return;
  }
  EXPECT_EQ(rule->op, c.op);
  EXPECT_EQ(rule->kind, c.kind);
  EXPECT_EQ(rule->value, c.value);
  EXPECT_EQ(rule->count, c.count);
  EXPECT_EQ(rule->where, c.where);
}

// The parts are operation, kind, value, count and port, split by colons, and an empty part keeps
// its default. "2:notjson::3" therefore gives value 0 and count 3. A count of -1 or 1 is accepted,
// while 0 and -2 are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultSpecTest,
    ::testing::Values(
        SpecCase{"CloseByName", "login:close", true, "login", FaultKind::Close},
        SpecCase{"StarHttp500", "*:http500", true, "*", FaultKind::Http500},
        SpecCase{"WireNumberWithCount", "2:notjson::3", true, "login", FaultKind::NotJson, 0, 3},
        // Wire numbers name what the server sees: 41 is get_ad_for_earn, 9 logout.
        SpecCase{"WireNumberShiftedByOne", "41:delay:250", true, "get_ad_for_earn", FaultKind::Delay, 250},
        SpecCase{"SilentLogoutIsLogout", "silent_logout:error:7", true, "logout", FaultKind::Error, 7},
        SpecCase{"EveryPart", "home_page:error:18:1:backup", true, "home_page", FaultKind::Error, 18, 1,
                 PortScope::Backup},
        SpecCase{"EmptyValueUntilCleared", "login:close::-1:main", true, "login", FaultKind::Close, 0, -1,
                 PortScope::Main},
        SpecCase{"NoKind", "login", false}, SpecCase{"UnknownOperation", "nosuchop:close", false},
        SpecCase{"OperationNone", "none:close", false}, SpecCase{"WireNumberOutOfRange", "99:close", false},
        SpecCase{"UnknownKind", "login:explode", false}, SpecCase{"DelayWithoutValue", "login:delay", false},
        SpecCase{"NegativeDelay", "login:delay:-5", false},
        SpecCase{"ErrorWithoutCode", "login:error", false},
        SpecCase{"ErrorCodeNotANumber", "login:error:x", false},
        SpecCase{"ZeroCount", "login:close::0", false},
        SpecCase{"CountBelowMinusOne", "login:close::-2", false},
        SpecCase{"UnknownPort", "login:close::1:side", false},
        SpecCase{"TooManyParts", "login:close::1:main:extra", false}),
    [](const ::testing::TestParamInfo<SpecCase>& paramInfo) { return std::string(paramInfo.param.name); });

class FaultTableTest : public ::testing::Test {
 protected:
  // The ASSERT leaves only this helper, not the calling test. After a failed parse the test runs
  // on without the rule, so look at the first failure reported.
  void Add(const char* spec) {
    std::string error;
    auto rule = ParseFaultSpec(spec, &error);
    ASSERT_TRUE(rule) << error;
    table_.Add(*rule);
  }
  FaultTable table_;
};

TEST_F(FaultTableTest, CountRunsOutAndTheRuleGoes) {
  Add("login:http500::2");
  EXPECT_EQ(table_.Take("login", PortRole::Main).action, FaultKind::Http500);
  EXPECT_EQ(table_.Take("login", PortRole::Backup).action, FaultKind::Http500);
  // Both ports draw on the same count: one use on main and one on backup spend the 2, and this
  // third call finds nothing.
  EXPECT_FALSE(table_.Take("login", PortRole::Main).action);
  // A spent rule is removed from the list, not kept with a count of 0.
  EXPECT_TRUE(table_.List().empty());
}

TEST_F(FaultTableTest, OtherOperationsAndPortsAreUntouched) {
  Add("login:close::1:main");
  // These two calls match the rule's operation or its port but not both. They must not spend its
  // single use, which the main port's login then gets.
  EXPECT_FALSE(table_.Take("logout", PortRole::Main).action);
  EXPECT_FALSE(table_.Take("login", PortRole::Backup).action);
  EXPECT_EQ(table_.Take("login", PortRole::Main).action, FaultKind::Close);
  EXPECT_FALSE(table_.Take("login", PortRole::Main).action);
}

TEST_F(FaultTableTest, StarMatchesRequestsWithoutAKnownOperation) {
  Add("login:close");
  // A request whose operation is unknown reaches the table as an empty name, which a named rule
  // doesn't match.
  EXPECT_FALSE(table_.Take("", PortRole::Main).action);
  Add("*:notjson");
  EXPECT_EQ(table_.Take("", PortRole::Main).action, FaultKind::NotJson);
}

TEST_F(FaultTableTest, DelaysAddUpAndTheFirstReplacingRuleWins) {
  Add("*:delay:100:1");
  Add("login:delay:50");
  Add("login:error:18:1");
  Add("*:close::1");
  FaultPlan plan = table_.Take("login", PortRole::Main);
  // Both delay rules match and add up, 100 + 50 = 150. Of the two replacing rules, error was added
  // first, so it decides the action and supplies code 18.
  EXPECT_EQ(plan.delayMs, 150);
  EXPECT_EQ(plan.action, FaultKind::Error);
  EXPECT_EQ(plan.errorCode, 18);
  // The close rule did not fire, so it keeps its one use.
  plan = table_.Take("login", PortRole::Main);
  // The first call spent the 100 ms delay and the error rule, each with a count of 1. The
  // uncounted 50 ms delay remains, and the close rule now gets its turn.
  EXPECT_EQ(plan.delayMs, 50);
  EXPECT_EQ(plan.action, FaultKind::Close);
}

TEST_F(FaultTableTest, ClearRemovesEverything) {
  Add("*:close");
  table_.Clear();
  EXPECT_FALSE(table_.Take("login", PortRole::Main).action);
}

TEST(CommandLineTest, ReadsEveryFlag) {
  std::string error;
  auto cl =
      ParseCommandLine({"--port", "0", "--backup-port", "8081", "--data-dir", "d", "--server-address",
                        "http://h/backend/", "--fault", "login:close", "--fault", "*:delay:5", "--quiet"},
                       &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_EQ(cl->port, 0);
  EXPECT_EQ(cl->backupPort, 8081);
  EXPECT_EQ(cl->dataDir, "d");
  EXPECT_EQ(cl->serverAddress, "http://h/backend/");
  // A repeated --fault adds a rule instead of replacing the last one, and the order given is kept.
  ASSERT_EQ(cl->faults.size(), 2u);
  EXPECT_EQ(cl->faults[1].kind, FaultKind::Delay);
  EXPECT_TRUE(cl->quiet);
}

TEST(CommandLineTest, DefaultsAndRefusals) {
  std::string error;
  auto cl = ParseCommandLine({}, &error);
  ASSERT_TRUE(cl);
  // The backup port is optional and has no value unless its flag is given, whereas the data
  // directory has a default.
  EXPECT_FALSE(cl->backupPort);
  EXPECT_FALSE(cl->dataDir.empty());
  // The refusals cover a flag without its value, a port above 65535, a port that isn't a number, a
  // spec that ParseFaultSpec refuses, and an unknown flag.
  for (auto args : std::vector<std::vector<std::string>>{{"--port"},
                                                         {"--port", "70000"},
                                                         {"--port", "x"},
                                                         {"--fault", "login"},
                                                         {"--data-dir"},
                                                         {"--bogus"}}) {
    EXPECT_FALSE(ParseCommandLine(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lumora::devserver
