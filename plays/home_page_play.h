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
class HomePagePlay : public engine::Component {
 public:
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
};

}  // namespace lumora
