/*
 * Shows a play's progress and runs the lock on its join button. A lock starts a countdown routine
 * on registerBtn, which rewrites the caption about once a second and unlocks the button when it
 * ends. joinBtnDefText is the base of each countdown caption and what the caption returns to
 * afterwards. locked_ is kept apart from the button's own state, so SetLoading can switch the
 * button off and on without losing a lock.
 */
#include "plays/progress_block.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_target.h"
#include "plays/register_btn.h"

namespace lumora {
namespace {

// A whole value below 1e15 prints without a decimal part: 5.0 gives "5", 2.5 stays "2.5". The
// bound keeps the cast to int64_t in range.
std::string Shortest(double v) {
  if (!std::isfinite(v)) return "0";
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<int64_t>(v));
  return fmt::format("{}", v);
}

}  // namespace

double ProgressBlock::Decimal(const Json* value) {
  if (!value) return 0;
  if (value->is_number()) {
    double v = value->get<double>();
    return std::isfinite(v) ? v : 0;
  }
  if (!value->is_string()) return 0;
  std::string text = value->get<std::string>();
  if (text.empty() || text.size() > 64) return 0;
  for (char& c : text)
    if (c == ',') c = '.';
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "12,5" has become "12.5" and passes, while "5 km" stops at
  // the space and gives 0.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) {
    engine::Log("[LOG][PLAY] a progress value that is not a number");
    return 0;
  }
  return v;
}

std::string ProgressBlock::ProgressLine(double cur, double total, const std::string& unitsName) {
  return Shortest(cur) + " / " + Shortest(total) + " " + unitsName;
}

std::string ProgressBlock::AmountCorrect(const std::string& amount) {
  auto n = ParseInt64(amount);
  if (!n || *n < 0) return "раз";
  const int64_t d = *n % 10;
  // The last digit picks the form, but 6 to 20 are left out: 3 and 22 take the second form, 12
  // does not.
  if (d >= 2 && d <= 4 && !(*n >= 6 && *n <= 20)) return "разa";
  return "раз";
}

std::string ProgressBlock::CountdownCaption(const std::string& defText, int secLeft) {
  if (secLeft <= 0) return defText;
  if (secLeft < 60) return defText + " (" + fmt::format("{:02d}", secLeft) + " cек." + ")";
  if (secLeft < 3600) return defText + " (" + fmt::format("{:02d}:{:02d}", secLeft / 60, secLeft % 60) + ")";
  // 3725 seconds give 01:02:05.
  return defText + " (" +
         fmt::format("{:02d}:{:02d}:{:02d}", secLeft / 3600 % 24, secLeft % 3600 / 60, secLeft % 60) + ")";
}

void ProgressBlock::SetCaption(const std::string& text) {
  if (joinBtnText) joinBtnText->SetText(text);
}

void ProgressBlock::SetBtnText(const std::string& text) {
  // During a countdown the new text shows bare until the next tick adds the time to it.
  joinBtnDefText = text;
  SetCaption(text);
}

void ProgressBlock::SetProgress(double cur, double total, const std::string& unitsName) {
  const std::string line = ProgressLine(cur, total, unitsName);
  for (auto* t : progressTexts)
    if (t) t->SetText(line);
  if (progressslider) {
    // A zero total counts as no progress, which avoids dividing by it.
    const double share = total != 0 ? cur / total : 0;
    progressslider->SetValueWithoutNotify(static_cast<float>(std::isfinite(share) ? share : 0));
  }
}

void ProgressBlock::SetMultyRegistration(const Json* amountData, bool isProgressHiden) {
  if (!multiRegisterText) return;
  std::string amount = amountData ? TextForm(*amountData).value_or("") : "";
  if (amount.empty()) amount = "0";
  // The text is held by its TextTarget side, so the cast crosses to the Component side of the same
  // object to reach the node. If there is none, parent stays null and nothing is shown or hidden.
  auto* holder = dynamic_cast<engine::Component*>(multiRegisterText);
  engine::Node* parent = holder ? holder->GetNode().Parent() : nullptr;
  if (amount == "0") {
    if (parent) parent->SetActive(false);
    return;
  }
  if (parent) parent->SetActive(true);
  std::string text = "Вы уже зарегистрировались " + amount + " " + AmountCorrect(amount) +
                     "!\nКоличество регистраций не ограничено!";
  if (isProgressHiden) text += "\nДату розыгрыша определяешь ты!";
  multiRegisterText->SetText(text);
}

void ProgressBlock::UpdateBtn(int secLeft) { SetCaption(CountdownCaption(joinBtnDefText, secLeft)); }

void ProgressBlock::StopCountdown() {
  if (countdown_ && registerBtn) registerBtn->StopRoutine(countdown_);
  countdown_ = 0;
}

void ProgressBlock::BlockJoinBtn(int64_t secLeft) {
  locked_ = true;
  if (joinBtn) joinBtn->SetInteractable(false);
  // The old countdown goes first, or two routines would write the caption and the earlier one
  // could unlock too soon.
  StopCountdown();
  if (!registerBtn) return;
  countdown_ = registerBtn->StartRoutine(
      registerBtn->TimerFlow(secLeft, Guard([this](int left) { TimerFlowOnUpdateBtn(left); }), Guard([this] {
                               // Cleared before unlocking, so that StopCountdown inside UnlockBtn
                               // does not try to stop the routine that is making this very call.
                               countdown_ = 0;
                               TimerFlowOnComplete();
                             })));
}

void ProgressBlock::UnlockBtn() { UnlockBtn(joinBtnDefText); }

// btnName is shown this once; joinBtnDefText keeps its value for the next countdown.
void ProgressBlock::UnlockBtn(const std::string& btnName) {
  SetCaption(btnName);
  locked_ = false;
  if (joinBtn) joinBtn->SetInteractable(true);
  StopCountdown();
}

void ProgressBlock::CloseJoinBtn() {
  StopCountdown();
  SetCaption(joinBtnDefText);
  locked_ = true;
  if (joinBtn) joinBtn->SetInteractable(false);
}

void ProgressBlock::SetLoading(bool on) {
  if (joinBtn) joinBtn->SetInteractable(!on && !locked_);
}

}  // namespace lumora
