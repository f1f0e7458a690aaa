#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/protocol/json.h"

namespace lumora {

class BaseRequest;

// The signed-in user's record as the back end last sent it. Lives only in memory.
class UserData {
 public:
  // Null (a null Json) until get_my_info answered or the balance was first set.
  static Json& userData();
  static void SetUserData(Json data);
  static bool HasUserData();

  // nullopt (and a log line) when there is no record, no "coins", or it is not integer text.
  static std::optional<int32_t> UserBalance();
  static void SetUserBalance(int32_t coins);
  static std::string GetUserName();

  // Sends get_my_info through `via`, so it has that component's retries, popups and silent
  // sign-in; the reply replaces the record. A repeat after a silent sign-in reaches only the
  // component's respond handler, which stores the record with SetUserData itself.
  static void Init(BaseRequest& via);
  // Forget the record (sign-out, tests).
  static void Reset();
};

}  // namespace lumora
