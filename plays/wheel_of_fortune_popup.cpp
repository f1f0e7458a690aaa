/*
 * Drives one wheel from loading its prizes to showing the result. A get_wheel reply fills the
 * sectors and allows a spin; a spin_wheel reply names the prize, which is looked up among those
 * sectors, so the wheel must be loaded before a spin can land. Two chained tweens then turn the
 * rotor, moving the pointer as sectors pass, and the answer text is shown when the second ends.
 * canWeTurn gates the button, while spinning_ keeps a second reply from starting another turn.
 */
#include "plays/wheel_of_fortune_popup.h"

#include <cmath>

#include "core/app_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/sounds.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"
#include "plays/mini_wheel_control.h"
#include "plays/wheel_art.h"
#include "ui/popup_base.h"
#include "ui/small_widgets.h"

namespace lumora {
namespace {

constexpr const char* kNoSectorText =
    "Не удалось показать выигрыш на колесе: такого приза нет среди секторов.";

// A source without a clip name is looked up under its node's name instead.
bool SoundPlaying(const SoundSource* source) {
  if (!source || !source->sounds) return false;
  return source->sounds->IsPlaying(source->clip.empty() ? source->GetNode().Name() : source->clip);
}

}  // namespace

WheelOfFortunePopup::WheelOfFortunePopup() { needPreloder = false; }

void WheelOfFortunePopup::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void WheelOfFortunePopup::OnDisable() {
  BaseRequest::OnDisable();
  // Closed mid-spin: the tweens stopped with the component.
  spinning_ = false;
  // SwingPointer stops whatever id is kept here, so a stale one must not outlive the stopped
  // tweens.
  pointerTween_ = 0;
  if (picker) picker->angle = 0;
}

void WheelOfFortunePopup::Start() { canWeTurn = true; }

void WheelOfFortunePopup::RequestInfo() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_wheel);
  // Kept in the member because the stored id is cleared when a spin is sent, and the spin must
  // name the wheel that was loaded.
  wheelId = AppData::WheelId();
  AddData("wheel_id", wheelId);
  MakeRequest();
}

void WheelOfFortunePopup::OnSpinButtonClicked() {
  if (!canWeTurn) return;
  // Cleared before the request goes out, so a second press sends nothing. A fresh get_wheel reply
  // or a prize found on no sector allows spinning again.
  canWeTurn = false;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::spin_wheel);
  AddData("wheel_id", wheelId);
  MakeRequest();
  // The spin already carries the id, so the stored one can be dropped; the mini wheel is then
  // checked against the emptied value.
  AppData::SetWheelId("");
  if (auto* mini = MiniWheelControl::Current()) mini->CheckWheel();
}

void WheelOfFortunePopup::OnCloseClicked() {
  if (popup)
    popup->Hide();
  else
    GetNode().SetActive(false);
}

void WheelOfFortunePopup::Respond(const ServerRespond& r) {
  if (r.opCode != OpCode::get_wheel && r.opCode != OpCode::spin_wheel) return;
  if (!r.data || !r.data->is_object()) {
    engine::Logf("[LOG][WHEEL] {} reply without an object", OpCodeName(r.opCode));
    // An empty object has no prize_id, so it takes the path that reports the failure and frees the
    // button again.
    if (r.opCode == OpCode::spin_wheel) HandleSpinReply(Json::object());
    return;
  }
  if (r.opCode == OpCode::get_wheel) {
    InitContent(*r.data);
    canWeTurn = true;
    OnGetwheel();
    return;
  }
  HandleSpinReply(*r.data);
}

void WheelOfFortunePopup::InitContent(const Json& reply) {
  const Json* list = Find(reply, "prizes");
  if (list && !list->is_array()) engine::Log("[LOG][WHEEL] prizes is not a list");
  prizes = list && list->is_array() ? *list : Json::array();
  if (wheelTitle) wheelTitle->SetText(TextFormAt(reply, "title").value_or(""));
  if (wheel) wheel->SetZ(0);
  // Angles are assigned before the prize checks, so they are valid even when the reply brings no
  // prizes.
  for (size_t i = 0; i < wheelItems.size(); ++i)
    wheelItems[i].angle = wheel::SectorAngle(static_cast<int>(i));

  const size_t count = prizes.size();
  if (count == 0) {
    engine::Log("[LOG][WHEEL] no prizes: the sectors keep what they showed");
    return;
  }
  for (size_t s = 0; s < wheelItems.size(); ++s) {
    // A short list repeats around the wheel: with 3 prizes, sectors 0 to 5 show prizes 0, 1, 2, 0,
    // 1, 2.
    const Json& entry = prizes[s % count];
    if (!entry.is_object()) {
      engine::Logf("[LOG][WHEEL] prize {} is not a map: sectors from {} left as they were", s % count, s);
      break;
    }
    WheelItems& item = wheelItems[s];
    const std::string image = TextFormAt(entry, "image").value_or("");
    // WheelRotor::Draw reads this width to decide how much of the radius the title may fill, so
    // both values must stay on their side of its 500 limit.
    const float titleWidth = image.empty() ? 700.0f : 500.0f;
    if (item.ImageHolder) item.ImageHolder->SetActive(!image.empty());
    if (!image.empty() && item.Image) item.Image->LoadImage(image, false, true, false, false);
    if (item.Title) {
      auto& rect = item.Title->GetNode().Rect();
      rect.sizeDelta = {titleWidth, 100};
      item.Title->GetNode().MarkLayoutDirty();
      item.Title->SetText(TextFormAt(entry, "title").value_or(""));
    }
    item.Id = TextFormAt(entry, "id").value_or("");
  }
}

void WheelOfFortunePopup::HandleSpinReply(const Json& reply) {
  if (spinning_) {
    engine::Log("[LOG][WHEEL] a spin reply while the wheel turns; ignored");
    return;
  }
  answer = TextFormAt(reply, "answer").value_or("");
  const auto prizeId = TextFormAt(reply, "prize_id");
  bool found = false;
  if (prizeId) {
    // There is no break, so a prize repeated on several sectors lands on the last of them.
    for (const auto& item : wheelItems) {
      if (item.Id != *prizeId) continue;
      prize = item.Title ? item.Title->GetText() : std::string();
      winAngle = item.angle;
      found = true;
    }
  }
  if (!found) {
    // Turning to some other sector would show the user a prize they did not win.
    engine::Logf("[LOG][WHEEL] prize_id {} is on no sector", prizeId ? *prizeId : std::string("(missing)"));
    canWeTurn = true;
    ShowInfoPopup("Колесо фортуны",
                  answer.empty() ? kNoSectorText : std::string(kNoSectorText) + "\n" + answer, {});
    return;
  }
  SpinWheel();
}

void WheelOfFortunePopup::SpinWheel() {
  if (!wheel) return;
  SoundsController::PlaySound("wheel");
  spinning_ = true;
  const double start = wheel->Turned();
  engine::TweenSpec phase1;
  phase1.duration = kPhase1Seconds;
  phase1.ease = engine::easing::InSine;
  phase1.apply = [this, start](float t) {
    wheel->SetZ(start + kPhase1Turn * static_cast<double>(t));
    OnWheelUpdate();
  };
  phase1.onComplete = [this, start] {
    const double from = start + kPhase1Turn;
    // From a wheel at rest at 0 this is winAngle + 1080; from anywhere else it still ends on winAngle.
    double delta = std::fmod(static_cast<double>(winAngle) - wheel::NormalizedZ(from), 360.0);
    // Keeps the wheel turning forward: going from 90 to 30 gives -60, which becomes 300.
    if (delta < 0) delta += 360.0;
    // With winAngle 90 and a start of 0, phase 1 ends at 3600, delta is 90 and the turn is 1170,
    // so it lands at 4770, which is 13 full turns plus 90. A start of 45 gives delta 45 and the
    // same landing.
    const double turn = kPhase2ExtraTurn + delta;
    landing_ = from + turn;
    engine::TweenSpec phase2;
    phase2.duration = kPhase2Seconds;
    phase2.ease = engine::easing::OutExpo;
    phase2.apply = [this, from, turn](float t) {
      wheel->SetZ(from + turn * static_cast<double>(t));
      OnWheelUpdate();
    };
    phase2.onComplete = [this] {
      spinning_ = false;
      // Read back from the resting angle for the log; the result shown comes from the reply.
      const auto landed = static_cast<size_t>(wheel::SectorUnderPointer(wheel->Z()));
      engine::Logf("[LOG][WHEEL] stopped at {:.1f} degrees on sector {} (prize {})", wheel->Z(), landed,
                   landed < wheelItems.size() ? wheelItems[landed].Id : std::string("?"));
      ShowResult();
    };
    Tween(std::move(phase2));
  };
  Tween(std::move(phase1));
}

void WheelOfFortunePopup::ShowResult() {
  ShowInfoPopup("Ура!", answer, Guard([this] { OnCloseClicked(); }));
}

void WheelOfFortunePopup::OnWheelUpdate() {
  if (!wheel) return;
  const int sectors = wheel::kSectors;
  cursector = wheel::SectorUnderPointer(wheel->Z(), sectors);
  // prevSector stays unchanged when the interval blocks a tick, so a later update can still tick
  // for that change. At high speed this limits ticks to one per 0.11 seconds at most.
  if (cursector == prevSector || Time() - lastWheelTick <= kTickInterval) return;
  SwingPointer();
  if (!SoundPlaying(pickerSound)) {
    if (MediumHaptic) MediumHaptic();
    if (pickerSound) pickerSound->Play();
  }
  lastWheelTick = Time();
  prevSector = cursector;
}

void WheelOfFortunePopup::SwingPointer() {
  if (!picker) return;
  // A new tick may come before the swing of 0.1 seconds out and 0.1 back is over. pointerTween_
  // holds whichever half is running, so two tweens do not write the angle together.
  if (pointerTween_) StopRoutine(pointerTween_);
  engine::TweenSpec out;
  out.duration = kPointerSeconds;
  out.apply = [this](float t) { picker->angle = kPointerSwing * t; };
  out.onComplete = [this] {
    engine::TweenSpec back;
    back.duration = kPointerSeconds;
    back.apply = [this](float t) { picker->angle = kPointerSwing * (1 - t); };
    back.onComplete = [this] { pointerTween_ = 0; };
    pointerTween_ = Tween(std::move(back));
  };
  pointerTween_ = Tween(std::move(out));
}

}  // namespace lumora
