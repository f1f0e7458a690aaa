// The user search and the photo wall's pages on the local back end.
#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;
using testsupport::FormPart;

class SearchUserOpsTest : public DevServerSuite {
 protected:
  // Gives the ids in the order of the reply, so callers compare order as well as content. A
  // non-zero code is only recorded as a failure, and the comparison in the caller still runs.
  static std::vector<std::string> Found(HttpSession& s, const std::string& text) {
    const Json r = Get(s, OpCode::search_user, {{"s", text}});
    EXPECT_EQ(Code(r), 0) << text << " " << r.dump();
    std::vector<std::string> ids;
    for (const auto& u : r["response"]["users"]) ids.push_back(u.value("id", ""));
    return ids;
  }
};

TEST_F(SearchUserOpsTest, FindsUsersByAnyPartOfTheNameInAnyCase) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  struct Case {
    const char* text;
    std::vector<std::string> ids;
  };
  // The vectors must match exactly, so one extra user fails a case. The percent sign and the
  // underscore are wildcards in an SQL LIKE pattern; the empty results show that they are taken as
  // plain characters. The padded text still finds user 1, so outer spaces do not count.
  for (const Case& c : {Case{"Анна", {"2"}}, Case{"анна смир", {"2"}}, Case{"СМИРНОВА", {"2"}},
                        Case{"  петров ", {"1"}}, Case{"Кузнецов", {}},  // blocked: not shown
                        Case{"%", {}}, Case{"_", {}}, Case{"' OR 1=1 --", {}}, Case{"zzz", {}}}) {
    EXPECT_EQ(Found(s, c.text), c.ids) << c.text;
  }
}

TEST_F(SearchUserOpsTest, ALineCarriesTheProfileKeysAndTheSubscription) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json r = Get(s, OpCode::search_user, {{"s", "Анна"}});
  ASSERT_EQ(r["response"]["users"].size(), 1u) << r.dump();
  Json line = r["response"]["users"][0];
  for (const char* key : {"id", "fio", "city", "photo", "is_subscribed"})
    EXPECT_TRUE(line.contains(key)) << key << " " << line.dump();
  // The name arrives percent-encoded as UTF-8: %D0%90 is the first letter and %20 the space
  // between the two names.
  EXPECT_EQ(line["fio"], "%D0%90%D0%BD%D0%BD%D0%B0%20%D0%A1%D0%BC%D0%B8%D1%80%D0%BD%D0%BE%D0%B2%D0%B0");
  EXPECT_EQ(line["is_subscribed"], "0");
  // The "0" above has to be read before this call, because the same search answers "1" afterwards.
  ASSERT_EQ(Code(Post(s, OpCode::subscribe_to_user, {{"user_id", "2"}})), 0);
  EXPECT_EQ(Get(s, OpCode::search_user, {{"s", "Анна"}})["response"]["users"][0]["is_subscribed"], "1");
  // The searcher's own line has no subscription to offer.
  Json own = Get(s, OpCode::search_user, {{"s", "Иван"}})["response"]["users"][0];
  EXPECT_FALSE(own.contains("is_subscribed")) << own.dump();
}

TEST_F(SearchUserOpsTest, ASearchWithoutTextIsRefused) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  EXPECT_EQ(Code(Get(s, OpCode::search_user)), 4);
  // The failure message prints the length (0, 3 or 200), since blank texts could not be told
  // apart.
  for (const std::string& text : {std::string(""), std::string("   "), std::string(200, 'a')})
    EXPECT_EQ(Code(Get(s, OpCode::search_user, {{"s", text}})), 4) << text.size();
  // The text is one that finds a user above, so the 7 comes from the session without a login.
  HttpSession guest;
  EXPECT_EQ(Code(Get(guest, OpCode::search_user, {{"s", "Анна"}})), 7);
}

TEST_F(SearchUserOpsTest, EachMorePageFollowsTheLastOneAndRandomZeroStartsOver) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // Only the opening markers of a JPEG followed by filler, 104 bytes in all; the upload has to be
  // accepted without a picture that can be decoded.
  const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(100, 'j');
  // The number matters: the three pages read below must add up to exactly 30.
  for (int n = 0; n < 30; ++n) {
    Json r = Body(s.PostMultipart(
        BackendGetUrl(Main(), Wire(OpCode::upload_photo)),
        {FormPart{"data[title]", "", "", ""}, FormPart{"photo", jpeg, "user_photo", "image/jpeg"}}));
    ASSERT_EQ(Code(r), 0) << r.dump();
  }
  // The server remembers how far this session's user has got, so each call moves the paging on and
  // the order of the calls below is part of the test.
  auto page = [&](const char* random) {
    std::vector<std::string> urls;
    const Json r = Get(s, OpCode::get_photo_wall, {{"random", random}});
    for (const auto& p : r["response"]["photos"]) urls.push_back(p.value("image_full", ""));
    return urls;
  };
  const auto first = page("0");
  const auto second = page("1");
  const auto third = page("1");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_FALSE(third.empty());
  EXPECT_NE(first, second);
  EXPECT_NE(second, third) << "the more button gets the same page again";
  EXPECT_EQ(first.size() + second.size() + third.size(), 30u);
  EXPECT_TRUE(page("1").empty()) << "the wall has been seen";
  // Starting over after the empty page must give the same photos in the same order as the first
  // time.
  EXPECT_EQ(page("0"), first);
  // Another viewer's paging is their own.
  HttpSession other;
  ASSERT_EQ(Code(LoginPhone(other, kPremiumPhone)), 0);
  // This viewer asks for more without having sent a "0" first, and still gets as many photos as a
  // first page holds.
  EXPECT_EQ(Get(other, OpCode::get_photo_wall, {{"random", "1"}})["response"]["photos"].size(), first.size());
}

}  // namespace
