/*
 * Walks the user through a play's questions and gathers the answers for the registration.
 * SetQuestions takes a new play's list, CheckQuiz opens the popup, and Next stores an answer and
 * either shows the following question or calls onAnswered. The answers stay in place after the
 * last question, so ResultJson has to be read before ResetQuiz or Close clears them.
 */
#include "plays/play_quiz_flow.h"

#include "engine/core/log.h"
#include "engine/ui/text_target.h"
#include "plays/play_helpers.h"
#include "plays/play_rulles_ui.h"
#include "services/localization_model.h"
#include "ui/pickers.h"
#include "ui/popup_base.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }
std::string Form(const Json& reply, std::string_view key) { return TextFormAt(reply, key).value_or(""); }

void Set(engine::TextTarget* target, std::string text) {
  if (target) target->SetText(std::move(text));
}

const Json kNoList = Json::array();

const Json& ListAt(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  return v && v->is_array() ? *v : kNoList;
}

}  // namespace

void PlayQuizFlow::SetQuestions(const Json& list) {
  questionIndex = 0;
  questions = list.is_array() ? list : Json::array();
  InitQuestion();
}

void PlayQuizFlow::CheckQuiz() {
  if (questions.is_array() && !questions.empty()) {
    // Drops the answers of an abandoned try, which would otherwise be sent along with the new
    // ones.
    ResetQuiz();
    if (quizBlock) {
      quizBlock->Show();
      return;
    }
    engine::Log("[LOG][PLAY] a quiz without a quiz block; registering without answers");
  }
  if (onAnswered) onAnswered();
}

void PlayQuizFlow::InitQuestion() {
  if (!questions.is_array() || questions.empty()) return;
  // Next leaves the index equal to the size after the last question, so the range is checked
  // before indexing.
  if (questionIndex < 0 || questionIndex >= static_cast<int>(questions.size())) return;
  const Json& q = questions[static_cast<size_t>(questionIndex)];
  // An entry that is no object is shown as a question with empty texts; the const reference keeps
  // the temporary alive.
  const Json& question = q.is_object() ? q : Json::object();
  Set(Amount, FormatLooked(L("Вопрос {0} / {1}"), questionIndex + 1, questions.size()));
  Set(QuestionText, Form(question, "title"));
  curQuestionID = Form(question, "question_id");
  Set(AnswerText, L("Ответьте на вопрос"));
  if (answerPicker) {
    // The prompt comes first with an empty id. Next relies on this: an empty id means nothing is
    // chosen, and more than one entry means there are real answers.
    std::vector<PickerData> choices{{L("Ответьте на вопрос"), ""}};
    for (const auto& a : ListAt(question, "answers"))
      if (a.is_object()) choices.push_back({Form(a, "title"), Form(a, "answer_id")});
    // Without this the previous question's choice could pass as the answer to this one.
    answerPicker->selectedData = {};
    answerPicker->AddNewData(std::move(choices));
    if (answerPicker->OutSideText()) answerPicker->SetByIndex(0);
  }
  const bool last = questionIndex + 1 >= static_cast<int>(questions.size());
  Set(NextBtnText, last ? L("ОТВЕТИТЬ И УЧАСТВОВАТЬ") : L("ДАЛЕЕ"));
}

void PlayQuizFlow::Next() {
  if (!questions.is_array() || questions.empty()) return;
  const std::string answer = answerPicker ? answerPicker->selectedData.id : "";
  // A question that offers answers wants one; one without answers goes on without.
  if (answer.empty() && answerPicker && answerPicker->data.size() > 1) {
    ShowPlayPopup(L("Внимание!"), L("Выберите ответ на вопрос"));
    return;
  }
  // A question without answers is stored too, with an empty answer_id, so it still appears in the
  // result.
  AnswersCollection.push_back({curQuestionID, answer});
  ++questionIndex;
  if (questionIndex < static_cast<int>(questions.size())) {
    InitQuestion();
    return;
  }
  if (onAnswered) onAnswered();
}

void PlayQuizFlow::ResetQuiz() {
  questionIndex = 0;
  AnswersCollection.clear();
  InitQuestion();
}

void PlayQuizFlow::Close() {
  if (quizBlock) quizBlock->Hide();
  ResetQuiz();
}

// Gives an array in the order of answering, such as [{"question_id":"7","answer_id":"21"}], or an
// empty array when nothing was answered.
std::string PlayQuizFlow::ResultJson() const {
  Json answers = Json::array();
  for (const auto& a : AnswersCollection)
    answers.push_back(Json{{"question_id", a.question_id}, {"answer_id", a.answer_id}});
  return Dump(answers);
}

}  // namespace lumora
