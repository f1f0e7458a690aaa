#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "ui/popup_base.h"

namespace engine {
class Button;
class InputField;
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// The Instagram accounts of a play; a tap on one opens it in the browser.
class InstaBlock : public engine::Component {
 public:
  std::function<engine::TextTarget&(engine::Node& list)> itemTemplate;  // the item's node holds a Button
  engine::Node* list = nullptr;
  float offsetY = 0;
  std::vector<engine::Node*> items;
  std::function<void()> OnSizeChznged;

  // list: the reply's `insta` (entries that are not text are skipped).
  void Init(const Json& accounts);
  void Resize();

  static std::string ItemText(const std::string& account) {
    return "<color=\"purple\">" + account + "</color>";
  }

 protected:
  void OnEnable() override;

 private:
  bool resizePending_ = false;
};

// Asks for the user's Instagram account before registering for an Instagram play.
class InstagramPopupController : public PopupBase {
 public:
  static InstagramPopupController* Instance() { return instance_; }

  engine::InputField* input = nullptr;
  InstaBlock* instaBlock = nullptr;
  engine::Button* sendBtn = nullptr;
  std::string inst;  // the account shown when the popup opened
  engine::Event<> OnRegisterClick;

  // Registers this popup as the instance.
  void Init();
  void ShowPopup(const std::string& account, const Json& instaList);
  void Send();
  void CancelMessage();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline InstagramPopupController* instance_ = nullptr;
};

}  // namespace lumora
