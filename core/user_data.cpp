/*
 * Keeps one Json record of the signed-in user in memory and answers questions from it. The record
 * is null until SetUserData stores a reply or userData() creates an empty object, and Reset makes
 * it null again.
 */
#include "core/user_data.h"

#include "core/base_request.h"
#include "core/server.h"
#include "engine/core/log.h"

namespace lumora {
namespace {
Json& Record() {
  static Json record;  // null until first set
  return record;
}
}  // namespace

// Even a read through here turns a null record into an object, after which HasUserData is true.
// The getters below use Record() directly and leave it null.
Json& UserData::userData() {
  if (Record().is_null()) Record() = Json::object();
  return Record();
}
void UserData::SetUserData(Json data) { Record() = std::move(data); }
bool UserData::HasUserData() { return !Record().is_null(); }
void UserData::Reset() { Record() = nullptr; }

std::optional<int32_t> UserData::UserBalance() {
  const Json& r = Record();
  auto text = AsTextAt(r, "coins");
  auto coins = text ? ParseInt32(*text) : std::nullopt;
  if (!coins) engine::Log("[LOG][USER] the balance is not known yet");
  return coins;
}

void UserData::SetUserBalance(int32_t coins) { userData()["coins"] = std::to_string(coins); }

std::string UserData::GetUserName() {
  const Json& r = Record();
  return TextFormAt(r, "first_name").value_or("") + " " + TextFormAt(r, "surname").value_or("");
}

void UserData::Init(BaseRequest& via) {
  via.SetRequestTypeAndResetData(RequestType::GET, OpCode::get_my_info);
  via.MakeRequest(RequestType::GET, OpCode::get_my_info, [](const BaseRequest::ServerRespond& r) {
    if (r.opCode == OpCode::get_my_info && r.data) SetUserData(*r.data);
  });
}

}  // namespace lumora
