// The dev server's app-services operations, spoken to over HTTP as the app does.
#include "tests/devserver/devserver_suite.h"

namespace devserver_test {
namespace {

// Drives the dev server through real sessions and checks the result code and reply of the
// invitation, rating, push, partners and about operations. A test signs its HttpSession objects in
// as different users, posts an operation and compares the code, with 0 meaning accepted. Sessions
// in a test share the server's state, so the order of the posts matters: a code must be set before
// it can be claimed. CoinsOf reads a balance through a fresh login, leaving the sessions under
// test alone.
class EngagementOpsTest : public DevServerSuite {
 protected:
  static int64_t CoinsOf(const std::string& phone) {
    HttpSession s;
    Json r = LoginPhone(s, phone);
    // A reply without the key gives -1, which cannot pass for an empty balance of 0.
    return r["response"].value("new_coins_value", int64_t{-1});
  }
};

TEST_F(EngagementOpsTest, AnInvitationCreditsTheInviterOnce) {
  HttpSession inviter, invitee, third;
  SignIn(inviter, Who::Demo);
  // Read before the claim, so the checks below measure the gain and don't depend on the starting
  // balance.
  const int64_t before = CoinsOf(kDemoPhone);
  ASSERT_EQ(Code(Post(inviter, OpCode::set_invite_code, {{"code", "Inv1te_A"}})), 0);
  // Setting it again is harmless; another user cannot take it.
  EXPECT_EQ(Code(Post(inviter, OpCode::set_invite_code, {{"code", "Inv1te_A"}})), 0);
  SignIn(third, Who::Premium);
  EXPECT_EQ(Code(Post(third, OpCode::set_invite_code, {{"code", "Inv1te_A"}})), 19);

  EXPECT_EQ(Code(Post(inviter, OpCode::invited_by_code, {{"code", "Inv1te_A"}})), 19) << "own code";
  SignIn(invitee, Who::Member);
  EXPECT_EQ(Code(Post(invitee, OpCode::invited_by_code, {{"code", "nobody"}})), 20);
  EXPECT_EQ(Code(Post(invitee, OpCode::invited_by_code, {{"code", "Inv1te_A"}})), 0);
  EXPECT_EQ(CoinsOf(kDemoPhone), before + 50);
  EXPECT_EQ(Code(Post(invitee, OpCode::invited_by_code, {{"code", "Inv1te_A"}})), 19) << "invited once";
  // The refused repeat must leave the balance at before + 50, not before + 100.
  EXPECT_EQ(CoinsOf(kDemoPhone), before + 50);
}

TEST_F(EngagementOpsTest, RefusesBadValues) {
  HttpSession s;
  EXPECT_EQ(Code(Post(s, OpCode::set_invite_code, {{"code", "abc"}})), 7) << "not signed in";
  SignIn(s, Who::Demo);
  struct Case {
    OpCode op;
    DataList data;
  };
  // All rows are posted signed in, so 4 speaks of the value and not of the session, which gave 7
  // above. The text rows carry the rate 3 to leave the text as the only fault.
  for (const Case& c :
       {Case{OpCode::set_invite_code, {{"code", ""}}}, Case{OpCode::set_invite_code, {{"code", "a b"}}},
        Case{OpCode::set_invite_code, {{"code", "x'; DROP TABLE users;--"}}},
        Case{OpCode::set_invite_code, {{"code", std::string(65, 'a')}}}, Case{OpCode::invited_by_code, {}},
        Case{OpCode::rate_us, {{"rate", "0"}, {"text", ""}}},
        Case{OpCode::rate_us, {{"rate", "6"}, {"text", ""}}},
        Case{OpCode::rate_us, {{"rate", "five"}, {"text", ""}}},
        Case{OpCode::rate_us, {{"rate", "3"}, {"text", "a\x01"}}},
        Case{OpCode::rate_us, {{"rate", "3"}, {"text", std::string(2001, 'a')}}},
        Case{OpCode::subscribe_to_push, {{"app_id", "a"}}},
        Case{OpCode::subscribe_to_push, {{"subscriber_id", "s"}}}}) {
    SCOPED_TRACE(lumora::OpCodeName(c.op));
    EXPECT_EQ(Code(Post(s, c.op, c.data)), 4);
  }
  // A line break is accepted in the text, although the control byte \x01 was refused above.
  EXPECT_EQ(Code(Post(s, OpCode::rate_us, {{"rate", "2"}, {"text", "Строка 1\nСтрока 2"}})), 0);
  EXPECT_EQ(Code(Post(s, OpCode::subscribe_to_push, {{"app_id", "a"}, {"subscriber_id", "s"}})), 0);
}

TEST_F(EngagementOpsTest, PartnersAndAboutAreServedToAnyone) {
  HttpSession s;
  Json p = Post(s, OpCode::get_partners, {});
  ASSERT_EQ(Code(p), 0);
  const Json& r = p["response"];
  ASSERT_TRUE(r["partners"].is_array());
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(r["partners"].empty());
  for (const auto& partner : r["partners"])
    for (const char* key : {"id", "title", "description", "image", "url", "discount", "category_id",
                            "start_date", "end_date", "phone", "address"})
      EXPECT_TRUE(partner[key].is_string()) << key;
  EXPECT_TRUE(r["categories"].is_array());
  Json a = Post(s, OpCode::get_aboout, {});
  ASSERT_EQ(Code(a), 0);
  EXPECT_EQ(a["response"].value("user_agreement_url", ""), "https://lumora.example/agreement");
  EXPECT_FALSE(a["response"].value("privacy_url", "").empty());
}

}  // namespace
}  // namespace devserver_test
