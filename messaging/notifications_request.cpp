/*
 * Polls the server for unread counts and flags and spreads each usable reply over badges, popups
 * and the callbacks of other screens. Poll calls TryCheck on every tick, and the reply travels
 * through Respond to HandleNotifications. TryCheck sets waiting_ and Settled clears it, so a slow
 * check is not doubled by the next tick. Claiming the reward uses the same request object:
 * OnGetReward stops the poll first, and the answer to the claim starts it again.
 */
#include "messaging/notifications_request.h"

#include "core/app_data.h"
#include "core/server.h"
#include "core/storage.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/small_widgets.h"

namespace lumora {
namespace {

// Gives nothing both for a missing key and for text that is not a number, so callers can tell
// either from a real 0.
std::optional<int64_t> IntAt(const Json& reply, std::string_view key) {
  auto text = TextFormAt(reply, key);
  if (!text) return std::nullopt;
  return ParseInt64(*text);
}

}  // namespace

void ApplyWheelFlags(const Json& reply) {
  if (auto id = TextFormAt(reply, "show_wheel_id")) AppData::SetWheelId(*id);
  // Both flags are written each time, so a reply that leaves a key out clears what an earlier one
  // had set.
  AppData::SetisWheeLocked(TextFormAt(reply, "lock_wheel").value_or("0") == "1");
  AppData::SetisWheelPopup(TextFormAt(reply, "popup_wheel").value_or("0") == "1");
}

NotificationsRequest::NotificationsRequest() { needPreloder = false; }

int64_t NotificationsRequest::CachedAmount() { return Storage::Prefs().GetInt(kAmountKey, 0); }

void NotificationsRequest::SetCachedAmount(int64_t amount) {
  auto& prefs = Storage::Prefs();
  prefs.SetInt(kAmountKey, amount);
  prefs.Flush();
}

void NotificationsRequest::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  OnServerError = [this](OpCode op, const Json& error) {
    // When this returns true, waiting_ is left as it is, so a check still counts as out and later
    // ticks send nothing on top of it.
    if (SilentSignInWillRepeat(error)) return;
    if (op == OpCode::take_reward) {
      // A refused claim must not end the notifications for the rest of the run.
      engine::Log("[LOG][NOTIFICATIONS] the reward claim failed; the poll goes on");
      StartGetMesages();
      return;
    }
    Settled();
  };
}

void NotificationsRequest::OnDisable() {
  // Routines stop with the component; a new enable starts over.
  pollTask_ = 0;
  // A check cut off by disabling would otherwise leave waiting_ set, and TryCheck would skip the
  // ticks after the next enable.
  waiting_ = false;
  BaseRequest::OnDisable();
}

void NotificationsRequest::StartGetMesages() {
  // The running loop is stopped first, so a restart does not leave two of them ticking.
  StopGetMessages();
  pollTask_ = StartRoutine(Poll());
}

void NotificationsRequest::StopGetMessages() {
  if (pollTask_) StopRoutine(pollTask_);
  pollTask_ = 0;
}

engine::Routine NotificationsRequest::Poll() {
  co_await engine::Seconds(1);
  while (true) {
    TryCheck();
    co_await engine::Seconds(requestDelay);
  }
}

void NotificationsRequest::TryCheck() {
  if (!Server::IsUserLogined()) return;
  if (waiting_) {
    engine::Log("[LOG][NOTIFICATIONS] the previous check is still out; this tick sends nothing");
    return;
  }
  // Set before MakeRequest: if a handler ran inside that call, its Settled would be overwritten by
  // a later assignment.
  waiting_ = true;
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_notifications);
  MakeRequest();
  if (refreshPremium) refreshPremium();
}

void NotificationsRequest::Settled() { waiting_ = false; }

void NotificationsRequest::ServerUnreacheble(OpCode op) {
  if (reconnectCount < kQuietRetries) {
    BaseRequest::ServerUnreacheble(op);
    return;
  }
  // A background check asks nobody to retry: the next tick is its retry.
  engine::Logf("[LOG][NOTIFICATIONS] {} unreachable; trying again at the next tick", OpCodeName(op));
  // The next request starts with its full number of quiet retries again.
  reconnectCount = 0;
  if (op == OpCode::take_reward) {
    StartGetMesages();
    return;
  }
  Settled();
}

void NotificationsRequest::OnGetReward() {
  // Lets a later reply offer a new reward; until the claim is made, the flag keeps further replies
  // from opening a second popup.
  popupRequared = false;
  // The claim replaces the request's type and data, so a tick must not start a check on the same
  // object meanwhile.
  StopGetMessages();
  SetRequestTypeAndResetData(RequestType::GET, OpCode::take_reward);
  MakeRequest();
}

void NotificationsRequest::OpenStream() { OnOpenStream(AppData::StreamId); }

void NotificationsRequest::Respond(const ServerRespond& r) {
  if (r.opCode == OpCode::take_reward) {
    SoundsController::PlaySound("coins");
    StartGetMesages();
    return;
  }
  if (r.opCode != OpCode::get_notifications) return;
  // Comes before the data is examined, so a malformed reply does not block the following checks.
  Settled();
  if (!r.data || !r.data->is_object()) {
    engine::Log("[LOG][NOTIFICATIONS] a reply without an object ignored");
    return;
  }
  HandleNotifications(*r.data);
}

void NotificationsRequest::HandleNotifications(const Json& reply) {
  if (TextFormAt(reply, "show_rate_us").value_or("") == "1") AppData::SetNeedShowRatePopup(true);
  ApplyWheelFlags(reply);

  if (auto stream = TextFormAt(reply, "live_stream_id")) {
    AppData::StreamId = *stream;
    if (stream->empty() || *stream == "0") {
      OnNoStream();
    } else {
      OnStream();
      // The invitation appears once per stream id, while OnStream is raised on each reply that has
      // a stream. currentStreamId survives a pause: the ids "7", "7", "0", "7" open one popup, at
      // the first "7".
      if (*stream != currentStreamId) {
        currentStreamId = *stream;
        InfoPopup::Show(InfoPopupData("Прямой эфир", "Сейчас идет прямой эфир. Хотите присоединиться?", 0,
                                      "Перейти в эфир", "Отмена", "", Guard([this] { OpenStream(); }), {},
                                      true, true));
      }
    }
  }
  if (checkWheel) checkWheel();
  if (checkLiveStream) checkLiveStream();

  auto force = reply.find("plays_force_update");
  if (force != reply.end() && force->is_array() && playPageActive && playPageActive()) {
    const std::string shown = shownPlayId ? shownPlayId() : "";
    for (const auto& id : *force) {
      auto text = TextForm(id);
      if (!text) continue;
      // With testReloadPlay set, the first readable id is enough, whichever play is shown, and the
      // flag is used up. The break limits a reply to one reload.
      if ((!shown.empty() && *text == shown) || testReloadPlay) {
        testReloadPlay = false;
        if (reloadPlay) reloadPlay(shown);
        break;
      }
    }
  }

  auto reward = IntAt(reply, "available_reward");
  if (!reward) engine::Log("[LOG][NOTIFICATIONS] \"available_reward\" missing or not a number");
  if (reward && *reward > 0 && Server::IsUserHasFullyRegidtred() && !popupRequared) {
    popupRequared = true;
    // The collection's pattern when it has one, so a stored language is followed.
    const std::string fallback = "Вам начислена ежедневная награда {0} {1}.";
    std::string text = LocalizationModel::GetTextVariantById(fallback);
    const std::string coins = LocalizationModel::GetCoinsVariant(*reward);
    // Only the first occurrence of each placeholder is replaced. A pattern without one is left
    // alone, since replace would throw at npos.
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"{0}", std::to_string(*reward)}, {"{1}", coins}})
      if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    InfoPopupData data(LocalizationModel::GetTextVariantById("Поздравляем!"), std::move(text), 1200,
                       LocalizationModel::GetTextVariantById("Забрать награду!"), "", CoinsPopupImage,
                       Guard([this] { OnGetReward(); }), {}, false, true);
    InfoPopup::Show(std::move(data));
  }

  auto messages = IntAt(reply, "count_new_messages");
  // Without this count nothing below runs: labels, badges and the cached amount keep their last
  // values. A missing news count, by contrast, is read as 0.
  if (!messages) {
    engine::Log("[LOG][NOTIFICATIONS] \"count_new_messages\" missing or not a number");
    return;
  }
  const int64_t m = *messages;
  const int64_t n = IntAt(reply, "count_new_news").value_or(0);
  const std::string newsText = n == 0 ? "" : std::to_string(n);
  if (TopPanelCounterText) TopPanelCounterText->SetText(newsText);
  if (NewsCounterText) NewsCounterText->SetText(newsText);
  if (NewsBadge) NewsBadge->SetActive(n > 0);
  if (TopPanelBadge) TopPanelBadge->SetActive(n > 0);
  if (BottomPanelBadge) BottomPanelBadge->SetActive(m > 0);
  // The last total is kept in the preferences, so a restart does not announce the same messages
  // again. With 5 cached, 2 messages and 4 news raise OnNewMessage and store 6; a later total of 3
  // is stored silently.
  if (m + n != CachedAmount()) {
    if (m + n > CachedAmount()) OnNewMessage();
    SetCachedAmount(m + n);
  }
}

}  // namespace lumora
