#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/protocol/json.h"
#include "engine/core/event.h"
#include "plays/wheel_rotor.h"

namespace engine {
class Label;
}

namespace lumora {

class PopupBase;
class SoundSource;

// The wheel of fortune: loads the wheel's sectors, sends the spin and turns the wheel until it
// rests on the sector of the prize the back end chose. Sits beside the popup it belongs to.
class WheelOfFortunePopup : public BaseRequest {
 public:
  using WheelItems = WheelItem;

  // Phase 1: ten turns speeding up; phase 2: three more turns and the landing angle, slowing down.
  static constexpr double kPhase1Turn = 3600, kPhase1Seconds = 2;
  static constexpr double kPhase2ExtraTurn = 1080, kPhase2Seconds = 13;
  static constexpr double kTickInterval = 0.11;
  static constexpr float kPointerSwing = -45;
  static constexpr double kPointerSeconds = 0.1;

  WheelOfFortunePopup();

  engine::Label* wheelTitle = nullptr;
  std::string wheelId;
  bool canWeTurn = false;
  WheelRotor* wheel = nullptr;
  WheelPointer* picker = nullptr;
  SoundSource* pickerSound = nullptr;
  engine::Event<> OnGetwheel;
  std::vector<WheelItems> wheelItems;
  PopupBase* popup = nullptr;  // the popup this wheel is shown in

  Json prizes = Json::array();
  std::string answer;
  std::string prize;
  float winAngle = 0;

  int prevSector = 0;
  int cursector = 0;
  double lastWheelTick = 0;

  // The medium haptic tap of a pointer tick; the platform sets it (nothing on a desktop).
  static inline std::function<void()> MediumHaptic;

  void RequestInfo();
  void OnSpinButtonClicked();
  void OnCloseClicked();
  void Respond(const ServerRespond& respond);
  void SpinWheel();
  void OnWheelUpdate();
  void InitContent(const Json& reply);

  bool IsSpinning() const { return spinning_; }
  // Where phase 2 ends, in turned degrees (known once phase 1 is over).
  double LandingTurn() const { return landing_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  void HandleSpinReply(const Json& reply);
  void SwingPointer();
  void ShowResult();

  bool spinning_ = false;
  double landing_ = 0;
  engine::TaskId pointerTween_ = 0;
};

}  // namespace lumora
