#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One segment of the timeline bar on top of the stories.
class TimeLineStoryController : public engine::Component {
 public:
  std::string duration;
  engine::Node* line = nullptr;  // the filled part; its width follows the scale

  void SetScale(float x);
  float Scale() const { return scale_; }

 private:
  float scale_ = 0;
};

// A story's question with up to two answer buttons and an optional free-text answer.
class QuizController : public engine::Component {
 public:
  engine::Node* QuestionBlock = nullptr;
  engine::Label* QuestionText = nullptr;
  engine::Node* AnswerButtonsBlock = nullptr;
  engine::Node* LeftButton = nullptr;
  engine::Node* RightButton = nullptr;
  engine::Label* LeftButtonText = nullptr;
  engine::Label* RightButtonText = nullptr;
  std::string leftButtonId, rightButtonId;
  engine::Node* CustomAnswerBlock = nullptr;
  engine::InputField* CommentMessage = nullptr;
  engine::Button* button = nullptr;  // sends the free text
  engine::Node* SucceedBlock = nullptr;
  std::function<void(const std::string& answerId, const std::string& text)> onSend;
  engine::Event<> OnShow, OnHide;

  void SetQuiz(const std::string& question, const Json& answers, bool allowCustomAnswer);
  void LeftClick();
  void RightClick();
  void Send();
  void ShowSucceedBlock();
  void Show();
  void CancelMessage();
  void HideAnimatorEvent();
};

// One story: its picture or video, its link button and its quiz.
class StoryController : public BaseRequest {
 public:
  std::string storyId;
  ImageLoader* imageLoader = nullptr;
  engine::Node* ButtonBlock = nullptr;
  engine::Button* LinkButton = nullptr;
  QuizController* quizController = nullptr;
  // The scene's ways out: the browser and the app's pages.
  std::function<void(const std::string& url)> openUrl;
  std::function<void(const std::string& page, const std::string& param)> openPage;

  void SetData(const std::string& id, const std::string& media, const std::string& buttonUrl,
               const std::string& buttonPage, const std::string& buttonPageParam);
  void OnLinkButton();
  void OnSend(const std::string& answerId, const std::string& text);
  // The picture has been shown, or the video is prepared.
  bool MediaReady() const;
  bool IsVideo() const;
  void TryPlayVideo();

 protected:
  void OnEnable() override;

 private:
  std::string media_, buttonUrl_, buttonPage_, buttonPageParam_;
  bool pictureShown_ = false;
};

// The stories page: one group's stories one after another, each for its own duration.
class StoriesController : public BaseRequest {
 public:
  std::string groupId;
  std::vector<TimeLineStoryController*> addedTimeLine;
  std::vector<StoryController*> addedStories;
  int currentIndex = 0;
  bool isPaused = false;

  // Set by the scene.
  std::function<TimeLineStoryController&()> timeLineTemplate;
  std::function<StoryController&()> storyTemplate;
  // The group after this one, or the main page after the last (the home page's list).
  std::function<void(const std::string& groupId)> OpenNextStories;

  void RequestInfo(const std::string& group);
  void Respond(const Json& reply);
  void ChangeActiveStory(int index);
  void NextStory();
  void PrevStory();
  void PauseStory(bool paused);
  void StopFlow() { flowRunning_ = false; }
  bool FlowRunning() const { return flowRunning_; }
  double Elapsed() const { return elapsed_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void BuildStories(const Json& reply);
  void StartFlow();
  bool flowRunning_ = false;
  double elapsed_ = 0, total_ = 0;
};

}  // namespace lumora
