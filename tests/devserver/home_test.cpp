// The home page catalogue as the dev server serves it.
#include <set>

#include "devserver_suite.h"

namespace devserver_test {
namespace {

class HomeCatalogueTest : public DevServerSuite {};

TEST_F(HomeCatalogueTest, DemoCatalogueHasEveryKeyTheClientReads) {
  HttpSession s;
  Json r = Get(s, OpCode::home_page);
  ASSERT_EQ(Code(r), 0);
  const Json& home = r["response"];
  // Only lower bounds are checked here and for the plays, so the demo catalogue can grow without
  // touching the test.
  ASSERT_GE(home["play_categories"].size(), 5u);
  std::set<std::string> categories;
  for (const auto& c : home["play_categories"]) {
    // Ids and flags are strings as well. A JSON number or boolean in their place would fail, even
    // with the right value.
    for (const char* key : {"id", "title", "highlight"}) EXPECT_TRUE(c[key].is_string()) << key;
    categories.insert(c["id"].get<std::string>());
  }
  ASSERT_GE(home["plays"].size(), 25u);
  int running = 0, finished = 0, ahead = 0, begun = 0, videos = 0;
  const int64_t now = std::time(nullptr);
  for (const auto& p : home["plays"]) {
    for (const char* key : {"id", "title", "description", "rules", "category_id", "finished", "winner",
                            "partner_id", "finish_time", "command_title", "start_time", "allow_register"})
      EXPECT_TRUE(p[key].is_string()) << key << " of play " << p.dump();
    ASSERT_TRUE(p["images"].is_array());
    // Checked before the first image is read, since indexing an empty array would be invalid.
    ASSERT_FALSE(p["images"].empty());
    const std::string first = p["images"][0];
    EXPECT_NE(first.find("/media/"), std::string::npos) << first;
    // The bool adds 1 for a video and 0 for a picture.
    videos += first.ends_with(".mp4");
    // Each play must point to a category collected above.
    EXPECT_TRUE(categories.contains(p["category_id"].get<std::string>()));
    const bool over = p["finished"] == "1";
    (over ? finished : running)++;
    // Only unfinished plays are split by start. The start time is a string of Unix seconds: one
    // equal to now counts as begun, and one a second later counts as ahead.
    if (!over) (std::stoll(p["start_time"].get<std::string>()) > now ? ahead : begun)++;
  }
  EXPECT_GE(finished, 4);
  EXPECT_GE(ahead, 10);
  EXPECT_GE(begun, 1);
  EXPECT_GE(videos, 2);

  ASSERT_EQ(home["play_videos"].size(), 3u);
  for (const auto& ad : home["play_videos"])
    for (const char* key : {"video", "link", "description"}) EXPECT_TRUE(ad[key].is_string()) << key;
  ASSERT_EQ(home["stories_groups"].size(), 2u);
  for (const auto& g : home["stories_groups"])
    for (const char* key : {"group_id", "title", "image"}) EXPECT_TRUE(g[key].is_string()) << key;
  std::set<std::string> targets;
  for (const auto& t : home["message_themes"]) targets.insert(t["target"].get<std::string>());
  // Comparing sets rejects a missing target and an extra one, whatever their order.
  EXPECT_EQ(targets, (std::set<std::string>{"director", "support"}));
  EXPECT_TRUE(home["banners"].is_array());
  EXPECT_EQ(home["bar_code"], "");  // nobody signed in
}

TEST_F(HomeCatalogueTest, PicturesAreServedFromTheSameOrigin) {
  HttpSession s;
  Json home = Get(s, OpCode::home_page)["response"];
  const std::string url = home["plays"][0]["images"][0];
  // The URL of the backend is cut before "/backend/", which leaves scheme, host and port. rfind
  // with position 0 looks only at the start, so it works as a prefix test.
  EXPECT_EQ(url.rfind(Main().substr(0, Main().find("/backend/")), 0), 0u) << url;
  HttpResult picture = testsupport::HttpGet(url);
  EXPECT_EQ(picture.status, 200) << url;
}

TEST_F(HomeCatalogueTest, DemoUserSeesOwnAndWonPlays) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json home = Get(s, OpCode::home_page)["response"];
  ASSERT_GE(home["my_plays"].size(), 3u);
  int won = 0;
  for (const auto& p : home["my_plays"]) {
    // Plays the user already has must not offer registration again.
    EXPECT_EQ(p["allow_register"], "0");
    won += p["winner"] == "1";
  }
  EXPECT_EQ(won, 1);
  // The bar code is empty without a session and has twelve characters for the demo user.
  EXPECT_EQ(home["bar_code"].get<std::string>().size(), 12u);
  EXPECT_FALSE(home["qr_code"].get<std::string>().empty());
}

}  // namespace
}  // namespace devserver_test
