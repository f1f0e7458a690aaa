#pragma once
#include <string>

#include "core/base_request.h"

namespace engine {
class Button;
class InputField;
class Toggle;
}  // namespace engine

namespace lumora {

// The delivery form of a won prize: by post to an address, or self pickup (`order_delivery`).
class DeliveryRequest : public BaseRequest {
 public:
  DeliveryRequest();

  engine::Toggle* ByPost = nullptr;
  engine::InputField* City = nullptr;
  engine::InputField* Str = nullptr;
  engine::InputField* Building = nullptr;
  engine::InputField* Block = nullptr;
  engine::InputField* Apart = nullptr;
  engine::InputField* Zip = nullptr;
  engine::Button* OrderBtn = nullptr;
  std::string Id;  // the play

  void Init(const std::string& id);
  void ResetFields();
  // The order button.
  void MakeRequest() override;
  void Respond(const Json& reply);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  void SetOrderUsable(bool usable);
  void Refuse(const std::string& textId, bool toFirstPage);
  bool inFlight_ = false;
};

}  // namespace lumora
