#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"

namespace engine {
class TextTarget;
}

namespace lumora {

class PickerDataController;
class PopupBase;

// The play's quiz before the registration: one question at a time in the quiz popup, the
// answers collected in order; the last answer registers.
class PlayQuizFlow : public engine::Component {
 public:
  struct AnswerProp {
    std::string question_id;
    std::string answer_id;
    bool operator==(const AnswerProp&) const = default;
  };

  Json questions = Json::array();
  int questionIndex = 0;
  std::string curQuestionID;
  std::vector<AnswerProp> AnswersCollection;

  // Scene references; any may be null.
  PopupBase* quizBlock = nullptr;
  engine::TextTarget* Amount = nullptr;
  engine::TextTarget* QuestionText = nullptr;
  engine::TextTarget* AnswerText = nullptr;
  engine::TextTarget* NextBtnText = nullptr;
  PickerDataController* answerPicker = nullptr;

  // Runs when the last question is answered (or at once when there is no quiz).
  std::function<void()> onAnswered;

  // A new play's questions (anything but a list is none).
  void SetQuestions(const Json& list);
  // Starts the quiz from its first question; with no questions goes straight on.
  void CheckQuiz();
  void InitQuestion();
  void Next();
  void ResetQuiz();
  // Closes the popup; the next try starts over.
  void Close();
  // The answers as the registration sends them.
  std::string ResultJson() const;
};

}  // namespace lumora
