#pragma once
#include <functional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Label;
}

namespace lumora {

class ImageLoader;

// The tile of one of a user's wins (the profile page's list, the winners page's own wins).
class WinController : public engine::Component {
 public:
  ImageLoader* Photo = nullptr;
  engine::Label* Title = nullptr;
  std::string playId;
  std::function<void(const std::string& playId)> onClick;

  void SetPhoto(const std::string& url);
  void OnClick();
};

}  // namespace lumora
