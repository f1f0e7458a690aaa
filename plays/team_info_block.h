#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// One member line of a team; a tap opens the member's profile.
class PlayerLineControl : public engine::Component {
 public:
  std::string Id;
  std::function<void(const std::string&)> onClick;

  void SetData(const std::string& id) { Id = id; }
  void OnOpenProfile() {
    if (onClick) onClick(Id);
  }
};

// The members of the user's team on the play page.
class TeamInfoBlock : public engine::Component {
 public:
  struct Line {
    engine::Node* node = nullptr;
    engine::TextTarget* text = nullptr;
    PlayerLineControl* control = nullptr;
  };
  std::function<Line(engine::Node& list)> lineTemplate;
  engine::Node* ListConteiner = nullptr;
  engine::Node* MainBlock = nullptr;  // sized to offsetY + the list; the block's own node when null
  float offsetY = 0;
  std::vector<Line> addeditems;
  std::function<void()> OnSizeChznged;
  engine::Event<std::string> OnOpenProfileEvent;

  void InitCommands(const Json& commands);
  void Resize();
  void OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

  // user_fio + "\n<color=\"grey\">(г. " + city + ", id: " + user_id + ")</color>".
  static std::string LineText(const Json& member);

 protected:
  void OnEnable() override;

 private:
  bool resizePending_ = false;
};

}  // namespace lumora
