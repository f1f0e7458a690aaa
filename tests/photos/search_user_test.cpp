// The user search of the photo wall: what goes out as search_user, and what each kind of reply
// leaves on the page (lines, the nobody-found text, the failure text, the wall again).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "photos/photo_wall.h"
#include "photos/user_search.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

using engine::Node;

// Builds a wall by hand, with a separate node for each state the page can show, so a test can tell
// from the active flags alone which of them the search left visible.
class SearchUserTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    Node& page = scene->Root().CreateChild("Wall");
    wall = &page.AddComponent<PhotoWallRequest>();
    wall->searchField = &page.CreateChild("Field").AddComponent<engine::InputField>();
    wall->loading = &page.CreateChild("Loading");
    wall->noUsers = &page.CreateChild("NoUsers");
    wall->searchFailed = &page.CreateChild("SearchFailed");
    wall->usersContainer = &page.CreateChild("Users");
    wall->container = &page.CreateChild("Photos");
    wall->emptyText = &page.CreateChild("Empty");
    wall->moreButton = &page.CreateChild("More");
    // Stands in for the designed line: the search fills whatever UserSearchLine this returns, so
    // each part the tests read needs its node here. The distance label sits on the distance node
    // itself and therefore hides together with it.
    wall->lineTemplate = [](Node& container) -> UserSearchLine& {
      Node& n = container.CreateChild("Line");
      auto& line = n.AddComponent<UserSearchLine>();
      line.Name = &n.CreateChild("Name").AddComponent<engine::Label>();
      line.City = &n.CreateChild("City").AddComponent<engine::Label>();
      line.distance = &n.CreateChild("Distance");
      line.distanceText = &line.distance->AddComponent<engine::Label>();
      line.SendMessageBtn = &n.CreateChild("SendMessageBtn");
      line.SubscribeBtn = &n.CreateChild("SubscribeBtn");
      return line;
    };
    wall->OnOpenProfileEvent.Listen([this](const std::string& id) { opened.push_back(id); });
  }

  // Types the text, searches and runs one frame before looking up the request. The returned index
  // is what Wire, DataOf, Ok and Error take, so a test can answer this very search later.
  size_t SearchFor(const std::string& text) {
    wall->searchField->SetText(text);
    wall->Search();
    Frame();
    return Only();
  }
  bool Active(Node* n) const { return n && n->ActiveSelf(); }
  // Reads the labels as displayed, so the expected strings include the grey ID suffix that the
  // line adds after the decoded name.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto* line : wall->Lines()) out.push_back(line->Name->GetText());
    return out;
  }

  PhotoWallRequest* wall = nullptr;
  std::vector<std::string> opened;
};

TEST_F(SearchUserTest, TheFieldTextGoesOutAsSByGet) {
  const size_t i = SearchFor("Анна С&=");
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::search_user));
  EXPECT_TRUE(IsGet(i));
  // The value must be percent-encoded as UTF-8: a bare & or = would split the query, so "С&=" has
  // to end in %26%3D, and the space becomes %20.
  EXPECT_EQ(
      DataOf(i),
      (std::vector<std::pair<std::string, std::string>>{{"s", "%D0%90%D0%BD%D0%BD%D0%B0%20%D0%A1%26%3D"}}));
  EXPECT_TRUE(Active(wall->loading)) << "no loading indicator while the search is out";
  EXPECT_EQ(shell.indicatorsCreated, 0) << "the wall waits with its own indicator, not the global one";
  Ok(i, R"({"users":[]})");
  EXPECT_FALSE(Active(wall->loading));
}

TEST_F(SearchUserTest, AnEmptyFieldGoesBackToTheWallWithoutARequest) {
  // One found user first, so that there is a line to clear and a hidden wall to bring back;
  // without it the checks below would hold on an untouched page.
  Ok(SearchFor("Анна"), R"({"users":[{"id":"2","fio":"%D0%90%D0%BD%D0%BD%D0%B0","city":"","photo":""}]})");
  ASSERT_EQ(wall->Lines().size(), 1u);
  ASSERT_FALSE(Active(wall->container));
  const size_t before = http.sent.size();
  // Spaces alone count as empty. The second round also shows that clearing a page already cleared
  // changes nothing.
  for (const char* text : {"", "   "}) {
    wall->searchField->SetText(text);
    wall->Search();
    Frame();
    EXPECT_EQ(http.sent.size(), before) << "'" << text << "' was sent";
    EXPECT_TRUE(wall->Lines().empty());
    EXPECT_TRUE(Active(wall->container));
    EXPECT_FALSE(Active(wall->noUsers));
  }
}

TEST_F(SearchUserTest, EachReplyLeavesItsOwnPage) {
  struct Case {
    const char* what;
    const char* response;
    std::vector<std::string> names;
    bool noUsers, failed;
  };
  // The cases run in turn on one wall, so each also checks that the page before it was cleared:
  // the two users must hide the nobody-found text, and the first unreadable reply must hide it
  // again. An empty list and a list with only unusable entries both mean nobody found; a missing
  // or mistyped list means failure.
  const Case cases[] = {
      {"nobody found", R"({"users":[]})", {}, true, false},
      {"two users, escaped names",
       R"({"users":[{"id":"2","fio":"%D0%90%D0%BD%D0%BD%D0%B0","city":"%D0%9C%D0%BE%D1%81%D0%BA%D0%B2%D0%B0","photo":""},
                    {"id":7,"fio":"Bob","city":"","photo":""}]})",
       {"Анна <color=\"grey\">(ID: 2)</color>", "Bob <color=\"grey\">(ID: 7)</color>"},
       false,
       false},
      {"no id, no profile to open: dropped; a missing name is empty",
       R"({"users":[{"fio":"Ghost"},{"id":"3"},5,"x",null]})",
       {" <color=\"grey\">(ID: 3)</color>"},
       false,
       false},
      {"only entries that are no users", R"({"users":[1,[],"x"]})", {}, true, false},
      {"no user list", R"({"people":[]})", {}, false, true},
      {"a list that is no list", R"({"users":"Анна"})", {}, false, true},
      {"a reply that is no object", R"([1,2])", {}, false, true},
  };
  for (const Case& c : cases) {
    Ok(SearchFor("a"), c.response);
    EXPECT_EQ(Names(), c.names) << c.what;
    EXPECT_EQ(Active(wall->noUsers), c.noUsers) << c.what;
    EXPECT_EQ(Active(wall->searchFailed), c.failed) << c.what;
    EXPECT_FALSE(Active(wall->container)) << c.what << ": the wall shows over the results";
    EXPECT_FALSE(Active(wall->loading)) << c.what;
  }
}

TEST_F(SearchUserTest, TheSubscriptionFlagPicksDistanceOrTheButton) {
  // The signed-in user is also the last one in the reply, which gives the line that is neither
  // subscribable nor open to messages.
  Server::SetUserId("5");
  Ok(SearchFor("a"),
     R"({"users":[{"id":"1","fio":"a","is_subscribed":"1"},{"id":"2","fio":"a","is_subscribed":"0"},
                                   {"id":"3","fio":"a"},{"id":"4","fio":"a","is_subscribed":1},{"id":"5","fio":"me"}]})");
  struct Want {
    bool distance, button, message;
    const char* says;
  };
  // One row per user, in reply order. The flag counts as set both as the text "1" and as the
  // number 1. Only an explicit "0" offers the button; without a flag the distance part shows with
  // no text, since nothing is known about the subscription.
  const std::vector<Want> want = {{true, false, true, "Вы подписаны"},
                                  {false, true, true, ""},
                                  {true, false, true, ""},
                                  {true, false, true, "Вы подписаны"},
                                  {true, false, false, "Это вы"}};
  // Must stop the test on a mismatch, because the loop indexes the lines by the rows of the table.
  ASSERT_EQ(wall->Lines().size(), want.size());
  for (size_t n = 0; n < want.size(); ++n) {
    const UserSearchLine& line = *wall->Lines()[n];
    EXPECT_EQ(Active(line.distance), want[n].distance) << "line " << n;
    EXPECT_EQ(Active(line.SubscribeBtn), want[n].button) << "line " << n;
    EXPECT_EQ(Active(line.SendMessageBtn), want[n].message) << "line " << n;
    EXPECT_EQ(line.distanceText->GetText(), want[n].says) << "line " << n;
  }
  // Subscribing from a line tells the back end and turns the button into `distance`.
  wall->Lines()[1]->OnSubscribe();
  Frame();
  const size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::subscribe_to_user));
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"user_id", "2"}}));
  Ok(i, R"({"is_subscribed":"1"})");
  EXPECT_TRUE(Active(wall->Lines()[1]->distance));
  EXPECT_FALSE(Active(wall->Lines()[1]->SubscribeBtn));
}

TEST_F(SearchUserTest, ALineOpensItsUsersProfile) {
  Ok(SearchFor("a"), R"({"users":[{"id":"5","fio":"a"},{"id":"9","fio":"b"}]})");
  // Opens the second line, not the first, so a handler bound to the wrong line would report "5".
  wall->Lines()[1]->OnOpenProfile();
  EXPECT_EQ(opened, (std::vector<std::string>{"9"}));
}

TEST_F(SearchUserTest, AnAnswerToAQuestionNoLongerAskedIsDropped) {
  const size_t first = SearchFor("Анна");
  // The field is emptied while the search is out: the wall is back and stays.
  wall->searchField->SetText("");
  // Sends nothing, yet it must still make the search under way outdated; otherwise its late reply
  // would cover the wall.
  wall->Search();
  Ok(first, R"({"users":[{"id":"2","fio":"a"}]})");
  EXPECT_TRUE(wall->Lines().empty());
  EXPECT_TRUE(Active(wall->container));
  // Two searches in a row: only the second one's answer shows, whatever order they come in.
  const size_t a = SearchFor("a");
  wall->searchField->SetText("b");
  wall->Search();
  Frame();
  // Two requests are open now, and the newer one is the last sent.
  const size_t b = http.sent.size() - 1;
  // Answered in reverse order: the newer reply comes first and the older, with two users, arrives
  // late. If the last arrival won, two lines named "a" would replace the single "b".
  Ok(b, R"({"users":[{"id":"2","fio":"b"}]})");
  Ok(a, R"({"users":[{"id":"1","fio":"a"},{"id":"3","fio":"a"}]})");
  EXPECT_EQ(Names(), (std::vector<std::string>{"b <color=\"grey\">(ID: 2)</color>"}));
}

TEST_F(SearchUserTest, ARefusedSearchEndsTheWaitAndKeepsThePage) {
  Ok(SearchFor("a"), R"({"users":[{"id":"1","fio":"a"}]})");
  // A refusal differs from an unreadable reply: the latter clears the lines and shows the failure
  // text, while here the earlier result stays and a popup tells the user.
  Error(SearchFor("b"), 4);
  EXPECT_FALSE(Active(wall->loading));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a <color=\"grey\">(ID: 1)</color>"}));
  EXPECT_FALSE(shell.popups.empty()) << "the refusal was not told";
}

}  // namespace
}  // namespace lumora::test
