// The chat list and the chat page: pinning, cutting, day blocks in local time, paging.
#include "messaging/chats.h"

#include <cstdlib>
#include <ctime>

#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "messaging/messaging_builders.h"
#include "messaging_fixture.h"
#include "ui/builders.h"

namespace lumora::test {
namespace {

// The device's zone for one test.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // The old value is copied into a std::string before setenv runs, since the pointer from getenv
    // may no longer hold once the environment changes. With no TZ set, old_ stays empty, and the
    // destructor takes that as its cue to unset the variable.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // The C library keeps its own copy of the zone rules, and tzset makes it read TZ again.
    // Without the call localtime_r may go on using the earlier zone.
    tzset();
  }
  // Runs on every way out of the test body, also when a failed ASSERT returns early, so the zone
  // does not leak into the tests that follow.
  ~ZoneGuard() {
    if (old_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

// Ids, flags, times and counters all go in as strings. sent_time is the same for each chat, so the
// order a test sees cannot come from sorting by time.
Json Chat(const std::string& id, bool admin, std::string last = "привет", std::string unread = "0") {
  return Json{{"user_id", id},
              {"user_fio", "Собеседник " + id},
              {"user_photo", ""},
              {"last_message", last},
              {"sent_time", "1700000000"},
              {"is_admin", admin ? "1" : "0"},
              {"unread_messages", unread}};
}

class ChatListTest : public MessagingFixture {
 protected:
  void SetUp() override {
    MessagingFixture::SetUp();
    list = &messaging_ui::BuildChatList(scene->Root().CreateChild("Content"), theme);
    Frame();
  }
  void Load(Json chats) {
    // Init sends the list request that Only() then picks up. Calling Init again on the same
    // controller replaces what it shows, which the placeholder test relies on.
    list->Init();
    Ok(Only(), Dump(Json{{"chats", std::move(chats)}}));
  }
  ChatListController* list = nullptr;
};

TEST_F(ChatListTest, TheFirstAdministrationChatIsPinnedOnTopAndOthersOfItsKindDropped) {
  // Two administration chats stand among two plain ones. "0" comes first of its kind in the reply
  // and moves to the top, "1" is dropped although it follows, and "5" and "6" keep the order of
  // the reply.
  Load(Json::array({Chat("5", false), Chat("0", true), Chat("6", false), Chat("1", true)}));
  std::vector<std::string> ids;
  for (auto* line : list->lines) ids.push_back(line->userId);
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "5", "6"}));
  EXPECT_TRUE(list->lines[0]->AdminFrame->ActiveSelf());
  EXPECT_FALSE(list->lines[1]->AdminFrame->ActiveSelf());
}

TEST_F(ChatListTest, LastMessagesAreCutAfter30CharactersAndUnreadOnesAreBold) {
  // Each letter takes two bytes in UTF-8, so this is 60 bytes. A limit that counted bytes would
  // cut the first chat too, which must come through whole.
  const std::string thirty = "абвгдеёжзийклмнопрстуфхцчшщъыь";  // 30 letters
  Load(Json::array({Chat("5", false, thirty), Chat("6", false, thirty + "э", "2")}));
  EXPECT_EQ(list->lines[0]->Message->GetText(), thirty);
  EXPECT_FALSE(list->lines[0]->Unread->ActiveSelf());
  // With "э" added the text has 31 letters: the first 30 stay, three dots follow, and the bold
  // tags go around the finished text. Were the tags added before the cut, they would count towards
  // the limit and the closing one could be lost.
  EXPECT_EQ(list->lines[1]->Message->GetText(), "<b>" + thirty + "...</b>");
  EXPECT_TRUE(list->lines[1]->Unread->ActiveSelf());
}

TEST_F(ChatListTest, AnEmptyOrBrokenListShowsThePlaceholder) {
  Load(Json::array());
  EXPECT_TRUE(list->NoMessages->ActiveSelf());
  list->Init();
  // An object where the array should be is treated like an empty list: the placeholder shows and
  // no line is left over.
  Ok(Only(), R"({"chats":{"not":"a list"}})");
  EXPECT_TRUE(list->NoMessages->ActiveSelf());
  EXPECT_TRUE(list->lines.empty());
}

// ---- the chat page

Json Msg(int id, int64_t at, std::string sender = "5", std::string data = "") {
  // The default sender "5" is the partner in these tests. The signed-in viewer is "7", so a
  // message from "7" counts as the viewer's own.
  return Json{{"message_id", std::to_string(id)},
              {"sender_id", sender},
              {"message", "m" + std::to_string(id)},
              {"sent_time", std::to_string(at)},
              {"data", data}};
}

// Messages newest first in one day group each, as the back end sends them.
Json Page(int count, int total, int firstId, int64_t newest) {
  // `total` is the length of the whole chat as the reply reports it and may be far above `count`,
  // the size of this page. The difference between what is shown and that total is what keeps the
  // "More" button alive.
  Json dates = Json::array();
  for (int i = 0; i < count; ++i) {
    // Going down the page, ids fall by one and times by 60 seconds. Page(50, 120, 120, t) holds
    // messages 120 to 71, the last of them at t - 2940.
    const int id = firstId - i;
    dates.push_back(Json{{"date", newest}, {"messages", Json::array({Msg(id, newest - i * 60)})}});
  }
  return Json{{"user_fio", "Анна"}, {"count", std::to_string(total)}, {"dates", dates}};
}

class ChatPageTest : public MessagingFixture {
 protected:
  void SetUp() override {
    MessagingFixture::SetUp();
    // The scroll, its content and the layout group have to be there before BuildChat, which gets
    // just the page node and works within it.
    auto& page = scene->Root().CreateChild("ChatPage");
    auto& scroll = page.CreateChild("Scroll");
    auto& content = scroll.CreateChild("Content");
    content.AddComponent<engine::VerticalLayoutGroup>();
    chat = &messaging_ui::BuildChat(page, theme);
    Frame();
  }
  // The shown texts, top to bottom, and the day headings between them ("#dd.mm.yyyy").
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& child : chat->MessagesContainer->Children()) {
      // A destroyed node stays among its parent's children until the engine removes it. Without
      // this check, lines that a reload has just replaced would still be listed, and so would a
      // hidden button.
      if (child->IsDestroyPending() || !child->ActiveSelf()) continue;
      if (auto* day = child->GetComponent<ChatDateMessagesContainer>()) {
        out.push_back("#" + day->date);
        // Lines do not hang directly under the day: its container holds chunks and the chunks hold
        // the lines, hence two loops. Flattening them here lets the tests compare the visible
        // order without knowing how the messages were split up.
        for (const auto& chunk : day->Container->Children())
          for (const auto& line : chunk->Children())
            if (auto* l = line->GetComponent<MessageLineController>(); l && !line->IsDestroyPending())
              out.push_back(l->ShownText());
      } else if (child->Name() == "MoreBtn") {
        out.push_back("More");
      }
    }
    return out;
  }
  std::pair<std::string, std::string> StartCount(size_t i) const {
    return {Value(i, "start"), Value(i, "count")};
  }
  UserChatController* chat = nullptr;
};

// 120 messages arrive as 50, 50 and 20. The start of a request is the number of lines already
// shown: 0, then 50, then 100. The button stays while that number is below the reply's count and
// goes when 120 of 120 are there.
TEST_F(ChatPageTest, ALongChatPagesByFiftyFromWhatIsShown) {
  chat->RequestInfo("5");
  size_t i = Only();
  EXPECT_TRUE(Sent(i, OpCode::get_chat_messages2));
  EXPECT_EQ(StartCount(i), (std::pair<std::string, std::string>{"0", "50"}));
  EXPECT_EQ(Value(i, "user_id"), "5");
  Ok(i, Dump(Page(50, 120, 120, 1700000000)));
  EXPECT_EQ(chat->addedMessages.size(), 50u);
  EXPECT_EQ(Shown().front(), "More");
  chat->buttonGO->GetComponent<engine::Button>()->Press();
  i = Only();
  EXPECT_EQ(StartCount(i), (std::pair<std::string, std::string>{"50", "50"}));
  // The first page ended with message 71 at 49 minutes before the newest, so this one begins with
  // message 70 at 50 minutes, which is 3000 seconds. The third begins at 6000 in the same way.
  Ok(i, Dump(Page(50, 120, 70, 1700000000 - 3000)));
  EXPECT_EQ(Shown().front(), "More") << "still fewer than the count";
  chat->buttonGO->GetComponent<engine::Button>()->Press();
  i = Only();
  EXPECT_EQ(StartCount(i), (std::pair<std::string, std::string>{"100", "50"}));
  Ok(i, Dump(Page(20, 120, 20, 1700000000 - 6000)));
  EXPECT_EQ(chat->addedMessages.size(), 120u);
  EXPECT_NE(Shown().front(), "More");
  // Oldest at the top, newest at the bottom.
  auto shown = Shown();
  // With the button gone, entry 0 is the heading of the oldest day, so the oldest message is entry
  // 1 whatever zone the device is in.
  EXPECT_EQ(shown[1], "m1");
  EXPECT_EQ(shown.back(), "m120");
}

TEST_F(ChatPageTest, AfterASendThePagesGoOnFromTheShownMessagesWithoutAHole) {
  chat->RequestInfo("5");
  Ok(Only(), Dump(Page(50, 120, 120, 1700000000)));
  // The chat has 50 lines loaded at this point. The send empties the input at once, before the
  // reply, and a successful reply sets off a reload of the newest ten.
  chat->sendBox->Input->SetText("новое");
  chat->sendBox->Send();
  size_t i = Only();
  EXPECT_TRUE(Sent(i, OpCode::send_message));
  EXPECT_EQ(Value(i, "receiver_user_id"), "5");
  EXPECT_EQ(Value(i, "theme_id"), "");
  EXPECT_EQ(chat->sendBox->Input->GetText(), "");
  Ok(i, "{}");
  i = Only();
  EXPECT_EQ(StartCount(i), (std::pair<std::string, std::string>{"0", "10"}));
  // The total goes from 120 to 121 and the newest id with it: the message just sent comes back as
  // part of the reload.
  Ok(i, Dump(Page(10, 121, 121, 1700000100)));
  EXPECT_EQ(chat->addedMessages.size(), 10u) << "the reload replaces every line";
  chat->buttonGO->GetComponent<engine::Button>()->Press();
  // Not 50 + 50: the eleventh newest message comes next.
  EXPECT_EQ(StartCount(Only()), (std::pair<std::string, std::string>{"10", "50"}));
}

// The page's title band as the shell builds it, with the menu button's room taken off.
class ChatTitleTest : public ChatPageTest {
 protected:
  void SetUp() override {
    // Calls the messaging fixture's SetUp and leaves out that of ChatPageTest, which would build a
    // second chat page in the same scene without a title.
    MessagingFixture::SetUp();
    auto& page = scene->Root().CreateChild("ChatPage");
    page.Rect() = engine::RectTransform::Fill();
    auto& title = page.CreateChild("Title");
    title.Rect() = ui::TopBar(theme.titleSize * 2);
    title.Rect().sizeDelta.x = -2 * theme.padding;
    // The label has to be in place before BuildChat. It is not handed over as an argument, so the
    // page can reach it just through its Title node.
    label = &title.AddComponent<engine::Label>("", theme.titleSize);
    auto& scroll = page.CreateChild("Scroll");
    scroll.CreateChild("Content").AddComponent<engine::VerticalLayoutGroup>();
    chat = &messaging_ui::BuildChat(page, theme);
    Frame();
  }
  engine::Label* label = nullptr;
};

TEST_F(ChatTitleTest, ALongNameKeepsToOneLineOfTheBand) {
  const std::string longName =
      "Анна Смирнова-Петрова-Иванова-Кузнецова из очень далёкого города с длинным названием";
  struct Case {
    std::string name;
    bool cut;
  };
  // Both names go through the same page, one after the other, so the long title also has to
  // replace the short one.
  for (const auto& c : {Case{"Анна", false}, Case{longName, true}}) {
    SCOPED_TRACE(c.name);
    chat->RequestInfo("5");
    Json reply = Page(1, 1, 1, 1700000000);
    reply["user_fio"] = c.name;
    Ok(Only(), Dump(reply));
    Frame();
    // The width is taken after Frame() has laid out the page. The text has to fit it on one line,
    // and the height check against the band's two title sizes catches a name that wraps onto more
    // lines.
    const float width = engine::WorldRect(label->GetNode()).w;
    EXPECT_LE(label->PreferredWidth(), width);
    EXPECT_LE(label->PreferredHeight(width), theme.titleSize * 2);
    if (!c.cut) {
      EXPECT_EQ(label->GetText(), c.name);
    } else {
      const std::string shown = label->GetText();
      // The ellipsis is one character but three bytes in UTF-8. The size must be above three for
      // the substr calls below to stay in range and for some of the name to be left.
      ASSERT_GT(shown.size(), std::string("\u2026").size());
      EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
      // rfind with position 0 looks for a match at the very start, so the part before the ellipsis
      // must be a prefix of the full name.
      EXPECT_EQ(longName.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << shown;
      // Ten bytes less the ellipsis leaves room for about three Cyrillic letters. Cutting the name
      // down to almost nothing would satisfy the width check, and this line rules that out.
      EXPECT_GT(shown.size(), 10u);
    }
  }
}

TEST_F(ChatPageTest, AnEmptySendSendsNothing) {
  chat->RequestInfo("5");
  // The page request is answered first, so whatever were pending afterwards could come just from
  // Send().
  Ok(Only(), Dump(Page(1, 1, 1, 1700000000)));
  chat->sendBox->Send();
  EXPECT_TRUE(Pending().empty());
}

TEST_F(ChatPageTest, DaysAreTheDevicesCalendarDaysEvenAcrossTheRepliesGroups) {
  // The guard has to stand before the reply is handled, because days and times are worked out from
  // the device's zone when the lines are built.
  ZoneGuard zone("Asia/Vladivostok");  // UTC+10, no summer time
  // 2023-11-14 13:59 and 14:01 UTC are 23:59 and 00:01 in Vladivostok: two local days, though
  // the back end put them in one UTC day group.
  const int64_t before = 1699970340, after = 1699970460;
  Json reply{
      {"user_fio", "Анна"},
      {"count", "3"},
      {"dates",
       Json::array({Json{{"date", 1699920000},
                         {"messages", Json::array({Msg(3, after + 60), Msg(2, after), Msg(1, before)})}}})}};
  chat->RequestInfo("5");
  Ok(Only(), Dump(reply));
  // With ten hours added, m1 falls at 23:59 on the 14th, m2 at 00:01 and m3 at 00:02 on the 15th.
  // The headings come from the messages' own times; the single group date of the reply would give
  // one heading.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#14.11.2023", "m1", "#15.11.2023", "m2", "m3"}));
  // addedMessages keeps the reply's order, newest first, so index 1 is m2, while Shown() lists
  // from the oldest down.
  EXPECT_EQ(chat->addedMessages[1]->TimeText->GetText(), "00:01");
}

TEST_F(ChatPageTest, AnOlderPageContinuesTheTopmostDay) {
  ZoneGuard zone("UTC");
  chat->RequestInfo("5");
  Ok(Only(), Dump(Page(2, 4, 4, 1700000000)));
  chat->buttonGO->GetComponent<engine::Button>()->Press();
  // The first page held m4 and m3, at 0 and 60 seconds before the newest, and this one adds m2 and
  // m1 at 120 and 180. They are all on the same UTC day, so the older lines must go under the
  // heading that is already there, above m3, and no second heading may appear.
  Ok(Only(), Dump(Page(2, 4, 2, 1700000000 - 120)));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"#14.11.2023", "m1", "m2", "m3", "m4"}));
}

TEST_F(ChatPageTest, OnlyAMessageWithDataGetsALinkAndBadDataOpensNothing) {
  std::vector<std::string> opened;
  // The original template is copied, and the lambda holds its copy by value. Calling
  // chat->lineTemplate from inside the replacement would call the replacement itself without end.
  // The swap has to come before the reply, as the lines are made from the template then.
  auto keep = chat->lineTemplate;
  chat->lineTemplate = [&, keep](engine::Node& c, bool link, bool own) -> MessageLineController& {
    auto& l = keep(c, link, own);
    l.openComment = [&](const std::string& p, const std::string& cm) { opened.push_back(p + "/" + cm); };
    return l;
  };
  Json reply{
      {"user_fio", "Анна"},
      {"count", "3"},
      {"dates",
       Json::array({Json{{"date", 1700000000},
                         {"messages", Json::array({Msg(3, 1700000030, "5", "not json"),
                                                   Msg(2, 1700000020, "5", R"({"id":"4","comment_id":"8"})"),
                                                   Msg(1, 1700000010, "7", "")})}}})}};
  chat->RequestInfo("5");
  Ok(Only(), Dump(reply));
  ASSERT_EQ(chat->addedMessages.size(), 3u);
  // The button depends on data being non-empty, not on its being readable: "not json" gets one as
  // well, and the check is made on the press. Message 1 has empty data and no button.
  EXPECT_NE(chat->addedMessages[0]->LinkButton, nullptr);
  EXPECT_NE(chat->addedMessages[1]->LinkButton, nullptr);
  EXPECT_EQ(chat->addedMessages[2]->LinkButton, nullptr);
  // Sender "7" is the signed-in viewer, which selects the template's own-message variant.
  EXPECT_EQ(chat->addedMessages[2]->GetNode().Name(), "OwnLine");
  chat->addedMessages[0]->LinkButton->Press();
  chat->addedMessages[1]->LinkButton->Press();
  EXPECT_EQ(opened, (std::vector<std::string>{"4/8"}));
}

TEST_F(ChatPageTest, TheAdministrationChatOffersOnlyToDeleteIt) {
  // The menu is worked out from userId when it is asked for, so the test can set the field
  // directly without loading a chat.
  chat->userId = "0";
  EXPECT_EQ(chat->MenuEntries(), (std::vector<std::string>{"Удалить переписку"}));
  chat->userId = "5";
  EXPECT_EQ(chat->MenuEntries(), (std::vector<std::string>{"Перейти в профиль", "Удалить переписку"}));
  std::vector<std::string> profiles;
  chat->OnOpenProfile.Listen([&](const std::string& id) { profiles.push_back(id); });
  // The click on "0" raises no event, since the administration has no profile to open. The one
  // entry expected below is from "5".
  chat->OnOpenProfileClick("0");
  chat->OnOpenProfileClick("5");
  EXPECT_EQ(profiles, (std::vector<std::string>{"5"}));
}

TEST_F(ChatPageTest, DeletingTheChatTellsTheScene) {
  std::vector<std::string> deleted;
  chat->OnChatDeleted.Listen([&](const std::string& id) { deleted.push_back(id); });
  chat->RequestInfo("5");
  Ok(Only(), Dump(Page(3, 3, 3, 1700000000)));
  chat->OnDeleteClick("5");
  const size_t i = Only();
  EXPECT_TRUE(Sent(i, OpCode::delete_chat));
  EXPECT_EQ(Value(i, "user_id"), "5");
  // The reply is what completes the deletion: the listener gets the partner's id and the page is
  // left without messages.
  Ok(i, "{}");
  EXPECT_EQ(deleted, (std::vector<std::string>{"5"}));
  EXPECT_TRUE(chat->addedMessages.empty());
}

TEST_F(ChatPageTest, AMessageMenuOffersComplaintsOnlyOnThePartnersMessages) {
  chat->RequestInfo("5");
  Json reply{
      {"user_fio", "Анна"},
      {"count", "2"},
      {"dates",
       Json::array({Json{{"date", 1700000000},
                         {"messages", Json::array({Msg(2, 1700000020, "5"), Msg(1, 1700000010, "7")})}}})}};
  Ok(Only(), Dump(reply));
  // Index 0 is message 2, from the partner "5". Message 1 is the viewer's own, and nobody can
  // complain about themselves.
  EXPECT_EQ(chat->addedMessages[0]->MenuEntries(), (std::vector<std::string>{"Удалить", "Пожаловаться"}));
  EXPECT_EQ(chat->addedMessages[1]->MenuEntries(), (std::vector<std::string>{"Удалить"}));
  chat->addedMessages[0]->ComplaintComment();
  const size_t i = Only();
  // A complaint travels as a message to the administration, user "0", not to the partner. Theme
  // "3" is the id that the support form test gives to "Жалоба".
  EXPECT_EQ(Value(i, "receiver_user_id"), "0");
  EXPECT_EQ(Value(i, "theme_id"), "3");
}

TEST_F(ChatPageTest, ALongPressOpensTheMenuButNotWhenTheListMoves) {
  chat->RequestInfo("5");
  Ok(Only(), Dump(Page(1, 1, 1, 1700000000)));
  auto* line = chat->addedMessages[0];
  line->OnPress();
  // The menu is still closed 0.2 seconds into the press and open by 0.4, so the threshold lies in
  // between.
  Wait(0.2);
  EXPECT_FALSE(subMenu->IsShown());
  Wait(0.2);
  EXPECT_TRUE(subMenu->IsShown());
  subMenu->Hide();
  Frame();
  line->OnPress();
  chat->MessagesContainer->Rect().anchoredPosition.y += 100;  // the list scrolls under the finger
  // Moving the container changes the line's place on screen, and the dirty mark has the layout
  // worked out again. The press then lasts 0.5 seconds, longer than the one that opened the menu
  // above, so the movement must be what cancels it.
  line->GetNode().MarkLayoutDirty();
  Wait(0.5);
  EXPECT_FALSE(subMenu->IsShown());
}

}  // namespace
}  // namespace lumora::test
