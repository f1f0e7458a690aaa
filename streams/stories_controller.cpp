/*
 * Plays a group of stories in order, with a progress segment, a picture or video, and an optional
 * quiz for each. RequestInfo asks the server for the group, and the reply goes through Respond to
 * BuildStories, which fills two parallel lists, and then to StartFlow. Update advances the clock
 * once the current media is ready and calls NextStory when the time is up; after the last story
 * OpenNextStories takes over. Quiz answers travel from QuizController through onSend to
 * StoryController, which posts them and shows the success block when the reply arrives.
 */
#include "streams/stories_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"

namespace lumora {

// ---- TimeLineStoryController

void TimeLineStoryController::SetScale(float x) {
  // The frame that ends a story usually overshoots, for example 5.02 s of 5 s, and the clamp keeps
  // the segment from growing past its full width.
  scale_ = std::clamp(x, 0.0f, 1.0f);
  if (!line) return;
  line->Rect().anchorMax.x = scale_;
  line->MarkLayoutDirty();
}

// ---- QuizController

void QuizController::SetQuiz(const std::string& question, const Json& answers, bool allowCustomAnswer) {
  if (QuestionBlock) QuestionBlock->SetActive(!question.empty());
  if (QuestionText) QuestionText->SetText(question);
  // Anything but an array counts as no answers, which hides the button block.
  const bool list = answers.is_array();
  const size_t count = list ? answers.size() : 0;
  if (AnswerButtonsBlock) AnswerButtonsBlock->SetActive(count > 0);
  auto fill = [&answers, count](size_t i, engine::Node* node, engine::Label* text, std::string& id) {
    const bool has = i < count && answers[i].is_object();
    if (node) node->SetActive(has);
    // The id and the label are cleared for a missing answer too, so nothing from an earlier quiz
    // can be sent.
    id = has ? TextFormAt(answers[i], "id").value_or("") : std::string();
    if (text) text->SetText(has ? TextFormAt(answers[i], "text").value_or("") : std::string());
  };
  // Further answers are not shown: there are two buttons.
  fill(0, LeftButton, LeftButtonText, leftButtonId);
  fill(1, RightButton, RightButtonText, rightButtonId);
  if (CustomAnswerBlock) CustomAnswerBlock->SetActive(allowCustomAnswer);
  if (SucceedBlock) SucceedBlock->SetActive(false);
}

void QuizController::LeftClick() {
  if (onSend) onSend(leftButtonId, LeftButtonText ? LeftButtonText->GetText() : std::string());
}

void QuizController::RightClick() {
  if (onSend) onSend(rightButtonId, RightButtonText ? RightButtonText->GetText() : std::string());
}

void QuizController::Send() {
  const std::string text = CommentMessage ? CommentMessage->GetText() : std::string();
  if (text.empty()) {
    engine::Log("[STORIES] empty answer not sent");
    return;
  }
  // A typed answer goes out under the id "0" with its text; the buttons send the id from the
  // server instead.
  if (onSend) onSend("0", text);
  if (CommentMessage) CommentMessage->SetText("");
  OnHide();
}

// Replaces the answer controls by the success block until SetQuiz sets them up again.
void QuizController::ShowSucceedBlock() {
  if (CustomAnswerBlock) CustomAnswerBlock->SetActive(false);
  if (AnswerButtonsBlock) AnswerButtonsBlock->SetActive(false);
  if (SucceedBlock) SucceedBlock->SetActive(true);
}

void QuizController::Show() {
  if (button) button->SetInteractable(true);
  OnShow();
}

void QuizController::CancelMessage() {
  if (CommentMessage) CommentMessage->SetText("");
  OnHide();
}

void QuizController::HideAnimatorEvent() {
  if (CustomAnswerBlock) CustomAnswerBlock->SetActive(false);
}

// ---- StoryController

void StoryController::OnEnable() {
  // Replies to other requests are ignored here. The onSend link below is what turns a quiz answer
  // into a request.
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::stories_quiz_answer) return;
    engine::Log("Server.OpCode.stories_quiz_answer");
    if (quizController) quizController->ShowSucceedBlock();
  };
  if (quizController)
    quizController->onSend =
        Guard([this](const std::string& id, const std::string& text) { OnSend(id, text); });
}

void StoryController::SetData(const std::string& id, const std::string& media, const std::string& buttonUrl,
                              const std::string& buttonPage, const std::string& buttonPageParam) {
  storyId = id;
  GetNode().SetName("Story" + id);
  media_ = media;
  buttonUrl_ = buttonUrl;
  buttonPage_ = buttonPage;
  buttonPageParam_ = buttonPageParam;
  // Reset before loading, so a picture from earlier data cannot make this story count as ready.
  // The check of CurUrl below serves the same end.
  pictureShown_ = false;
  if (imageLoader) {
    imageLoader->OnLoaded = Guard([this] { pictureShown_ = true; });
    imageLoader->LoadImage(media, false, false, true, false);
    // A cached picture is shown at once, before OnLoaded could be set for it.
    if (!imageLoader->Busy() && !imageLoader->isLoading && !imageLoader->Shown().Empty() &&
        imageLoader->CurUrl() == media)
      pictureShown_ = true;
    imageLoader->TryPlayVideo();
  }
  if (ButtonBlock) ButtonBlock->SetActive(!buttonUrl.empty() || !buttonPage.empty());
}

bool StoryController::IsVideo() const { return ImageLoader::IsVideo(media_); }

// Update holds the story's clock while this is false. A story without a loader is ready at once,
// as it has nothing to wait for.
bool StoryController::MediaReady() const {
  if (!imageLoader) return true;
  if (IsVideo()) return imageLoader->IsVideoPrepared();
  return pictureShown_;
}

void StoryController::TryPlayVideo() {
  if (imageLoader && IsVideo()) imageLoader->TryPlayVideo();
}

void StoryController::OnLinkButton() {
  // The web link wins when a story has both a link and a page.
  if (!buttonUrl_.empty()) {
    if (openUrl) openUrl(buttonUrl_);
  } else if (!buttonPage_.empty()) {
    if (openPage) openPage(buttonPage_, buttonPageParam_);
  }
}

void StoryController::OnSend(const std::string& answerId, const std::string& text) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::stories_quiz_answer);
  AddData("story_id", storyId);
  AddData("answer_id", answerId);
  AddData("answer_text", text);
  MakeRequest();
}

// ---- StoriesController

void StoriesController::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_stories_from_group) return;
    // A reply without data becomes an empty object, which Respond then treats as a group without
    // stories.
    const Json& reply = r.data ? *r.data : Json::object();
    engine::Log("respond " + Dump(reply));
    Respond(reply);
  };
}

void StoriesController::OnDisable() {
  // Update stays idle after this until StartFlow runs again; enabling the component alone does not
  // resume the story.
  flowRunning_ = false;
  for (auto* story : addedStories)
    if (story->imageLoader) story->imageLoader->TryStopVideo();
  BaseRequest::OnDisable();
}

void StoriesController::RequestInfo(const std::string& group) {
  groupId = group;
  currentIndex = 0;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_stories_from_group);
  AddData("group_id", groupId);
  MakeRequest();
}

void StoriesController::Respond(const Json& reply) {
  BuildStories(reply);
  if (addedStories.empty()) {
    engine::Log("[STORIES] the group has no stories");
    flowRunning_ = false;
    return;
  }
  // The user may have moved on while the request was under way, so index 4 with three stories
  // becomes 2. The empty case must be handled above, since the upper bound would be -1 and
  // std::clamp needs it not below the lower one.
  currentIndex = std::clamp(currentIndex, 0, static_cast<int>(addedStories.size()) - 1);
  ChangeActiveStory(currentIndex);
  StartFlow();
}

// Entry i of addedTimeLine belongs to entry i of addedStories, and the rest of the controller
// relies on that. Both get one entry per record, and a record that is not an object is skipped for
// both.
void StoriesController::BuildStories(const Json& reply) {
  for (auto* t : addedTimeLine) {
    t->GetNode().SetActive(false);
    t->GetNode().Destroy();
  }
  for (auto* s : addedStories) {
    s->GetNode().SetActive(false);
    s->GetNode().Destroy();
  }
  // The lists hold plain pointers to the nodes destroyed above, so they are emptied before any
  // early return.
  addedTimeLine.clear();
  addedStories.clear();
  if (!timeLineTemplate || !storyTemplate) return;
  const Json* stories = Find(reply, "stories");
  if (!stories || !stories->is_array()) {
    engine::Log("[STORIES] reply without a \"stories\" list");
    return;
  }
  for (const Json& record : *stories) {
    if (!record.is_object()) continue;
    auto text = [&record](const char* key) { return TextFormAt(record, key).value_or(""); };
    TimeLineStoryController& segment = timeLineTemplate();
    segment.duration = text("duration");
    segment.SetScale(0);
    addedTimeLine.push_back(&segment);
    StoryController& story = storyTemplate();
    // Stays hidden while its media loads; ChangeActiveStory later reveals the one to be shown.
    story.GetNode().SetActive(false);
    story.SetData(text("id"), text("media_url"), text("button_link"), text("button_page"),
                  text("button_page_param"));
    if (story.quizController) {
      // A story without a question gets an empty quiz, which hides the question, both buttons and
      // the custom answer block.
      if (Find(record, "question")) {
        const Json* answers = Find(record, "answers");
        story.quizController->SetQuiz(text("question"), answers ? *answers : Json::array(),
                                      text("allow_custom_answer") == "1");
      } else {
        story.quizController->SetQuiz("", Json::array(), false);
      }
    }
    addedStories.push_back(&story);
  }
}

// Activates one story and hides the others; an index outside the list hides them all.
void StoriesController::ChangeActiveStory(int index) {
  for (size_t i = 0; i < addedStories.size(); ++i)
    addedStories[i]->GetNode().SetActive(static_cast<int>(i) == index);
}

void StoriesController::StartFlow() {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(addedTimeLine.size())) {
    flowRunning_ = false;
    return;
  }
  // A duration that is not a whole number of seconds shows the story until the user moves on.
  total_ = static_cast<double>(ParseInt32(addedTimeLine[currentIndex]->duration).value_or(0));
  elapsed_ = 0;
  flowRunning_ = true;
  StoryController* story = addedStories[currentIndex];
  if (story->IsVideo() && story->MediaReady()) story->TryPlayVideo();
}

void StoriesController::Update() {
  if (!flowRunning_ || currentIndex >= static_cast<int>(addedStories.size())) return;
  // Neither loading nor a pause uses up the story's time, because both return before the clock is
  // advanced.
  if (!addedStories[currentIndex]->MediaReady()) return;
  if (isPaused) return;
  elapsed_ += DeltaTime();
  TimeLineStoryController* segment = addedTimeLine[currentIndex];
  // With a total of 5 s, 2 s elapsed gives 0.4. A total of zero or less keeps the segment empty
  // and the story open, and avoids dividing by zero.
  segment->SetScale(total_ > 0 ? static_cast<float>(elapsed_ / total_) : 0.0f);
  if (total_ > 0 && elapsed_ >= total_) {
    elapsed_ = 0;
    // Must stay the last step: it changes currentIndex and may run OpenNextStories, so segment may
    // no longer be the current one.
    NextStory();
  }
}

void StoriesController::NextStory() {
  // Stopped first and started again only by StartFlow, so the clock stands still once the last
  // story is over.
  flowRunning_ = false;
  if (currentIndex >= 0 && currentIndex < static_cast<int>(addedTimeLine.size()))
    addedTimeLine[currentIndex]->SetScale(1);
  if (currentIndex >= 0 && currentIndex < static_cast<int>(addedStories.size()) &&
      addedStories[currentIndex]->imageLoader)
    addedStories[currentIndex]->imageLoader->TryStopVideo();
  ++currentIndex;
  if (currentIndex < static_cast<int>(addedStories.size())) {
    ChangeActiveStory(currentIndex);
    StartFlow();
    return;
  }
  // With three stories, moving on from index 2 gives 3 and ends up here. The index is reset before
  // the callback, so a new group requested from it is not disturbed afterwards.
  currentIndex = 0;
  if (OpenNextStories) OpenNextStories(groupId);
}

void StoriesController::PrevStory() {
  flowRunning_ = false;
  if (currentIndex >= 0 && currentIndex < static_cast<int>(addedTimeLine.size()))
    addedTimeLine[currentIndex]->SetScale(0);
  // On the first story the index stays 0, so going back restarts that story.
  currentIndex = std::max(0, currentIndex - 1);
  // NextStory left this segment full, so it is emptied before the story runs again.
  if (currentIndex < static_cast<int>(addedTimeLine.size())) addedTimeLine[currentIndex]->SetScale(0);
  ChangeActiveStory(currentIndex);
  StartFlow();
}

// The flag outlasts a change of story: the next one also waits until this is called with false.
void StoriesController::PauseStory(bool paused) { isPaused = paused; }

}  // namespace lumora
