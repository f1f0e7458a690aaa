#include "photos/user_search.h"

#include <optional>

#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"

namespace lumora {

void UserSearchLine::SetData(const std::string& id, const std::string& name, const std::string& city,
                             const std::string& image) {
  Id = id;
  name_ = name;
  if (Name) Name->SetText(name + " <color=\"grey\">(ID: " + id + ")</color>");
  if (City) {
    City->SetText(city);
    City->GetNode().SetActive(!city.empty());
  }
  if (Avatar && !image.empty()) Avatar->LoadImage(image);
}

void UserSearchLine::SetSubscribed(const std::optional<std::string>& isSubscribed) {
  if (distance) distance->SetActive(!isSubscribed || *isSubscribed == "1");
  if (SubscribeBtn) SubscribeBtn->SetActive(isSubscribed && *isSubscribed != "1");
}

void UserSearchLine::OnOpenProfile() {
  if (onClick) onClick(Id);
}

void UserSearchLine::OnSubscribe() {
  if (onSubscribe) onSubscribe(Id);
}

}  // namespace lumora
