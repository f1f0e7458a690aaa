/*
 * Fills one line of the user search and reports presses on it. SetData stores the id that the
 * press handlers later pass to their callbacks, so it belongs before any press. Widget pointers
 * and callbacks may be null, and the matching step is then skipped.
 */
#include "photos/user_search.h"

#include <optional>

#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "media/image_loader.h"

namespace lumora {

void UserSearchLine::SetData(const std::string& id, const std::string& name, const std::string& city,
                             const std::string& image) {
  Id = id;
  // Kept without the colour markup added below, so ShownName() returns the bare name.
  name_ = name;
  if (Name) Name->SetText(name + " <color=\"grey\">(ID: " + id + ")</color>");
  if (City) {
    City->SetText(city);
    City->GetNode().SetActive(!city.empty());
  }
  if (Avatar && !image.empty()) Avatar->LoadImage(image);
}

void UserSearchLine::SetSubscribed(const std::optional<std::string>& isSubscribed, bool isViewer) {
  // Anything but "1" counts as not followed: "0" shows the subscribe button and hides `distance`,
  // while "1" does the reverse. With nullopt `distance` is shown with an empty text.
  const bool followed = isSubscribed && *isSubscribed == "1";
  if (distance) distance->SetActive(isViewer || !isSubscribed || followed);
  if (distanceText) distanceText->SetText(isViewer ? "Это вы" : followed ? "Вы подписаны" : "");
  if (SubscribeBtn) SubscribeBtn->SetActive(!isViewer && isSubscribed && !followed);
  if (SendMessageBtn) SendMessageBtn->SetActive(!isViewer);
}

void UserSearchLine::OnOpenProfile() {
  if (onClick) onClick(Id);
}

void UserSearchLine::OnSubscribe() {
  if (onSubscribe) onSubscribe(Id);
}

}  // namespace lumora
