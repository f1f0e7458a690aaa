#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
}

namespace lumora {

// The user agreement button: opens the agreement address, asking the back end for it once. The
// button is bound when built and shows once the address is known.
class GetAgreementListRequest : public BaseRequest {
 public:
  GetAgreementListRequest();

  // Process-wide once known.
  static inline std::string user_agreement_url;
  engine::Button* agreementBtn = nullptr;

  void GetLink();
  // Shows the button when the address is known.
  void Bind();
  // Opens the address; nothing while it is unknown.
  void OpenAgreement();

 protected:
  void OnEnable() override;

 private:
  bool asked_ = false;
};

}  // namespace lumora
