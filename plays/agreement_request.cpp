#include "plays/agreement_request.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"
#include "plays/play_helpers.h"

namespace lumora {

// The about reply carries the agreement's address (the configuration reply has none).
GetAgreementListRequest::GetAgreementListRequest() {
  opCode = OpCode::get_aboout;
  requestType = RequestType::POST;
  needPreloder = true;
}

void GetAgreementListRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != opCode || !r.data) return;
    auto url = AsTextAt(*r.data, "user_agreement_url");
    if (!url) {
      engine::Log("[LOG][AGREEMENT] user_agreement_url missing");
      return;
    }
    user_agreement_url = *url;
    Bind();
  };
}

void GetAgreementListRequest::GetLink() {
  if (!user_agreement_url.empty()) {
    Bind();
    return;
  }
  // One question a page: a back end without the address is not asked again and again.
  if (asked_) return;
  asked_ = true;
  SetRequestTypeAndResetData(requestType, opCode);
  MakeRequest();
}

void GetAgreementListRequest::Bind() {
  if (agreementBtn) agreementBtn->GetNode().SetActive(!user_agreement_url.empty());
}

void GetAgreementListRequest::OpenAgreement() { OpenPlayUrl(*this, user_agreement_url); }

}  // namespace lumora
