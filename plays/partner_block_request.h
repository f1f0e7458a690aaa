#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class TextTarget;
}

namespace lumora {

class ImageLoader;

// The partner who gives a play's prize, on the play page.
class PlayInfoPartnerBlockRequest : public BaseRequest {
 public:
  std::string PartnerID;
  size_t desclength = 75;
  engine::TextTarget* InfoText = nullptr;
  // The size the partner's name is shown at (the text's own size when 0).
  float nameSize = 0;
  ImageLoader* PartnerImage = nullptr;
  engine::Event<std::string> OnOpenDiscountEvent;

  // partner: the reply's partner map (anything else shows no partner).
  void ShowPartnerInfo(const std::string& partnerId, const Json& partner);
  void OnOpenDiscount() { OnOpenDiscountEvent(PartnerID); }
  void Reset();

  static std::string InfoTextFor(const Json& partner, size_t descLength);
  // The text with its name's size tag set to size (as it stands when size is 0).
  static std::string WithNameSize(std::string text, float size);
};

}  // namespace lumora
