// The public profile, the subscription lists and the black list.
#include "community/profile_builders.h"
#include "community/profile_screens.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "tests/core/request_fixture.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/theme.h"
#include "ui/ui_controller.h"

namespace lumora::test {
namespace {

struct CaptionCase {
  std::string subscribed, toMe, caption;
};

class SubscribeCaptions : public ::testing::TestWithParam<CaptionCase> {};

// The second flag matters only when the first is "0": it then chooses between the plain caption
// and the one for subscribing in return. Empty flags read as already subscribed.
TEST_P(SubscribeCaptions, FollowTheTwoFlags) {
  const auto& c = GetParam();
  EXPECT_EQ(SubscribeCaption(c.subscribed, c.toMe), c.caption);
}

INSTANTIATE_TEST_SUITE_P(Flags, SubscribeCaptions,
                         ::testing::Values(CaptionCase{"0", "1", "ПОДПИСАТЬСЯ В ОТВЕТ"},
                                           CaptionCase{"0", "0", "ПОДПИСАТЬСЯ"},
                                           CaptionCase{"1", "0", "ОТПИСАТЬСЯ"},
                                           CaptionCase{"1", "1", "ОТПИСАТЬСЯ"},
                                           CaptionCase{"", "", "ОТПИСАТЬСЯ"}));

// Common ground for the profile, subscription and black list tests: scene links that record what
// they are asked to open, a popup built in the scene, and a signed-in viewer.
class ProfileFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    auto& root = scene->Root();
    links = &root.CreateChild("Services").AddComponent<SceneLinks>();
    // Records the address and reports success, so no real browser is involved.
    links->Keep(links->openUrl.Provide([this](const std::string& url) {
      opened.push_back(url);
      return true;
    }));
    links->Keep(links->openChat.Provide([this](const std::string& id) { chats.push_back(id); }));
    // Stores id and name as one text such as "3:Имя"; the third argument is ignored.
    links->Keep(
        links->writeMessage.Provide([this](const std::string& id, const std::string& name,
                                           const std::string&) { writes.push_back(id + ":" + name); }));
    root.CreateChild("UI").AddComponent<UIController>();
    info = &ui::BuildInfoPopup(root, theme);
    content = &root.CreateChild("Content");
    // The viewer is user 7. Showing profile "7" is therefore the viewer's own page, and other ids
    // are strangers.
    Server::SetUserId("7");
    Server::SetIsUserLogined(true);
  }
  // The popup's open flag and order are static and would carry over into the next test, so they
  // are cleared here.
  void TearDown() override {
    InfoPopup::isOpened = false;
    InfoPopup::PopupsOrder.clear();
    RequestFixture::TearDown();
  }
  std::string Value(size_t i, const std::string& key) const {
    for (auto& [k, v] : DataOf(i))
      if (k == key) return v;
    return "<none>";
  }
  // Numbers the photos from 1. For n of 0 the result is an empty array, so the key is present in
  // the reply but holds nothing.
  static Json Photos(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i) list.push_back(Json{{"id", std::to_string(i)}, {"url", ""}});
    return list;
  }

  ui::Theme theme;
  SceneLinks* links = nullptr;
  InfoPopup* info = nullptr;
  engine::Node* content = nullptr;
  std::vector<std::string> opened, chats, writes;
};

class ProfileTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    profile = profile_ui::BuildProfileView(*content, theme).request;
    Frame();
  }
  // Runs one full round: asks for the profile, checks that the right GET went out for this id,
  // then answers it. When it returns, the view already shows the reply.
  void Show(const std::string& id, Json reply) {
    profile->RequestInfo(id);
    const size_t i = Only();
    EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_profile));
    EXPECT_TRUE(IsGet(i));
    EXPECT_EQ(Value(i, "user_id"), id);
    Ok(i, Dump(reply));
  }
  // A stranger who follows the viewer but is not followed back, with the name percent-encoded.
  // Entries in extra replace or add keys; keys such as photos, wins and insta are absent unless
  // given.
  static Json Reply(Json extra = Json::object()) {
    Json r{{"user_fio", "%D0%90%D0%BD%D0%BD%D0%B0"},
           {"user_photo", ""},
           {"is_subscribed", "0"},
           {"is_subscribed_to_me", "1"},
           {"plays_count", "4"},
           {"wins_count", "1"},
           {"good_deals_count", "2"}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
  }
  std::string Caption() const { return profile->SubscribeCaptionText->GetText(); }
  ShowProfileRequest* profile = nullptr;
};

TEST_F(ProfileTest, ShowsTheProfileAndItsCounters) {
  Show("5", Reply());
  // The name was sent percent-encoded, so this also proves that it is decoded before display.
  EXPECT_EQ(profile->Name->GetText(), "Анна");
  EXPECT_EQ(profile->PlaysCount->GetText(), "4");
  EXPECT_EQ(profile->GoodDealsCount->GetText(), "2");
  EXPECT_TRUE(profile->SubscriptionBlock->ActiveSelf());
  EXPECT_EQ(Caption(), "ПОДПИСАТЬСЯ В ОТВЕТ");
}

TEST_F(ProfileTest, TheViewersOwnProfileHasNoSubscriptionButtons) {
  Show("7", Reply());
  EXPECT_FALSE(profile->SubscriptionBlock->ActiveSelf());
}

// The caption follows the server's answer, not the press. A failed subscribe changes nothing, a
// successful one offers to unsubscribe, and unsubscribing brings back the "in return" caption,
// because this user still follows the viewer.
TEST_F(ProfileTest, SubscribingAndUnsubscribingFollowTheReplies) {
  Show("5", Reply());
  profile->SubscribeUnsubscribe();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::subscribe_to_user));
  EXPECT_EQ(Value(i, "user_id"), "5");
  Error(i, 11);
  EXPECT_EQ(Caption(), "ПОДПИСАТЬСЯ В ОТВЕТ") << "a failed subscribe leaves the caption";
  info->PressMainBtn();
  profile->SubscribeUnsubscribe();
  Ok(Only(), "{}");
  EXPECT_EQ(Caption(), "ОТПИСАТЬСЯ");
  profile->SubscribeUnsubscribe();
  i = Only();
  // The same method sends the opposite operation now, since the last successful reply changed the
  // state it looks at.
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::unsubscribe_from_user));
  Ok(i, "{}");
  EXPECT_EQ(Caption(), "ПОДПИСАТЬСЯ В ОТВЕТ");
}

struct PhotoCase {
  int photos;
  size_t tiles;
  bool more;
};

class ProfilePhotos : public ProfileTest, public ::testing::WithParamInterface<PhotoCase> {};

// At most three tiles are made, and the button appears from exactly three photos on: 2 photos give
// 2 tiles without it, 3 give 3 tiles with it, and 7 give the same as 3. With none, the whole
// gallery block is hidden.
TEST_P(ProfilePhotos, ShowsTheFirstThreeAndAMoreButtonFromThree) {
  const auto& c = GetParam();
  Show("5", Reply(Json{{"photos", Photos(c.photos)}}));
  EXPECT_EQ(profile->photoTiles.size(), c.tiles);
  EXPECT_EQ(profile->morePhotosBtn != nullptr, c.more);
  EXPECT_EQ(profile->GalleryBlock->ActiveSelf(), c.photos > 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, ProfilePhotos,
                         ::testing::Values(PhotoCase{3, 3, true}, PhotoCase{2, 2, false},
                                           PhotoCase{7, 3, true}, PhotoCase{0, 0, false}));

// One view serves many profiles in turn. Going from seven photos to one must drop from three tiles
// to one, clear the button pointer, and hide the wins block, whose key is missing from the second
// reply.
TEST_F(ProfileTest, AnotherProfileReplacesTheTilesOfThePrevious) {
  Show("5", Reply(Json{{"photos", Photos(7)}, {"wins", Json::array({Json{{"image_preview", ""}}})}}));
  Show("6", Reply(Json{{"photos", Photos(1)}}));
  EXPECT_EQ(profile->photoTiles.size(), 1u);
  EXPECT_EQ(profile->morePhotosBtn, nullptr);
  EXPECT_FALSE(profile->WinsBlock->ActiveSelf()) << "no wins in the second reply";
}

TEST_F(ProfileTest, InstagramShowsForAHandleAndOpensOncePerPress) {
  // The field can arrive as the boolean false instead of text, and that must hide the row just as
  // a missing key does.
  Show("5", Reply(Json{{"insta", false}}));
  EXPECT_FALSE(profile->InstaRow->ActiveSelf());
  Show("6", Reply(Json{{"insta", "anna"}}));
  EXPECT_TRUE(profile->InstaRow->ActiveSelf());
  Show("8", Reply(Json{{"insta", "petr"}}));
  // Three profiles have been shown by now. A single address from a single press shows that earlier
  // handles left no extra action behind and that the latest one is used.
  profile->OpenInstagram();
  EXPECT_EQ(opened, (std::vector<std::string>{"https://www.instagram.com/petr"}));
  Show("9", Reply());
  EXPECT_FALSE(profile->InstaRow->ActiveSelf());
}

TEST_F(ProfileTest, WriteOpensTheChatWithThisUser) {
  Show("5", Reply());
  profile->SendMessage();
  EXPECT_EQ(chats, (std::vector<std::string>{"5"}));
}

// ---- subscriptions

Json Line(const std::string& id, std::optional<std::string> followed = std::nullopt) {
  Json l{{"id", id}, {"fio", "Имя"}, {"city", "Москва"}, {"photo", ""}};
  if (followed) l["is_subscribed"] = *followed;
  return l;
}

class SubscriptionsTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    list = profile_ui::BuildSubscriptionsView(*content, theme).request;
    Frame();
  }
  GetSubscribtionsRequest* list = nullptr;
};

// The tab being viewed cannot be pressed while the other can, and only the placeholder belonging
// to that tab is shown.
TEST_F(SubscriptionsTest, AnEmptySubscriptionsListShowsOnlyItsPlaceholder) {
  list->ShowSubscribtions();
  Ok(Only(), R"({"my_subscriptions":[]})");
  EXPECT_TRUE(list->NoSubscriptions->ActiveSelf());
  EXPECT_FALSE(list->NoSubscribers->ActiveSelf());
  EXPECT_FALSE(list->SubscriptionsTab->Interactable());
  EXPECT_TRUE(list->SubscribersTab->Interactable());
}

// Three subscribers cover the flag as "1", "0" and missing. Only "0" offers the subscribe button;
// a missing flag is treated like "1".
TEST_F(SubscriptionsTest, SubscribersShowWhoIsFollowedBackAndSubscribingReloadsTheList) {
  list->ShowSubscribers();
  const size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_subscribed_to_me));
  EXPECT_TRUE(IsGet(i));
  Ok(i, Dump(Json{{"subscribed_to_me", Json::array({Line("3", "1"), Line("4", "0"), Line("5")})}}));
  ASSERT_EQ(list->lines.size(), 3u);
  // First the spacer, then the button. The two exclude each other, so a line gives either (true,
  // false) or (false, true).
  auto shows = [](SubcribtionLineController* l) {
    return std::make_pair(l->distance->ActiveSelf(), l->SubscribeBtn->ActiveSelf());
  };
  EXPECT_EQ(shows(list->lines[0]), std::make_pair(true, false));
  EXPECT_EQ(shows(list->lines[1]), std::make_pair(false, true));
  EXPECT_EQ(shows(list->lines[2]), std::make_pair(true, false));
  EXPECT_EQ(list->lines[0]->Name->GetText(), "Имя <color=\"grey\">(ID: 3)</color>");
  EXPECT_FALSE(list->SubscribersTab->Interactable());

  list->lines[1]->OnSubscribe();
  size_t s = Only();
  EXPECT_EQ(Wire(s), OpCodeIndex(OpCode::subscribe_to_user));
  EXPECT_EQ(Value(s, "user_id"), "4");
  Ok(s, "{}");
  // A successful subscribe does not patch the line; it asks for the whole list again, and that
  // reply brings the new state.
  EXPECT_EQ(Wire(Only()), OpCodeIndex(OpCode::get_subscribed_to_me));
}

TEST_F(SubscriptionsTest, ALineWritesToItsUserAndOpensTheProfile) {
  std::vector<std::string> profiles;
  list->OnOpenProfileEvent.Listen([&](const std::string& id) { profiles.push_back(id); });
  list->ShowSubscribtions();
  Ok(Only(), Dump(Json{{"my_subscriptions", Json::array({Line("3")})}}));
  list->lines[0]->SendMessage();
  list->lines[0]->OnOpenProfile();
  // The message link gets the bare name, without the grey id suffix that the line's label adds.
  EXPECT_EQ(writes, (std::vector<std::string>{"3:Имя"}));
  EXPECT_EQ(profiles, (std::vector<std::string>{"3"}));
}

// ---- the black list

class BlackListTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    bans = &profile_ui::BuildBlackList(*content, theme);
    Frame();
  }
  GetBunnedUsers* bans = nullptr;
};

// Follows one unblock from start to end: load the list, press the button, confirm in the popup,
// receive the reply, then wait for the line to shrink. Nothing is sent before the confirmation.
TEST_F(BlackListTest, UnblockingAsksThenSendsAndTheLineShrinksAway) {
  int closed = 0;
  bans->OnClosed.Listen([&] { ++closed; });
  bans->GetBannedUsers();
  size_t i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::get_banned_users));
  // Unlike the other lists in these tests, this one is not requested with GET.
  EXPECT_FALSE(IsGet(i));
  Ok(i, R"({"banned_users":[{"user_id":"9","user_fio":"Сергей"}]})");
  ASSERT_EQ(bans->lines.size(), 1u);
  engine::Node* line = bans->lines[0];
  EXPECT_EQ(line->Find("Row/Title")->GetComponent<engine::Label>()->GetText(), "Сергей(9)");
  // The handler receives the pressed button's node and has to work out from it which user is
  // meant.
  bans->OnClickUnblock(line->Find("Row/UnblockBtn"));
  ASSERT_TRUE(InfoPopup::isOpened);
  EXPECT_EQ(InfoPopup::CurPopupData.title, "Удаление из черного списка");
  EXPECT_EQ(InfoPopup::CurPopupData.infoText,
            "Вы уверены что хотите разблокировать пользователя<b> Сергей </b>?");
  EXPECT_TRUE(Pending().empty());
  info->PressMainBtn();
  i = Only();
  EXPECT_EQ(Wire(i), OpCodeIndex(OpCode::ban_user));
  EXPECT_EQ(Value(i, "user_id"), "9");
  // Unblocking uses the same operation as banning, with the ban field set to "0".
  EXPECT_EQ(Value(i, "ban"), "0");
  Ok(i, "{}");
  // The selection is dropped as soon as the reply arrives, before the animation ends, so it no
  // longer points at a line that is going away.
  EXPECT_EQ(bans->selectedUserGO, nullptr);
  // The shrinking takes time, so the line's final state and the closed event are checked after 0.4
  // seconds.
  Wait(0.4);
  EXPECT_FALSE(line->ActiveSelf());
  EXPECT_EQ(closed, 1);
}

// The line is shown even though its user id is empty. Confirming must then send nothing, as there
// is no one to name in the request.
TEST_F(BlackListTest, AButtonWithoutAUserSendsNothing) {
  bans->GetBannedUsers();
  Ok(Only(), R"({"banned_users":[{"user_id":"","user_fio":"?"}]})");
  bans->OnClickUnblock(bans->lines[0]->Find("Row/UnblockBtn"));
  info->PressMainBtn();
  EXPECT_TRUE(Pending().empty());
}

}  // namespace
}  // namespace lumora::test
