#pragma once
#include "core/base_request.h"

namespace lumora {

// Asks the back end for the remote configuration.
class AppConfigController : public BaseRequest {
 public:
  void Init();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
};

}  // namespace lumora
