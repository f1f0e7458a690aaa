#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/scheduler.h"

namespace engine {
class Button;
class Slider;
class TextTarget;
}  // namespace engine

namespace lumora {

class RegisterBtn;

// The progress of a donation or multi-registration play with its join button, which a wait set
// by the back end can lock for a while.
class ProgressBlock : public engine::Component {
 public:
  engine::Button* joinBtn = nullptr;
  RegisterBtn* registerBtn = nullptr;  // on the join button
  engine::TextTarget* joinBtnText = nullptr;
  std::string joinBtnDefText;
  std::vector<engine::TextTarget*> progressTexts;
  engine::Slider* progressslider = nullptr;
  engine::TextTarget* multiRegisterText = nullptr;  // optional; its parent shows with it

  void SetBtnText(const std::string& text);
  void SetProgress(double cur, double total, const std::string& unitsName);
  // amountData: the reply's registers_count, or null when absent.
  void SetMultyRegistration(const Json* amountData, bool isProgressHiden);
  void UpdateBtn(int secLeft);
  void BlockJoinBtn(int64_t secLeft);
  void UnlockBtn();
  void UnlockBtn(const std::string& btnName);
  // A finished play takes no more registrations: locked with no countdown to unlock it.
  void CloseJoinBtn();
  // Not usable while the page loads; then back to what the lock says.
  void SetLoading(bool on);
  void TimerFlowOnUpdateBtn(int totalSeconds) { UpdateBtn(totalSeconds); }
  void TimerFlowOnComplete() { UnlockBtn(); }

  bool Locked() const { return locked_; }
  bool CountdownRunning() const { return countdown_ != 0; }

  // "раз" or "разa" (the last letter Latin) after a number of registrations.
  static std::string AmountCorrect(const std::string& amount);
  // cur + " / " + total + " " + unitsName, each number in its shortest form.
  static std::string ProgressLine(double cur, double total, const std::string& unitsName);
  // The join caption during a countdown.
  static std::string CountdownCaption(const std::string& defText, int secLeft);
  // A decimal from a reply value: a number, or text with "." or ","; anything else is 0.
  static double Decimal(const Json* value);

 private:
  void StopCountdown();
  void SetCaption(const std::string& text);
  engine::TaskId countdown_ = 0;
  bool locked_ = false;
};

}  // namespace lumora
