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
  ImageLoader* PartnerImage = nullptr;
  engine::Event<std::string> OnOpenDiscountEvent;

  // partner: the reply's partner map (anything else shows no partner).
  void ShowPartnerInfo(const std::string& partnerId, const Json& partner);
  void OnOpenDiscount() { OnOpenDiscountEvent(PartnerID); }
  void Reset();

  static std::string InfoTextFor(const Json& partner, size_t descLength);
};

}  // namespace lumora
