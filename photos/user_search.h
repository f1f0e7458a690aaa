#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

class ImageLoader;

// One found user: avatar, name with the grey id, city; a press opens the profile. `distance`
// says the viewer follows the user, the subscribe button offers to.
class UserSearchLine : public engine::Component {
 public:
  std::string Id;
  engine::Label* Name = nullptr;
  engine::Label* City = nullptr;
  ImageLoader* Avatar = nullptr;
  engine::Node* distance = nullptr;
  engine::Label* distanceText = nullptr;
  engine::Node* SubscribeBtn = nullptr;
  engine::Node* SendMessageBtn = nullptr;
  std::function<void(const std::string&)> onClick, onSubscribe;

  void SetData(const std::string& id, const std::string& name, const std::string& city,
               const std::string& image);
  // nullopt: the reply says nothing of a subscription, so only `distance` shows. The viewer's
  // own line offers neither a message nor a subscription.
  void SetSubscribed(const std::optional<std::string>& isSubscribed, bool isViewer = false);
  void OnOpenProfile();
  void OnSubscribe();
  std::string ShownName() const { return name_; }

 private:
  std::string name_;
};

}  // namespace lumora
