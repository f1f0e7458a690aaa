/*
 * Requests the user's status and turns replies into the premium flag, the reward amounts and the
 * state of the views. OnEnable installs Respond, which drops replies to another operation, hands
 * the rest to ReadStatus and then raises OnStatusReply for get_notifications. The reward amounts
 * and the current instance are static, so other code can read them without holding a controller.
 */
#include "core/premium_controller.h"

#include <climits>
#include <vector>

#include "core/decoder.h"
#include "core/storage.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/text_target.h"

namespace lumora {

PremiumController::PremiumController() { instance = this; }

PremiumController::~PremiumController() {
  // A newer controller may already have taken the slot; only the current one clears it.
  if (instance == this) instance = nullptr;
}

bool PremiumController::IsPremium() const { return statusKnown_ ? isPremium : Server::IsPremium(); }

void PremiumController::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void PremiumController::GetPremiumUntil() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_notifications);
  MakeRequest();
}

void PremiumController::CallMigration() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::migration3);
  MakeRequest();
}

// Splits the cart into records at '|' and fields at ';', and looks for "digital" in the fourth
// field: "7;1;90;digital|8;1;50;x" gives true at the first record. A record with fewer than four
// fields ends the search with false.
bool PremiumController::IsDigitalGood() {
  std::string cart = Storage::Prefs().GetString("cart3", "");
  if (cart.empty()) return false;
  size_t start = 0;
  while (start <= cart.size()) {
    size_t bar = cart.find('|', start);
    std::string_view record(cart.data() + start, (bar == std::string::npos ? cart.size() : bar) - start);
    std::vector<std::string_view> fields;
    size_t f = 0;
    while (true) {
      size_t semi = record.find(';', f);
      fields.push_back(record.substr(f, semi == std::string_view::npos ? std::string_view::npos : semi - f));
      if (semi == std::string_view::npos) break;
      f = semi + 1;
    }
    if (fields.size() < 4) return false;
    if (fields[3] == "digital") return true;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return false;
}

namespace {
std::optional<int32_t> RewardValue(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  auto value = v ? IntOrText(*v) : std::nullopt;
  // Checked in 64 bits before the cast, which would otherwise turn 3000000000 into a negative
  // amount.
  if (!value || *value < INT32_MIN || *value > INT32_MAX) {
    engine::Logf("[LOG][PREMIUM] {} missing or not an integer; reply dropped", key);
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

void Show(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}
}  // namespace

void PremiumController::Respond(const ServerRespond& r) {
  if (r.opCode != opCode || !r.data) return;
  const Json& reply = *r.data;
  ReadStatus(reply);
  // Subscribers run last, so they see the status this reply has just set.
  if (r.opCode == OpCode::get_notifications && reply.is_object()) OnStatusReply(reply);
}

void PremiumController::ReadStatus(const Json& reply) {
  if (!Find(reply, "premium_until")) return;

  std::string until = TextFormAt(reply, "premium_until").value_or("");
  std::string dateText;
  bool premium = false;
  // Both "" (also the text form of null) and "0" mean no premium and are not logged as bad times.
  if (!until.empty() && until != "0") {
    if (auto seconds = ParseInt64(until)) {
      dateText = Timestamp::ConvertFromUnixTimestamp(static_cast<double>(*seconds)).ToShortDate();
      premium = Decoder::CompareDate(dateText);
    } else {
      engine::Logf("[LOG][PREMIUM] premium_until '{}' is not a time", until);
    }
  }
  isPremium = premium;
  statusKnown_ = true;

  // The flag picks the key, so it must be settled first. Each return from here on keeps what was
  // already stored and skips the views.
  auto reward = RewardValue(reply, isPremium ? "reward_for_friend_premium" : "reward_for_friend");
  if (!reward) return;
  RewardForFriend = *reward;
  auto daily = RewardValue(reply, isPremium ? "daily_reward_premium" : "daily_reward");
  if (!daily) return;
  DailyReward = *daily;

  auto freeRegs = TextFormAt(reply, "free_regs");
  if (!freeRegs) {
    engine::Log("[LOG][PREMIUM] free_regs missing; reply dropped");
    return;
  }
  isFreeRegs = *freeRegs != "0";

  // Exactly one of the three conditions holds: premium rules out the other two, and without it
  // free_regs "3" shows the skip-ads block and "0" the not-premium one.
  Show(IsNotPremiumBlock, !isPremium && !isFreeRegs);
  Show(IsPremiunBlock, isPremium);
  Show(IsSkipAdsBlock, isFreeRegs && !isPremium);
  if (frame) frame(isPremium);
  if (premiumUntilText) premiumUntilText->SetText("Активен до: " + dateText);
  if (freeRegsText) freeRegsText->SetText("Пропустить рекламу \n" + *freeRegs + " раз.");
}

}  // namespace lumora
