#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "plays/play_struct.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One play card of the catalogue, the My Plays page or a partner's list. Its texts, marks and
// countdown are fixed when it is built; it fetches its picture once it stands still in view.
// A catalogue card far off screen starts bare: it holds its record but no widgets, and stays
// disabled (no per-frame work) until its panel builds it.
class HomePagePlay : public engine::Component {
 public:
  // bare: a card whose widgets come later (Prepare, then Build).
  explicit HomePagePlay(bool bare = false);

  engine::Label* Title = nullptr;
  engine::Label* Desc = nullptr;
  engine::Label* Rulles = nullptr;  // optional
  ImageLoader* Pic = nullptr;
  engine::Node* Select = nullptr;  // optional: shown when the user may not register
  engine::Node* FrameFirst = nullptr;
  engine::Node* FrameViolet = nullptr;

  PlayPtr info;
  std::function<void(const PlayPtr&)> onClick;
  std::string imageUrl;
  bool isImageShowed = false;
  bool isInited = false;
  float prevPosY = 0;

  // mainHolderPlayInfo (may be null) supplies the start time when info has none.
  void Init(PlayPtr info, const PlayPtr& mainHolderPlayInfo);
  // A bare card keeps what Init will get; its picture counts as not loaded yet.
  void Prepare(PlayPtr info, PlayPtr mainHolderPlayInfo);
  // Once the widgets are attached: Init with the kept records, and the card starts its frames.
  void Build();
  bool IsBare() const { return bare_; }
  void SetSize(float width);
  void LoadImage();
  void UpdateSelect();
  bool IsImageLoaded() const;
  void OnClick();

  // The countdown line for a start `remainingMs` ahead; "" when it is not ahead.
  static std::string CountdownLine(int64_t remainingMs);
  // Milliseconds from now (Moscow time) to a start given as Unix seconds text; 0 when it is not
  // ahead or not a number.
  static int64_t RemainingMs(const std::string& startTime);

 protected:
  void Update() override;

 private:
  void ShowSelect(const std::string& allowRegister);
  bool InSight();
  bool bare_ = false;
  PlayPtr pendingMain_;
};

}  // namespace lumora
