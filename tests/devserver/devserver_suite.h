#pragma once
// The dev server as the app meets it: a real process on loopback ports, spoken to over HTTP.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "tests/support/devserver_process.h"

namespace devserver_test {

using lumora::Json;
using lumora::OpCode;
using testsupport::BackendFormBody;
using testsupport::BackendGetUrl;
using testsupport::DataList;
using testsupport::DevServer;
using testsupport::HttpResult;
using testsupport::HttpSession;

// The demo accounts the server seeds, all with the default demo password.
inline constexpr const char* kDemoPhone = "+79990000001";       // complete profile
inline constexpr const char* kPremiumPhone = "+79990000002";    // premium, daily reward waiting
inline constexpr const char* kNoProfilePhone = "+79990000003";  // personal data not filled in
inline constexpr const char* kPendingPhone = "+79990000004";    // SMS code never entered
inline constexpr const char* kBlockedPhone = "+79990000005";
inline constexpr const char* kDemoPasswordMd5 = "e52d98c459819a11775936d8dfbb7929";  // MD5 of "secret1"
inline constexpr const char* kOtherPasswordMd5 = "25d55ad283aa400af464c76d713c07ad";

inline int Wire(OpCode op) { return std::stoi(lumora::OpCodeIndex(op)); }

inline Json Body(const HttpResult& r) {
  EXPECT_TRUE(r.error.empty()) << r.error;
  auto j = lumora::ParseJson(r.body);
  EXPECT_TRUE(j && j->is_object()) << "not a JSON object: " << r.body;
  return j && j->is_object() ? *j : Json::object();
}

// The error code of a failure envelope, 0 for a success, -1 for anything else.
inline int Code(const Json& envelope) {
  if (envelope.value("result", -1) == 1 && envelope.contains("response")) return 0;
  if (envelope.value("result", -1) == 0 && envelope.contains("error") && envelope["error"].is_object())
    return envelope["error"].value("code", -1);
  return -1;
}

// Who is signed in on the session a case runs with.
enum class Who {
  Nobody,
  Demo,
  Premium,
  NoProfile,
  Pending,
  Guest,   // a new guest
  Member,  // a new account, registered and confirmed, without personal data
};

inline const char* WhoName(Who who) {
  switch (who) {
    case Who::Nobody:
      return "Nobody";
    case Who::Demo:
      return "Demo";
    case Who::Premium:
      return "Premium";
    case Who::NoProfile:
      return "NoProfile";
    case Who::Pending:
      return "Pending";
    case Who::Guest:
      return "Guest";
    case Who::Member:
      return "Member";
  }
  return "?";
}

enum class Method { Get, Post };

// One server per test suite: starting a process per test would dominate the run time.
class DevServerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<DevServer>(); }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_FALSE(server_->MainUrl().empty());
    server_->ClearFaults();
  }
  void TearDown() override { server_->ClearFaults(); }

  static const std::string& Main() { return server_->MainUrl(); }
  static const std::string& Backup() { return server_->BackupUrl(); }

  static Json Get(HttpSession& s, OpCode op, const DataList& data = {}, const std::string& base = Main()) {
    return Body(s.Get(BackendGetUrl(base, Wire(op), data)));
  }
  static Json Post(HttpSession& s, OpCode op, const DataList& data, const std::string& base = Main()) {
    return Body(s.PostForm(BackendGetUrl(base, Wire(op)), BackendFormBody(data)));
  }
  static Json Send(HttpSession& s, Method method, OpCode op, const DataList& data) {
    return method == Method::Get ? Get(s, op, data) : Post(s, op, data);
  }
  static Json LoginPhone(HttpSession& s, const std::string& phone,
                         const std::string& digest = kDemoPasswordMd5) {
    return Post(s, OpCode::login, {{"phone", phone}, {"email", ""}, {"password", digest}, {"os", "1"}});
  }
  static Json LoginDemo(HttpSession& s) { return LoginPhone(s, kDemoPhone); }

  // A phone number no other test of the process uses.
  static std::string FreshPhone() {
    static int next = 0;
    return fmt::format("+7916{:07d}", ++next);
  }
  static std::string FreshGuestId() {
    static int next = 0;
    return fmt::format("{:032x}", 0xabc000 + ++next);
  }
  // The last code the simulated SMS gateway sent to phone, "" when none.
  static std::string SmsCode(const std::string& phone) {
    auto r = lumora::ParseJson(server_->Admin("sms?phone=" + testsupport::UriEscape(phone)));
    return r && r->is_object() ? r->value("code", std::string()) : std::string();
  }
  // Registers phone and enters its SMS code; the session is then signed in as the new account.
  static void RegisterMember(HttpSession& s, const std::string& phone,
                             const std::string& digest = kOtherPasswordMd5) {
    Json r = Post(s, OpCode::register_,
                  {{"phone", phone}, {"country_id", "1"}, {"password", digest}, {"os", "1"}});
    ASSERT_EQ(Code(r), 0) << r.dump();
    Json c = Post(s, OpCode::confirm_registration, {{"code", SmsCode(phone)}});
    ASSERT_EQ(Code(c), 0) << c.dump();
  }
  static void SignIn(HttpSession& s, Who who) {
    const char* phone = nullptr;
    switch (who) {
      case Who::Nobody:
        return;
      case Who::Demo:
        phone = kDemoPhone;
        break;
      case Who::Premium:
        phone = kPremiumPhone;
        break;
      case Who::NoProfile:
        phone = kNoProfilePhone;
        break;
      case Who::Pending:
        phone = kPendingPhone;
        break;
      case Who::Guest: {
        Json g = Post(s, OpCode::login, {{"guest_id", FreshGuestId()}, {"os", "2"}});
        ASSERT_EQ(Code(g), 0) << g.dump();
        return;
      }
      case Who::Member:
        RegisterMember(s, FreshPhone());
        return;
    }
    Json r = LoginPhone(s, phone);
    ASSERT_EQ(Code(r), 0) << WhoName(who) << ": " << r.dump();
  }

  // The last request the server recorded.
  static Json LastRequest() {
    auto list = lumora::ParseJson(server_->Admin("requests"));
    if (!list || !list->is_array() || list->empty()) {
      ADD_FAILURE() << "no request recorded";
      return Json::object();
    }
    return list->back();
  }

  static inline std::unique_ptr<DevServer> server_;
};

}  // namespace devserver_test
