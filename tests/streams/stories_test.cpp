// The story viewer: the timeline counts only the time a story is shown, taps move between
// stories and groups, and the quiz sends its answers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "streams/stories_controller.h"
#include "tests/media/media_fixture.h"
#include "tests/streams/streams_fixture.h"

namespace lumora::test {
namespace {

// Makes a record as the back end sends it, with the duration as text and no button. The "/story"
// in the picture's address is what ServePictures looks for.
Json Story(const std::string& id, const std::string& duration) {
  return Json{{"id", id},          {"duration", duration}, {"media_url", "http://m/story" + id + ".png"},
              {"button_link", ""}, {"button_page", ""},    {"button_page_param", ""}};
}

class StoriesTest : public StreamsFixture {
 protected:
  void SetUp() override {
    StreamsFixture::SetUp();
    page = &ui::BuildTitledPage(scene->Root(), PageBase::ScreenType::Stories, "Истории", theme);
    stories = &BuildStoriesPage(*page, theme);
    // Records the group id the viewer passes on when it runs past its last story.
    stories->OpenNextStories = [this](const std::string& g) { nextGroups.push_back(g); };
    page->GetNode().SetActive(true);
    Frame();
  }
  void Reply(const Json& list) {
    // The group is "1" in each reply, which is why the next-group test expects that id.
    stories->RequestInfo("1");
    // at(0) throws if the request was not sent, so a missing request fails the test here.
    Ok(PendingOp(OpCodeIndex(OpCode::get_stories_from_group)).at(0), Json{{"stories", list}}.dump());
  }
  // Serves every picture download asked for so far and waits, without moving the clock, until shown.
  void ServePictures() {
    // Encoded once and reused by every later call.
    static const std::string png = EncodePicture(8, 8, {200, 0, 0, 255});
    Wait(0.1);  // a story's loader starts its download a moment after it is shown
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (!http.sent[i].finished && http.sent[i].request.url.find("/story") != std::string::npos)
        http.Answer(i, png);
    // The limit is in real time because the test clock stands still here. Without it a picture
    // that never becomes ready would hang the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stories->addedStories.at(stories->currentIndex)->MediaReady() &&
           std::chrono::steady_clock::now() < deadline) {
      scene->Frame();
      std::this_thread::yield();
    }
    // A fatal failure in a helper returns from the helper alone; the calling test goes on.
    ASSERT_TRUE(stories->addedStories.at(stories->currentIndex)->MediaReady());
  }
  // The durations are 5, 3 and 4 seconds; the timing tests count on the 5 of the first story.
  Json Three() { return Json::array({Story("1", "5"), Story("2", "3"), Story("3", "4")}); }
  // Gives the id of the first active story, or "" when none is shown.
  std::string Shown() {
    for (auto* s : stories->addedStories)
      if (s->GetNode().ActiveSelf()) return s->storyId;
    return "";
  }

  PageWithSubPages* page = nullptr;
  StoriesController* stories = nullptr;
  std::vector<std::string> nextGroups;
};

TEST_F(StoriesTest, OpeningAGroupSendsItsId) {
  stories->RequestInfo("7");
  size_t i = PendingOp(OpCodeIndex(OpCode::get_stories_from_group)).at(0);
  // The whole list is compared, so the request may carry no other field.
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{{"group_id", "7"}}));
}

TEST_F(StoriesTest, AStoryAdvancesAfterItsDurationOfBeingShownNotCountingLoadingOrPauses) {
  Reply(Three());
  ASSERT_EQ(stories->addedTimeLine.size(), 3u);
  EXPECT_EQ(Shown(), "1");
  Wait(8);  // the picture is still loading: the clock of the story does not run
  EXPECT_EQ(stories->currentIndex, 0);
  EXPECT_EQ(stories->addedTimeLine[0]->Scale(), 0);
  ServePictures();
  Wait(2.5);
  // 2.5 of 5 seconds is half the line; the tolerance takes up the size of the frame steps.
  EXPECT_NEAR(stories->addedTimeLine[0]->Scale(), 0.5, 0.02);
  stories->PauseStory(true);
  // Far more than the 2.5 seconds left, so a clock running during the pause would have moved to
  // the next story.
  Wait(10);
  EXPECT_EQ(stories->currentIndex, 0);
  stories->PauseStory(false);
  // 2.5 + 2.4 = 4.9 seconds shown, just short of 5. The 0.2 that follows makes 5.1 and brings the
  // second story.
  Wait(2.4);
  EXPECT_EQ(stories->currentIndex, 0);
  Wait(0.2);
  EXPECT_EQ(stories->currentIndex, 1);
  EXPECT_EQ(Shown(), "2");
  // The line of a finished story stays full.
  EXPECT_EQ(stories->addedTimeLine[0]->Scale(), 1);
}

TEST_F(StoriesTest, PreviousOnTheFirstRestartsItAndNextOnTheLastOpensTheNextGroup) {
  Reply(Three());
  ServePictures();
  // Two seconds in, so that a restart shows as a return to zero.
  Wait(2);
  stories->PrevStory();
  EXPECT_EQ(stories->currentIndex, 0);
  EXPECT_EQ(stories->addedTimeLine[0]->Scale(), 0);
  EXPECT_EQ(stories->Elapsed(), 0);
  stories->NextStory();
  // Two steps from the first story reach index 2, the last one.
  stories->NextStory();
  EXPECT_EQ(Shown(), "3");
  stories->PrevStory();
  EXPECT_EQ(Shown(), "2");
  // Stepping back empties the line of the story that was left.
  EXPECT_EQ(stories->addedTimeLine[2]->Scale(), 0);
  stories->NextStory();
  EXPECT_TRUE(nextGroups.empty());
  stories->NextStory();
  // The viewer hands over the id of the group it is showing, and the caller finds the one after
  // it. The index is back at 0 afterwards.
  EXPECT_EQ(nextGroups, (std::vector<std::string>{"1"}));
  EXPECT_EQ(stories->currentIndex, 0);
}

TEST_F(StoriesTest, RepliesWithoutStoriesOrWithBadRecordsShowNothingAndDoNotCrash) {
  // The second list has entries, but none is an object, so it must end like the empty one: no
  // stories and no running flow.
  for (const Json& list : {Json::array(), Json::array({1, "x", nullptr})}) {
    Reply(list);
    EXPECT_TRUE(stories->addedStories.empty());
    EXPECT_FALSE(stories->FlowRunning());
  }
  stories->RequestInfo("1");
  // Here "stories" is a text instead of an array.
  Ok(PendingOp(OpCodeIndex(OpCode::get_stories_from_group)).at(0), R"({"stories":"none"})");
  EXPECT_TRUE(stories->addedStories.empty());
  // With no stories loaded, both steps must do nothing instead of indexing an empty list.
  stories->NextStory();
  stories->PrevStory();
}

TEST_F(StoriesTest, TheQuizShowsUpToTwoAnswersAndAFreeTextOnlyWhenAllowed) {
  struct Case {
    const char* name;
    Json answers;
    bool custom;
    bool answersShown, left, right;
  };
  // The rows cover no answers, a single one on the left button, and three, of which only the first
  // two get a button.
  const Case cases[] = {
      {"none", Json::array(), false, false, false, false},
      {"one", Json::array({{{"id", "11"}, {"text", "Да"}}}), true, true, true, false},
      {"three",
       Json::array(
           {{{"id", "11"}, {"text", "Да"}}, {{"id", "12"}, {"text", "Нет"}}, {{"id", "13"}, {"text", "?"}}}),
       false, true, true, true},
  };
  for (const auto& c : cases) {
    Json s = Story("5", "5");
    s["question"] = "Вопрос?";
    s["answers"] = c.answers;
    // The flag travels as the text "1" or "0", not as a JSON boolean.
    s["allow_custom_answer"] = c.custom ? "1" : "0";
    // Each reply replaces the stories of the case before, so at(0) is the story just built.
    Reply(Json::array({s}));
    QuizController* quiz = stories->addedStories.at(0)->quizController;
    EXPECT_TRUE(quiz->QuestionBlock->ActiveSelf()) << c.name;
    EXPECT_EQ(quiz->AnswerButtonsBlock->ActiveSelf(), c.answersShown) << c.name;
    EXPECT_EQ(quiz->LeftButton->ActiveSelf(), c.left) << c.name;
    EXPECT_EQ(quiz->RightButton->ActiveSelf(), c.right) << c.name;
    EXPECT_EQ(quiz->CustomAnswerBlock->ActiveSelf(), c.custom) << c.name;
    EXPECT_FALSE(quiz->SucceedBlock->ActiveSelf()) << c.name;
    if (c.right) {
      // The right button takes the second answer, 12; the third, 13, appears nowhere.
      EXPECT_EQ(quiz->rightButtonId, "12") << c.name;
    }
  }
  // A story without a question has no quiz.
  Reply(Json::array({Story("6", "5")}));
  EXPECT_FALSE(stories->addedStories.at(0)->quizController->QuestionBlock->ActiveSelf());
}

// A long answer makes both answer buttons taller, its text whole, and the quiz holds them.
TEST_F(StoriesTest, ALongQuizAnswerGrowsItsButtons) {
  std::string longAnswer;
  // Twelve times 14 characters make 168, too long for one line of a button.
  for (int i = 0; i < 12; ++i) longAnswer += "длинный ответ ";
  Json s = Story("5", "5");
  s["question"] = "Вопрос?";
  s["answers"] = Json::array({{{"id", "11"}, {"text", longAnswer}}, {{"id", "12"}, {"text", "Нет"}}});
  s["allow_custom_answer"] = "0";
  Reply(Json::array({s}));
  // Layout may need more than one pass, since the text's height depends on its width and the
  // buttons' height on the text.
  for (int i = 0; i < 3; ++i) Frame();
  // The node is named after the story's id, so this path holds only for story "5".
  engine::Node& quiz = *page->GetNode().Find("Body/Stories/Story5/Overlay/Quiz");
  const engine::Rect left = engine::WorldRect(*quiz.Find("Answers/LeftBtn"));
  const engine::Rect right = engine::WorldRect(*quiz.Find("Answers/RightBtn"));
  EXPECT_GT(left.h, theme.buttonHeight);
  EXPECT_FLOAT_EQ(right.h, left.h) << "the row keeps its buttons one height";
  EXPECT_FLOAT_EQ(right.w, left.w) << "a long answer took more of the row";
  engine::Node& text = *quiz.Find("Answers/LeftBtn/Text");
  const engine::Rect box = engine::WorldRect(text);
  // The height the text needs at its actual width must fit its box; 0.01 allows for float
  // rounding.
  EXPECT_LE(text.GetComponent<engine::Label>()->PreferredHeight(box.w), box.h + 0.01f) << "the answer is cut";
  const engine::Rect panel = engine::WorldRect(quiz);
  // y + h is the far edge of each rectangle, so growing buttons must make the panel grow with
  // them.
  EXPECT_LE(left.y + left.h, panel.y + panel.h + 0.01f) << "the answers leave the quiz";
}

TEST_F(StoriesTest, AnswersAreSentAndThankedOnlyWhenTheBackEndTookThem) {
  Json s = Story("5", "5");
  s["question"] = "Вопрос?";
  s["answers"] = Json::array({{{"id", "11"}, {"text", "Да"}}, {{"id", "12"}, {"text", "Нет"}}});
  s["allow_custom_answer"] = "1";
  Reply(Json::array({s}));
  QuizController* quiz = stories->addedStories.at(0)->quizController;
  const std::string wire = OpCodeIndex(OpCode::stories_quiz_answer);

  quiz->CommentMessage->SetText("");
  quiz->Send();  // empty: nothing goes
  EXPECT_TRUE(PendingOp(wire).empty());
  quiz->CommentMessage->SetText("Свой & ответ");
  quiz->Send();
  size_t i = PendingOp(wire).at(0);
  EXPECT_FALSE(IsGet(i));
  EXPECT_EQ(KeysOf(i), (std::vector<std::string>{"story_id", "answer_id", "answer_text"}));
  // A free text is sent with answer id "0", which marks that no button was chosen.
  EXPECT_EQ(DataOf(i)[1].second, "0");
  // The field is cleared on sending, before the back end has answered.
  EXPECT_EQ(quiz->CommentMessage->GetText(), "");
  Error(i, 4);
  // After an error no thanks are shown, and the quiz can still be answered, as the click below
  // does.
  EXPECT_FALSE(quiz->SucceedBlock->ActiveSelf());

  // Goes through the real button in the page's tree, so its wiring to the quiz is tested too.
  page->GetNode()
      .Find("Body/Stories/Story5/Overlay/Quiz/Answers/RightBtn")
      ->GetComponent<engine::Button>()
      ->onClick();
  // The failed request is no longer pending, so index 0 is now the button's answer.
  i = PendingOp(wire).at(0);
  // A button sends its id together with its text, percent-encoded as UTF-8: the last value is
  // "Нет".
  EXPECT_EQ(DataOf(i), (std::vector<std::pair<std::string, std::string>>{
                           {"story_id", "5"}, {"answer_id", "12"}, {"answer_text", "%D0%9D%D0%B5%D1%82"}}));
  Ok(i);
  EXPECT_TRUE(quiz->SucceedBlock->ActiveSelf());
  // Once the answer is accepted, both ways of answering are hidden, so it cannot be given twice
  // from this view.
  EXPECT_FALSE(quiz->AnswerButtonsBlock->ActiveSelf());
  EXPECT_FALSE(quiz->CustomAnswerBlock->ActiveSelf());
}

TEST_F(StoriesTest, TheLinkButtonOpensTheAddressElseTheAppPage) {
  Json a = Story("1", "5"), b = Story("2", "5"), c = Story("3", "5");
  // The three stories have a link, an app page with a parameter, and neither.
  a["button_link"] = "https://x.example/";
  b["button_page"] = "Winners";
  b["button_page_param"] = "p";
  Reply(Json::array({a, b, c}));
  std::vector<std::string> opened;
  for (auto* s : stories->addedStories) {
    // Both ways out write to the same list, so one comparison shows which was taken and in what
    // order.
    s->openUrl = [&](const std::string& u) { opened.push_back("url " + u); };
    s->openPage = [&](const std::string& p, const std::string& q) {
      opened.push_back("page " + p + " " + q);
    };
    s->OnLinkButton();
  }
  // Three presses give two entries: the third story has no target, so its press opens nothing, and
  // its button block is hidden.
  EXPECT_EQ(opened, (std::vector<std::string>{"url https://x.example/", "page Winners p"}));
  EXPECT_TRUE(stories->addedStories[0]->ButtonBlock->ActiveSelf());
  EXPECT_FALSE(stories->addedStories[2]->ButtonBlock->ActiveSelf());
}

}  // namespace
}  // namespace lumora::test
