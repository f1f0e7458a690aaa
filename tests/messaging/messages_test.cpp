// The messages page: what a reply shows, taps and reads, the read-all and remove-read sequences,
// the writers, news.
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "messaging/messages_page.h"
#include "messaging/messaging_builders.h"
#include "messaging/news.h"
#include "messaging/writers.h"
#include "messaging_fixture.h"
#include "ui/pickers.h"

namespace lumora::test {
namespace {

// sender_id is 100 above the message id, so code that mixes the two up fails the id checks.
// Without data the key is left out of the object, unlike the chat messages, which carry it empty.
Json Message(int id, bool isNew, std::string data = "") {
  Json m{{"id", std::to_string(id)},
         {"sender_id", std::to_string(100 + id)},
         {"sender_fio", "Отправитель " + std::to_string(id)},
         {"message", "Текст " + std::to_string(id)},
         {"sent_time", "1700000000"},
         {"is_new", isNew ? "1" : "0"}};
  if (!data.empty()) m["data"] = data;
  return m;
}

Json Messages(
    int count, std::function<bool(int)> isNew = [](int) { return false; }) {
  Json list = Json::array();
  // isNew is asked with the id, which starts at 1, and not with an index from 0. A test that marks
  // `i == 2` as unread means the item at index 1.
  for (int i = 1; i <= count; ++i) list.push_back(Message(i, isNew(i)));
  return Json{{"messages", list}};
}

class MessagesTest : public MessagingFixture {
 protected:
  void SetUp() override {
    MessagingFixture::SetUp();
    auto& pageNode = scene->Root().CreateChild("MessagesPage");
    page = &messaging_ui::BuildMessages(pageNode, pageNode.CreateChild("Content"), theme);
    Frame();
  }
  void Load(const Json& reply) {
    // Each call fetches anew, so a test may load several replies in turn into the same page.
    page->Fetch();
    Ok(Only(), Dump(reply));
  }
  std::vector<size_t> Of(OpCode op) const {
    std::vector<size_t> out;
    // Goes through everything sent since the test began, answered or not, whereas Pending() tells
    // what is still open.
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (Sent(i, op)) out.push_back(i);
    return out;
  }

  MessagesPage* page = nullptr;
};

struct LimitCase {
  int records;
  size_t shown;
  bool marker;
};

class MessagesLimit : public MessagesTest, public ::testing::WithParamInterface<LimitCase> {};

// 250 records give 201 items and a marker for the rest. Exactly 201 fit and need no marker, which
// is where an off-by-one would show. The marker is kept apart from items and does not count as
// one.
TEST_P(MessagesLimit, ShowsAtMost201ItemsAndMarksTheRest) {
  const auto& c = GetParam();
  Load(Messages(c.records));
  EXPECT_EQ(page->items.size(), c.shown);
  EXPECT_EQ(page->olderMarker != nullptr, c.marker);
}

INSTANTIATE_TEST_SUITE_P(Replies, MessagesLimit,
                         ::testing::Values(LimitCase{250, 201, true}, LimitCase{201, 201, false},
                                           LimitCase{3, 3, false}, LimitCase{0, 0, false}));

TEST_F(MessagesTest, AReplyWithoutAListShowsTheEmptyPage) {
  // Two items are loaded first, so the empty list below proves that a malformed reply clears what
  // was shown before.
  Load(Messages(2));
  page->Fetch();
  Ok(Only(), R"({"messages":"oops"})");
  EXPECT_TRUE(page->items.empty());
  EXPECT_TRUE(page->Empty->ActiveSelf());
}

TEST_F(MessagesTest, AnUnreadItemIsBoldUntilTappedAndKeepsItsPrefix) {
  Load(Messages(1, [](int) { return true; }));
  // The reference is used again after the reply to the read request, so that reply has to update
  // the item in place; rebuilding the list would leave it dangling.
  MessageItem& item = *page->items[0];
  // The bold tags enclose the "От: " prefix together with the name. Once the message is read, the
  // tags go and the prefix stays.
  EXPECT_EQ(item.SenderText->GetText(), "<b>От: Отправитель 1</b>");
  EXPECT_EQ(item.Text->GetText(), "<b>Текст 1</b>");
  item.OnClick();
  const size_t read = Only();
  EXPECT_TRUE(Sent(read, OpCode::read_message));
  EXPECT_TRUE(IsGet(read));
  EXPECT_EQ(Value(read, "message_id"), "1");
  Ok(read, R"({"message_id":"1"})");
  EXPECT_EQ(item.SenderText->GetText(), "От: Отправитель 1");
  EXPECT_EQ(item.Text->GetText(), "Текст 1");
  EXPECT_TRUE(item.isReaded);
}

TEST_F(MessagesTest, ALongMessageShowsItsStartWithAnEllipsis) {
  std::string exact;
  // "Сообщение " is nine letters and a space, so 20 rounds make 200 characters but 380 bytes. The
  // text passing whole shows that the limit counts characters.
  for (int i = 0; i < 20; ++i) exact += "Сообщение ";  // 200 characters: shown whole
  struct Case {
    std::string message, shown;
  };
  const Case cases[] = {
      {"Коротко", "Коротко"},
      {exact, exact},
      {exact + "и ещё", exact + "\u2026"},
  };
  for (const auto& c : cases) {
    Json reply = Messages(1);
    reply["messages"][0]["message"] = c.message;
    Load(reply);
    ASSERT_EQ(page->items.size(), 1u);
    EXPECT_EQ(page->items[0]->Text->GetText(), c.shown) << c.message.size();
  }
}

TEST_F(MessagesTest, ALinkThatIsNotJsonOpensNothing) {
  std::vector<std::string> opened;
  Json list =
      Json::array({Message(1, false, "{not json"), Message(2, false, R"({"id":"3","comment_id":"9"})")});
  Load(Json{{"messages", list}});
  for (auto* item : page->items)
    item->openComment = [&](const std::string& p, const std::string& c) { opened.push_back(p + "/" + c); };
  // A tap opens the info popup with the sender as its title, and the popup's main button is what
  // follows the link. Item 0 has data, so it gets that far, but the data cannot be read and
  // openComment is not called.
  page->items[0]->OnClick();
  ASSERT_EQ(Title(), "Отправитель 1");
  info->PressMainBtn();  // "Перейти в розыгрыш"
  page->items[1]->OnClick();
  info->PressMainBtn();
  EXPECT_EQ(opened, (std::vector<std::string>{"3/9"}));
}

TEST_F(MessagesTest, ReadAllSendsOneReadPerUnreadItemOneAfterAnother) {
  Load(Messages(5, [](int i) { return i % 2 == 1; }));  // 1, 3 and 5 unread
  page->ReadAll();
  // The sequence moves on between frames: a Frame() starts the first step, and another after each
  // reply starts the next. Without them no further request would go out.
  Frame();
  std::vector<std::string> order;
  for (int step = 0; step < 3; ++step) {
    // If ReadAll sent its three requests in one go, this would find three pending in the first
    // round. The replies are plain "{}", so a step needs no message id back to count as done.
    ASSERT_EQ(Pending().size(), 1u) << "strictly one at a time";
    const size_t i = Only();
    ASSERT_TRUE(Sent(i, OpCode::read_message));
    order.push_back(Value(i, "message_id"));
    Ok(i, "{}");
    Frame();
  }
  EXPECT_TRUE(Pending().empty());
  EXPECT_EQ(order, (std::vector<std::string>{"1", "3", "5"}));
  EXPECT_FALSE(page->sequenceInprogress);
  EXPECT_EQ(page->sequenceLoader, nullptr);
}

TEST_F(MessagesTest, AFailedOrSilentStepEndsThatStepAndThePageComesBack) {
  Load(Messages(3, [](int) { return true; }));
  // Even with nothing to delete the sequence ends by loading the page again, and that request has
  // to be answered before ReadAll can be tried. The reply keeps the three items unread.
  page->RemoveAllReaded();  // nothing read yet: nothing to remove
  Frame();
  EXPECT_TRUE(Of(OpCode::delete_message).empty());
  Ok(Only(), Dump(Messages(3, [](int) { return true; })));  // the page fetches itself again

  page->ReadAll();
  Frame();
  // The error reply raises an info popup, which is closed here. It ends step one alone, and
  // message 2 goes out next.
  Error(Only(), 11);  // the first step fails
  CloseInfo();
  Frame();
  const size_t second = Only();
  EXPECT_EQ(Value(second, "message_id"), "2");
  // The second never answers: after its time-out the third goes.
  Wait(page->stepTimeout + 0.5);
  // back() and not Only(): the unanswered second request may still be open next to the third.
  const size_t third = Pending().back();
  EXPECT_EQ(Value(third, "message_id"), "3");
  Ok(third, "{}");
  Frame();
  EXPECT_FALSE(page->sequenceInprogress);
  EXPECT_EQ(page->sequenceLoader, nullptr) << "the loading indicator is always removed";
  // Opening the menu is the practical proof that the sequence has let go of the page, since menu
  // choices are ignored while one runs.
  page->OptionsClick();
  EXPECT_TRUE(subMenu->IsShown()) << "the menu works again";
}

TEST_F(MessagesTest, RemoveReadDeletesOnlyReadItemsWithTheLayoutFrozenMeanwhile) {
  Load(Messages(4, [](int i) { return i == 2; }));
  page->RemoveAllReaded();
  Frame();
  auto* group = page->Container->GetComponent<engine::VerticalLayoutGroup>();
  // The group is off from the first deletion until the last one is answered, so the remaining
  // items do not shift each time one goes. If it stayed off, the page loaded afterwards would not
  // be laid out.
  EXPECT_FALSE(group->Enabled());
  std::vector<std::string> removed;
  // Item 2 is unread and must be skipped. The loop ends by itself when the newest open request is
  // no longer a deletion, which is the case once the final get_messages has gone out.
  while (!Pending().empty() && Sent(Pending().back(), OpCode::delete_message)) {
    const size_t i = Only();
    removed.push_back(Value(i, "message_id"));
    Ok(i, "{}");
    Frame();
  }
  EXPECT_EQ(removed, (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_TRUE(group->Enabled());
  EXPECT_TRUE(Sent(Only(), OpCode::get_messages)) << "then the page loads again";
}

TEST_F(MessagesTest, TheMenuIsIgnoredWhileASequenceRuns) {
  Load(Messages(2, [](int) { return true; }));
  page->ReadAll();
  Frame();
  page->OnSubMenuClick("1");
  // The one open request is the first read of the running sequence, so the menu click has added
  // nothing.
  EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(MessagesTest, ReadOrRemovedIsRaisedAtMostOncePerSecond) {
  int raised = 0;
  page->OnMessageReadedOrRemoved.Listen([&](const std::string&) { ++raised; });
  page->MessageReadedOrRemoved("1");
  Wait(0.5);
  // Falls 0.5 seconds after the first event and is dropped for good: the total ends at 2, not 3.
  // The third call comes at 1.1 seconds, only 0.6 after the dropped one, and is raised, so the
  // second is measured from the last event raised and not from the last call.
  page->MessageReadedOrRemoved("2");
  EXPECT_EQ(raised, 1);
  Wait(0.6);
  page->MessageReadedOrRemoved("3");
  EXPECT_EQ(raised, 2);
}

TEST_F(MessagesTest, TheQuoteOfAnAnswerNamesTheSender) {
  Load(Messages(1));
  std::string quote;
  page->items[0]->answer = [&](const std::string&, const std::string&, const std::string& q) { quote = q; };
  page->items[0]->Answer();
  // The leading blank line keeps the quote apart from the answer, which is put in front of it when
  // the message is sent.
  EXPECT_EQ(quote, "\n\nОтправитель 1 писал(a):\nТекст 1");
}

// ---- writers

class WritersTest : public MessagingFixture {};

TEST_F(WritersTest, ThePopupSendsTextAndQuoteAndRefusesAnEmptyText) {
  auto& popup = messaging_ui::BuildSendMessagePopup(scene->Root(), theme);
  Frame();
  popup.WriteMessage("5", "Анна", "\n\nцитата");
  EXPECT_TRUE(popup.GetNode().ActiveSelf());
  // The quote by itself is not a text: with an empty input the popup refuses, although a quote is
  // waiting to be sent.
  popup.Send();
  EXPECT_TRUE(Pending().empty());
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].infoText, "Не добавлен текст");
  popup.Input->SetText("Привет");
  popup.Send();
  const size_t i = Only();
  EXPECT_TRUE(Sent(i, OpCode::send_message));
  EXPECT_EQ(Value(i, "receiver_user_id"), "5");
  // The percent-encoded UTF-8 of the typed word, two line breaks (%0A%0A) and the quote, in that
  // order.
  EXPECT_EQ(Value(i, "message"),
            "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82%0A%0A%D1%86%D0%B8%D1%82%D0%B0%D1%82%D0%B0");
  Ok(i, "{}");
  EXPECT_EQ(popup.Input->GetText(), "");
  EXPECT_FALSE(popup.GetNode().ActiveSelf());
}

TEST_F(WritersTest, AnUnregisteredUserIsAskedToFinishRegistration) {
  auto& popup = messaging_ui::BuildSendMessagePopup(scene->Root(), theme);
  int asked = 0;
  popup.checkRegistration = [&] {
    // Returning false stands for an unregistered user. WriteMessage asks once and then leaves the
    // popup closed.
    ++asked;
    return false;
  };
  popup.WriteMessage("5", "Анна", "");
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(popup.GetNode().ActiveSelf());
}

TEST_F(WritersTest, TheSupportFormNeedsATextAndATheme) {
  auto& content = scene->Root().CreateChild("Content");
  content.SetActive(false);  // as on its page: the picker button wakes once the page shows
  auto& form = messaging_ui::BuildSupportForm(content, scene->Root(), "SupportForm", "Поддержка", theme);
  content.SetActive(true);
  Frame();
  form.SetThemes({{"Вопрос", "1"}, {"Жалоба", "3"}});
  // Neither a text nor a theme is there yet, and the text is what gets reported, so it is checked
  // first. The second Send has a text and gets as far as the missing theme.
  form.Send();
  form.Input->SetText("Помогите");
  form.Send();
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(shell.popups[0].infoText, "Не добавлен текст");
  EXPECT_EQ(shell.popups[1].infoText, "Не выбрана тема");
  EXPECT_TRUE(Pending().empty());
  // Index 0 means that nothing is chosen, so the themes begin at 1 and index 2 is "Жалоба" with id
  // "3". After a successful send the picker goes back to 0.
  form.ResonPicker->SetByIndex(2);
  ASSERT_EQ(form.ResonPicker->SelectedIndex(), 2);
  form.Send();
  const size_t i = Only();
  EXPECT_EQ(Value(i, "receiver_user_id"), "0");
  EXPECT_EQ(Value(i, "theme_id"), "3");
  // The button is off while the request is out, so a second tap cannot send the same message
  // twice. The reply turns it on again.
  EXPECT_FALSE(form.SendBtn->Interactable());
  Ok(i, "{}");
  EXPECT_EQ(form.Input->GetText(), "");
  EXPECT_EQ(form.ResonPicker->SelectedIndex(), 0);
  EXPECT_TRUE(form.SendBtn->Interactable());
}

// ---- news

struct NewsCase {
  size_t characters;
  bool cut;
  float popupHeight;
};

class NewsText : public ::testing::TestWithParam<NewsCase> {};

TEST_P(NewsText, CutsAfter100CharactersAndSizesThePopup) {
  const auto& c = GetParam();
  std::string text;
  // A two-byte letter, so the limit of 100 has to be counted in characters.
  for (size_t i = 0; i < c.characters; ++i) text += "ж";
  const std::string shown = NewsUIItem::ShortText(text, 100);
  EXPECT_EQ(shown == text, !c.cut);
  if (c.cut) {
    // 100 letters are kept and three dots added. The popup height below is taken from the full
    // text, not from this shortened one.
    EXPECT_EQ(CharacterCount(shown), 103u);
  }
  EXPECT_FLOAT_EQ(NewsUIItem::PopupHeight(text), c.popupHeight);
}

// The heights fit 1200 plus 2 for each character: 0 gives 1200, 100 gives 1400 and 101 gives 1402.
// 700 characters would come to 2600 and are held at 2400.
INSTANTIATE_TEST_SUITE_P(Lengths, NewsText,
                         ::testing::Values(NewsCase{100, false, 1400}, NewsCase{101, true, 1402},
                                           NewsCase{700, true, 2400}, NewsCase{0, false, 1200}));

}  // namespace
}  // namespace lumora::test
