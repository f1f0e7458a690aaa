// The sign-up, recovery and account paths as the client walks them, step after step.
#include <chrono>
#include <thread>

#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;

// Drives the sign-up, profile, recovery and deletion requests over HTTP and checks the reply
// codes, the stored profile and what the server lets show. Each HttpSession plays one client with
// its own cookies, so a case opens a second one to see an account from elsewhere. A step that
// sends a code comes first, then SmsCode reads that code, then another request spends it. Cases
// that create accounts take new phones or guest ids, which keeps them apart on the server they
// reach through server_.
class AccountFlowTest : public DevServerSuite {
 protected:
  // Appends extra after the fixed fields, so a key repeated there becomes a second pair and does
  // not replace the first. The reply comes back unchecked because some callers expect a refusal,
  // such as code 12 for a session already signed in.
  static Json Register(HttpSession& s, const std::string& phone, DataList extra = {}) {
    DataList data = {{"phone", phone}, {"country_id", "1"}, {"password", kOtherPasswordMd5}, {"os", "1"}};
    data.insert(data.end(), extra.begin(), extra.end());
    return Post(s, OpCode::register_, data);
  }
  // Neither the request list nor the console may show secret.
  static void ExpectNowhereInTheClear(const std::string& secret) {
    // An empty secret would be found at position 0 and fail here, so callers pass a value they
    // know is filled. The secret is printed on failure to show which one leaked.
    EXPECT_EQ(server_->Admin("requests").find(secret), std::string::npos) << secret;
    EXPECT_EQ(server_->Output().find(secret), std::string::npos) << secret;
  }
};

TEST_F(AccountFlowTest, RegistrationSmsAndPersonalData) {
  const std::string phone = FreshPhone();
  HttpSession s;
  Json reg = Register(s, phone);
  ASSERT_EQ(Code(reg), 0) << reg.dump();
  // The JSON type is part of the check: sms_required is the number 1 here, while userinfo_required
  // is the text "1", and a number never equals a text.
  EXPECT_EQ(reg["response"]["sms_required"], 1);
  EXPECT_EQ(reg["response"]["userinfo_required"], "1");
  const std::string code = SmsCode(phone);
  ASSERT_EQ(code.size(), 4u);
  // The console says where to read the code, never the code itself.
  EXPECT_NE(server_->Output().find("[SMS] a code went to " + phone.substr(1)), std::string::npos);

  // Signed in already, but the profile waits for the code.
  EXPECT_EQ(Code(Get(s, OpCode::get_my_info)), 0);
  // Code 9 refuses the profile while the phone is unconfirmed. The same fields are posted again
  // after the confirmation and pass, so the confirmation is the only difference between the two
  // calls.
  EXPECT_EQ(
      Code(Post(s, OpCode::set_user_data,
                {{"first_name", "Пётр"}, {"surname", "Орлов"}, {"birthday", "631152000"}, {"city_id", "2"}})),
      9);

  Json confirmed = Post(s, OpCode::confirm_registration, {{"code", code}});
  ASSERT_EQ(Code(confirmed), 0) << confirmed.dump();
  // The confirmation reply carries sms_required as the text "0", unlike the number 1 in the
  // registration reply.
  EXPECT_EQ(confirmed["response"]["sms_required"], "0");
  EXPECT_EQ(confirmed["response"]["userinfo_required"], "1");
  EXPECT_EQ(Code(Post(s, OpCode::confirm_registration, {{"code", code}})), 8);  // used up

  Json data =
      Post(s, OpCode::set_user_data,
           {{"first_name", "Пётр"}, {"surname", "Орлов"}, {"birthday", "631152000"}, {"city_id", "2"}});
  ASSERT_EQ(Code(data), 0) << data.dump();
  EXPECT_EQ(data["response"]["userinfo_required"], "0");
  // Escaped names around a plain space, as the client's guest check " ." expects.
  EXPECT_EQ(data["response"]["my_fio"],
            testsupport::UriEscape("Пётр") + " " + testsupport::UriEscape("О") + ".");

  // A second client signs in, so the values read below come from the stored account and not from
  // anything tied to the first session.
  HttpSession later;
  Json login = LoginPhone(later, phone, kOtherPasswordMd5);
  ASSERT_EQ(Code(login), 0);
  EXPECT_EQ(login["response"]["userinfo_required"], "0");
  // For a confirmed account the key is left out of the sign-in reply altogether; it is not sent as
  // "0".
  EXPECT_FALSE(login["response"].contains("sms_required"));
  Json me = Get(later, OpCode::get_my_info)["response"];
  EXPECT_EQ(me["surname"], testsupport::UriEscape("Орлов"));
  EXPECT_EQ(me["city_id"], "2");
  EXPECT_EQ(me["birthday"], "631152000");
  // Runs last, when the requests that carried the code are already in the list and on the console.
  // Earlier it would miss them.
  ExpectNowhereInTheClear(code);
}

TEST_F(AccountFlowTest, UnconfirmedAccountGetsANewCodeAtSignIn) {
  const std::string phone = FreshPhone();
  HttpSession first;
  ASSERT_EQ(Code(Register(first, phone)), 0);
  // The app was closed before the SMS step; the stored sign-in gets only sms_required.
  HttpSession again;
  Json login = LoginPhone(again, phone, kOtherPasswordMd5);
  ASSERT_EQ(Code(login), 0);
  EXPECT_EQ(login["response"]["sms_required"], 1);
  EXPECT_FALSE(login["response"].contains("userinfo_required"));
  // SmsCode is read only after the second sign-in, so it returns the code sent then and not the
  // one from the registration.
  Json confirmed = Post(again, OpCode::confirm_registration, {{"code", SmsCode(phone)}});
  EXPECT_EQ(Code(confirmed), 0) << confirmed.dump();
  // Signing in again over a live session is accepted, while registering over one is refused with
  // 12. The requirement now moves from the SMS step to the profile step.
  Json after = LoginPhone(again, phone, kOtherPasswordMd5)["response"];
  EXPECT_FALSE(after.contains("sms_required"));
  EXPECT_EQ(after["userinfo_required"], "1");
}

TEST_F(AccountFlowTest, WrongGuessesUseUpTheCode) {
  const std::string phone = FreshPhone();
  HttpSession s;
  ASSERT_EQ(Code(Register(s, phone)), 0);
  const std::string code = SmsCode(phone);
  // Two-character guesses cannot equal a four-character code. Each gets 8, the same answer as a
  // spent code, so the reply does not tell the two apart.
  for (const char* guess : {"x1", "x2", "x3", "x4", "x5"})
    EXPECT_EQ(Code(Post(s, OpCode::confirm_registration, {{"code", guess}})), 8) << guess;
  // After five wrong guesses even the right code is refused; signing in sends a new one.
  EXPECT_EQ(Code(Post(s, OpCode::confirm_registration, {{"code", code}})), 8);
  // This sign-in replaces the dead code. The local code still holds the old one, so the next line
  // has to call SmsCode again; its success shows that the five wrong guesses do not count against
  // the new code.
  ASSERT_EQ(Code(LoginPhone(s, phone, kOtherPasswordMd5)), 0);
  EXPECT_EQ(Code(Post(s, OpCode::confirm_registration, {{"code", SmsCode(phone)}})), 0);
}

TEST_F(AccountFlowTest, RegisterWhileSignedInNeedsALogoutFirst) {
  const std::string phone = FreshPhone();
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // The refusal must leave nothing behind: the same phone registers with code 0 after the logout,
  // which would fail if this call had already created the account.
  EXPECT_EQ(Code(Register(s, phone)), 12);
  ASSERT_EQ(Code(Get(s, OpCode::logout)), 0);
  EXPECT_EQ(Code(Register(s, phone)), 0);
}

TEST_F(AccountFlowTest, GuestKeepsItsAccountWhenItRegisters) {
  HttpSession s;
  const std::string guestId = FreshGuestId();
  Json guest = Post(s, OpCode::login, {{"guest_id", guestId}, {"os", "2"}});
  ASSERT_EQ(Code(guest), 0);
  EXPECT_EQ(guest["response"]["my_fio"], " .");  // the client shows "Гость_<id>" for it
  // Repeating the guest id must find the account made a moment ago instead of creating another
  // one.
  Json again = Post(s, OpCode::login, {{"guest_id", guestId}, {"os", "2"}});
  EXPECT_EQ(again["response"]["user_id"], guest["response"]["user_id"]);

  // The session is still signed in as the guest, yet no logout is needed, unlike for the demo
  // account. Passing the guest id turns that guest into the registered account, so user_id stays
  // the same.
  Json r = Register(s, FreshPhone(), {{"guest_id", guestId}});
  ASSERT_EQ(Code(r), 0);
  EXPECT_EQ(r["response"]["user_id"], guest["response"]["user_id"]);
  EXPECT_EQ(r["response"]["new_coins_value"], guest["response"]["new_coins_value"]);
  // The guest id no longer opens the registered account.
  HttpSession other;
  // The sign-in still succeeds because a guest id without an account gets a new one; only the
  // different user_id shows that the old link is gone.
  Json later = Post(other, OpCode::login, {{"guest_id", guestId}, {"os", "2"}});
  ASSERT_EQ(Code(later), 0);
  EXPECT_NE(later["response"]["user_id"], guest["response"]["user_id"]);
}

TEST_F(AccountFlowTest, PasswordRecovery) {
  const std::string phone = FreshPhone();
  HttpSession owner;
  // A fatal failure inside a helper only returns from the helper. The macro stops the case here as
  // well, so it does not go on without a member.
  ASSERT_NO_FATAL_FAILURE(RegisterMember(owner, phone, kOtherPasswordMd5));
  const std::string newDigest = "0f5d6b2a3c4e5f60718293a4b5c6d7e8";

  HttpSession s;
  ASSERT_EQ(Code(Post(s, OpCode::get_password_recovery_code, {{"phone", phone}})), 0);
  const std::string code = SmsCode(phone);
  ASSERT_EQ(code.size(), 4u);
  // A registration code is not a recovery code, and the other way round.
  EXPECT_EQ(Code(Post(owner, OpCode::confirm_registration, {{"code", code}})), 8);

  // Signing in by code does not spend it: the same code is accepted by set_new_password next, and
  // only after that does it answer 8.
  Json byCode = Get(s, OpCode::login_by_code, {{"phone", phone}, {"code", code}});
  ASSERT_EQ(Code(byCode), 0) << byCode.dump();
  EXPECT_EQ(byCode["response"]["sms_required"], "0");
  Json set = Post(s, OpCode::set_new_password, {{"new_password", newDigest}, {"code", code}});
  ASSERT_EQ(Code(set), 0) << set.dump();
  EXPECT_EQ(set["response"]["user_id"], byCode["response"]["user_id"]);

  EXPECT_EQ(Code(Get(s, OpCode::get_my_info)), 0);      // this client holds a fresh session
  EXPECT_EQ(Code(Get(owner, OpCode::get_my_info)), 7);  // the old password's session ended
  HttpSession later;
  // Code 3 means the phone and password do not match, so the old digest is dead, while the next
  // line shows that the new one works.
  EXPECT_EQ(Code(LoginPhone(later, phone, kOtherPasswordMd5)), 3);
  EXPECT_EQ(Code(LoginPhone(later, phone, newDigest)), 0);
  // This client is signed in, so the refusal is about the spent code and not about a missing
  // session, which would be 7.
  EXPECT_EQ(Code(Post(s, OpCode::set_new_password, {{"new_password", kOtherPasswordMd5}, {"code", code}})),
            8);
  ExpectNowhereInTheClear(code);
  ExpectNowhereInTheClear(newDigest);
}

TEST_F(AccountFlowTest, RecoveryCodeExpectsItsOwnPhone) {
  const std::string phone = FreshPhone(), other = FreshPhone();
  HttpSession a, b;
  ASSERT_NO_FATAL_FAILURE(RegisterMember(a, phone));
  ASSERT_NO_FATAL_FAILURE(RegisterMember(b, other));
  HttpSession s;
  ASSERT_EQ(Code(Post(s, OpCode::get_password_recovery_code, {{"phone", phone}})), 0);
  // Both phones belong to confirmed members, so the refusal comes from pairing one member's code
  // with the other's phone, not from an unknown account.
  EXPECT_EQ(Code(Get(s, OpCode::login_by_code, {{"phone", other}, {"code", SmsCode(phone)}})), 8);
}

TEST_F(AccountFlowTest, ProfileEditsApply) {
  // The profile once `key` shows `value`, polled for up to 10 seconds.
  auto AfterModeration = [this](HttpSession& s, const char* key, const std::string& value) {
    // Declared outside the loop so that the last reply is returned even when the wait runs out.
    // The caller's own checks then fail and show the value really stored.
    Json me;
    for (int i = 0; i < 100; ++i) {
      me = Get(s, OpCode::get_my_info)["response"];
      // The default "?" stands in for a missing key. With an empty default, waiting for "" would
      // end at once on a reply that lacks the field.
      if (me.value(key, std::string("?")) == value) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return me;
  };
  HttpSession s;
  ASSERT_NO_FATAL_FAILURE(RegisterMember(s, FreshPhone()));
  DataList edit = {{"first_name", "Елена"},
                   {"surname", "Соколова"},
                   {"middle_name", "Андреевна"},
                   {"sex", "0"},
                   {"birthday", "788918400"},
                   {"instagram", "lena.s"},
                   {"city_id", "5"},
                   {"job_id", "3"},
                   {"hobby_id", "7,1,4"}};
  Json r = Post(s, OpCode::update_user_data, edit);
  ASSERT_EQ(Code(r), 0) << r.dump();
  // A moderator accepts the edit a little later; until then the old record is shown.
  Json me = Get(s, OpCode::get_my_info)["response"];
  EXPECT_NE(me["first_name"], testsupport::UriEscape("Елена"));
  // Waiting on one field is enough because the edit is taken over as a whole; the other fields are
  // then read from the same reply.
  me = AfterModeration(s, "first_name", testsupport::UriEscape("Елена"));
  EXPECT_EQ(me["first_name"], testsupport::UriEscape("Елена"));
  EXPECT_EQ(me["middle_name"], testsupport::UriEscape("Андреевна"));
  EXPECT_EQ(me["sex"], "0");
  EXPECT_EQ(me["job_id"], "3");
  EXPECT_EQ(me["hobby_id"], "7,1,4");  // in the order chosen

  // Untouched pickers keep what is stored; the hobby list may be emptied.
  edit = {{"first_name", "Елена"}, {"surname", "Соколова"}, {"middle_name", ""}, {"sex", "0"},
          {"birthday", ""},        {"instagram", ""},       {"city_id", ""},     {"job_id", ""},
          {"hobby_id", ""}};
  ASSERT_EQ(Code(Post(s, OpCode::update_user_data, edit)), 0);
  // hobby_id goes from "7,1,4" to "", so it marks the moment the second edit applies. city_id
  // could not, since it stays "5" before and after.
  me = AfterModeration(s, "hobby_id", "");
  EXPECT_EQ(me["city_id"], "5");
  EXPECT_EQ(me["job_id"], "3");
  // An empty value means two things in one request: birthday, city_id and job_id keep what is
  // stored, while hobby_id and middle_name are cleared.
  EXPECT_EQ(me["birthday"], "788918400");
  EXPECT_EQ(me["hobby_id"], "");
  EXPECT_EQ(me["middle_name"], "");
}

TEST_F(AccountFlowTest, DeleteAccountEndsEverySession) {
  const std::string phone = FreshPhone();
  HttpSession s, elsewhere;
  ASSERT_NO_FATAL_FAILURE(RegisterMember(s, phone));
  // A second live session on the same account, needed to see that the deletion reaches further
  // than the client that asked for it.
  ASSERT_EQ(Code(LoginPhone(elsewhere, phone, kOtherPasswordMd5)), 0);
  // The profile sends these four without waiting; logout may even come last.
  for (OpCode op : {OpCode::migration, OpCode::migration2, OpCode::delete_account})
    EXPECT_EQ(Code(Post(s, op, {})), 0) << lumora::OpCodeName(op);
  // Logging out still answers 0 although the account behind the session has just been deleted.
  EXPECT_EQ(Code(Get(s, OpCode::logout)), 0);

  // Code 7 says that the other session is over, and 3 on the next line that the account can no
  // longer be signed in to.
  EXPECT_EQ(Code(Get(elsewhere, OpCode::get_my_info)), 7);
  EXPECT_EQ(Code(LoginPhone(elsewhere, phone, kOtherPasswordMd5)), 3);
  EXPECT_EQ(Get(s, OpCode::check_phone, {{"phone", phone}})["response"]["is_used"], 0);
  // The phone is free for a new account.
  EXPECT_EQ(Code(Register(s, phone)), 0);
}

TEST_F(AccountFlowTest, DailyRewardIsTakenOnce) {
  HttpSession s;
  ASSERT_EQ(Code(LoginPhone(s, kPremiumPhone)), 0);
  Json n = Get(s, OpCode::get_notifications)["response"];
  EXPECT_EQ(n["premium"], "1");
  EXPECT_EQ(n["free_regs"], "3");
  EXPECT_GT(std::stoll(n["premium_until"].get<std::string>()), 0);
  // The amount is taken from the server's answer, so the case holds when the reward changes. For a
  // premium account it must equal the premium rate.
  const int64_t reward = n["available_reward"].get<int64_t>();
  EXPECT_EQ(reward, n["daily_reward_premium"].get<int64_t>());
  // get_my_info gives coins as text, while new_coins_value is a number, hence the conversions in
  // both directions.
  const int64_t before = std::stoll(Get(s, OpCode::get_my_info)["response"]["coins"].get<std::string>());

  Json taken = Get(s, OpCode::take_reward);
  ASSERT_EQ(Code(taken), 0) << taken.dump();
  EXPECT_EQ(taken["response"]["new_coins_value"], before + reward);
  EXPECT_EQ(Get(s, OpCode::get_notifications)["response"]["available_reward"], 0);
  EXPECT_EQ(Code(Get(s, OpCode::take_reward)), 11);
  // Checked after the refused second claim, so it also shows that code 11 credits nothing.
  EXPECT_EQ(Get(s, OpCode::get_my_info)["response"]["coins"], std::to_string(before + reward));

  // Not premium: no end date.
  HttpSession demo;
  ASSERT_EQ(Code(LoginDemo(demo)), 0);
  Json plain = Get(demo, OpCode::get_notifications)["response"];
  EXPECT_EQ(plain["premium"], "0");
  EXPECT_EQ(plain["premium_until"], "0");
  EXPECT_EQ(plain["free_regs"], "0");
}

// --- Outside input stays data ---

TEST_F(AccountFlowTest, SqlLookingInputIsJustText) {
  HttpSession s;
  const DataList logins[] = {
      {{"phone", ""}, {"email", "' OR '1'='1"}, {"password", "' OR '1'='1"}},
      {{"phone", "1' OR 1=1; DROP TABLE users; --"}, {"password", kDemoPasswordMd5}},
      {{"phone", ""}, {"email", "demo@lumora.test' --"}, {"password", kDemoPasswordMd5}},
  };
  // The last two entries carry the right demo password, so a quote that ended the SQL text early
  // could let them in. Code 3 shows the whole string was compared as a value.
  for (const auto& data : logins) EXPECT_EQ(Code(Post(s, OpCode::login, data)), 3);
  // Here and for the phone below the answer is 4, for a value of the wrong form, instead of 3 for
  // a failed match.
  EXPECT_EQ(Code(Post(s, OpCode::login, {{"guest_id", "x'); DELETE FROM users; --"}})), 4);
  EXPECT_EQ(Code(Get(s, OpCode::check_phone, {{"phone", "79990000001' OR '1'='1"}})), 4);
  // Text fields keep such input verbatim.
  ASSERT_NO_FATAL_FAILURE(RegisterMember(s, FreshPhone()));
  const std::string name = "Robert'); DROP TABLE users;--";
  ASSERT_EQ(Code(Post(s, OpCode::set_user_data,
                      {{"first_name", name}, {"surname", "Tables"}, {"birthday", "0"}, {"city_id", "1"}})),
            0);
  EXPECT_EQ(Get(s, OpCode::get_my_info)["response"]["first_name"], testsupport::UriEscape(name));
  // Everything is still there.
  HttpSession demo;
  EXPECT_EQ(Code(LoginDemo(demo)), 0);
  // Six countries is the full seeded list, so the inputs above removed no rows, and the demo
  // sign-in shows that the users table still works.
  EXPECT_EQ(Get(demo, OpCode::get_countries)["response"]["countries"].size(), 6u);
}

}  // namespace
