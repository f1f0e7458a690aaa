#pragma once
#include <string>

#include "core/base_request.h"
#include "engine/core/event.h"

namespace engine {
class Button;
}

namespace lumora {

// The user agreement button: opens the agreement address, asking the back end for it once.
class GetAgreementListRequest : public BaseRequest {
 public:
  GetAgreementListRequest();

  // Process-wide once known.
  static inline std::string user_agreement_url;
  engine::Button* agreementBtn = nullptr;

  void GetLink();
  void Bind();

 protected:
  void OnEnable() override;

 private:
  engine::ScopedConnection click_;
  bool asked_ = false;
};

}  // namespace lumora
