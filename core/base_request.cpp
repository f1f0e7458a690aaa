/*
 * Carries a request from its collected fields to the server and its outcome back to the component
 * that sent it. MakeRequest copies the fields into a SentRequest, Send ties the server callbacks
 * to the component's life, and Handle makes the request current while its outcome is processed. A
 * reply goes to the respond handler, the scene events and then the one-time callback; an error may
 * start a silent sign-in or show a popup; an unreachable server leads to quiet retries and then
 * the shared retry popup. Handlers may destroy the component, so its life is checked before
 * members are used again.
 */
#include "core/base_request.h"

#include <algorithm>

#include "core/net_recorder.h"
#include "core/shell.h"
#include "core/silent_login.h"
#include "core/uri.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace lumora {

namespace {

// Requests that met an unreachable server after their quiet retries. They share one retry
// popup: its button sends every one of them again.
struct Waiting {
  // The component pointer below is valid only while this has not expired, so check it before each
  // use.
  std::weak_ptr<void> life;
  BaseRequest* component;
  BaseRequest::SentRequestPtr request;
};
std::vector<Waiting> gWaiting;
bool gRetryPopupUp = false;

void ForgetDeadWaiters() {
  std::erase_if(gWaiting, [](const Waiting& w) { return w.life.expired(); });
  // A scene restart took the popup along with every request it was for.
  if (gWaiting.empty()) gRetryPopupUp = false;
}

void ResendWaiting() {
  // The list is emptied and the flag cleared before anything is sent, so a request that fails
  // again can join a fresh list and raise a new popup. Life is checked per entry because one
  // resend may destroy a later component.
  auto waiting = std::exchange(gWaiting, {});
  gRetryPopupUp = false;
  for (auto& w : waiting)
    if (!w.life.expired()) w.component->Resend(w.request);
}

struct OutageText {
  const char* title;
  const char* text;
};

OutageText TextFor(Server::Outage outage) {
  switch (outage) {
    case Server::Outage::ServerError:
    case Server::Outage::BadReply:
      return {"Ошибка сервера", "Сервер временно не может обработать запрос. Попробуйте снова чуть позже"};
    case Server::Outage::NoConnection:
    case Server::Outage::TimedOut:
      break;
  }
  return {"Ошибка подключения", "Проверьте соединение с интернетом и попробуйте снова"};
}

}  // namespace

BaseRequest::~BaseRequest() = default;

size_t BaseRequest::WaitingForConnection() {
  // Entries of destroyed components go first, so the count covers only requests that can still be
  // resent.
  ForgetDeadWaiters();
  return gWaiting.size();
}

void BaseRequest::SetRequestTypeAndResetData(RequestType type, OpCode op) {
  requestType = type;
  opCode = op;
  // Clears the fields of the previous request, so this has to be called before AddData.
  ResetData();
}

void BaseRequest::ResetData() {
  requestData.Clear();
  requestBinaryData.Clear();
}

void BaseRequest::AddData(std::string_view key, const std::string& value) {
  // Values are escaped here, so callers pass plain text; escaping it beforehand would encode it
  // twice. Binary data is stored as it is.
  requestData.Set(key, EscapeDataString(value));
}
void BaseRequest::AddData(std::string_view key, std::string_view value) {
  requestData.Set(key, EscapeDataString(value));
}
void BaseRequest::AddData(std::string_view key, const char* value) {
  // A null pointer adds no field at all, while an empty string adds the key with an empty value.
  if (value) AddData(key, std::string_view(value));
}
void BaseRequest::AddData(std::string_view key, const std::optional<std::string>& value) {
  if (value) AddData(key, *value);
}
void BaseRequest::AddBinaryData(std::string_view key, std::string bytes) {
  requestBinaryData.Set(key, std::move(bytes));
}

void BaseRequest::MakeRequest(RequestType type, OpCode op, RespondHandler callBack) {
  opCode = op;
  requestType = type;
  CallBack = std::move(callBack);
  MakeRequest();
}

void BaseRequest::MakeRequest() {
  auto request = std::make_shared<SentRequest>();
  request->requestType = requestType;
  request->opCode = opCode;
  // Copies the fields, so the component can prepare its next request while this one is under way,
  // and a retry sends what was first asked.
  request->data = requestData;
  request->binaryData = requestBinaryData;
  // Moves the callback to this request, so the next one does not inherit it.
  request->callBack = std::exchange(CallBack, nullptr);
  Send(std::move(request));
}

// current_ is set only while an outcome is being handled; later the last unreachable request is
// taken, and with neither a new one is made from the present fields.
void BaseRequest::Resendrequest() { Resend(current_ ? current_ : lastUnreachable_); }

void BaseRequest::Resend(SentRequestPtr request) {
  if (!request) {
    MakeRequest();
    return;
  }
  Send(std::move(request));
}

template <class F>
void BaseRequest::Handle(const SentRequestPtr& request, F&& f) {
  auto life = Life();
  // The earlier request is put back afterwards, so an outcome handled inside another handler does
  // not change what the outer one sees as current.
  auto previous = std::exchange(current_, request);
  f();
  // A handler may have torn the component down (a scene restart); then nothing is touched.
  if (!life.expired()) current_ = std::move(previous);
}

void BaseRequest::Send(SentRequestPtr request) {
  // One indicator serves the component, even when several requests run at once.
  if (needPreloder && !preloader) ShowPreloader();
  auto life = Life();
  Server::RequestData data(
      request->requestType, request->opCode, request->data,
      engine::Guarded(life,
                      [this, request](OpCode op, Server::Reply reply) {
                        Handle(request, [&] { ServerAswered(op, std::move(reply)); });
                      }),
      engine::Guarded(life,
                      [this, request](OpCode op, const Json& error) {
                        Handle(request, [&] { ServerAnsweredWithError(op, error); });
                      }),
      engine::Guarded(life, [this, request](OpCode op) { Handle(request, [&] { ServerUnreacheble(op); }); }));
  if (NetRecorder::Active()) {
    // Created once per request and kept in it, so each resend carries the same origin.
    if (!request->netOrigin) request->netOrigin = std::make_shared<uint64_t>(0);
    data.netOrigin = request->netOrigin;
  }
  Server::MakeRequest(request->requestType, std::move(data), request->binaryData,
                      engine::Guarded(life, [this] {
                        if (needPreloder) RemovePreloader();
                      }));
}

void BaseRequest::ShowPreloader() {
  auto* shell = Shell::Instance();
  if (!shell) return;
  preloader = shell->CreateLoadingIndicator(GetNode());
}

void BaseRequest::RemovePreloader() {
  if (!preloader) return;
  preloader->Destroy();
  // Cleared so that the next Send can show a new indicator.
  preloader = nullptr;
}

void BaseRequest::ShowInfoPopup(const std::string& title, const std::string& message,
                                std::function<void()> callback) {
  auto* shell = Shell::Instance();
  if (!shell) {
    engine::Logf("[LOG][POPUP] no shell for the popup {}: {}", title, message);
    return;
  }
  shell->ShowInfoPopup(
      InfoPopupData(title, message, 0, "OK", "Отмена", "", std::move(callback), {}, false, true));
}

void BaseRequest::ShowErrorPopup(const std::string& message, std::function<void()> callback) {
  auto* shell = Shell::Instance();
  ShowInfoPopup(shell ? shell->Localize("Error") : "Error", message, std::move(callback));
}

void BaseRequest::ServerAswered(OpCode op, Server::Reply data) {
  // An answer ends the outage, so the next one gets its full number of quiet retries. The counter
  // belongs to the component and is shared by its requests.
  reconnectCount = 0;
  auto life = Life();
  ServerRespond respond{op, std::move(data)};
  if (OnServerRespond) {
    auto handler = OnServerRespond;  // the handler may replace itself
    handler(respond);
    if (life.expired()) return;
  }
  SceneEventsGroup.OnServerAswered();
  if (life.expired()) return;
  RunCallBack(respond);
}

std::optional<int64_t> BaseRequest::ErrorCode(const Json& error) {
  const Json* code = Find(error, "code");
  auto value = code ? AsInt(*code) : std::nullopt;
  if (!value) engine::Logf("[LOG][SERVER] error without an integer code: {}", Dump(error));
  return value;
}

// Returns false when a handler destroyed the component; the caller must then return without
// touching a member.
bool BaseRequest::ReportError(OpCode op, const Json& error) {
  reconnectCount = 0;
  auto life = Life();
  engine::Logf("Server Answered With Error {}: {}", OpCodeName(op), Dump(error));
  if (OnServerError) {
    auto handler = OnServerError;
    handler(op, error);
    if (life.expired()) return false;
  }
  SceneEventsGroup.ServerAnsweredWithError();
  return !life.expired();
}

void BaseRequest::RunCallBack(const ServerRespond& respond) {
  RespondHandler callBack;
  if (current_)
    callBack = std::exchange(current_->callBack, nullptr);
  else
    callBack = std::exchange(CallBack, nullptr);
  if (callBack) callBack(respond);
}

void BaseRequest::ServerAnsweredWithError(OpCode op, const Json& error) {
  auto life = Life();
  if (!ReportError(op, error)) return;
  // Whoever waits for this request hears of the failure even when the error has no usable code.
  auto code = ErrorCode(error);
  if (code && *code == ErrorCode::NotLoggedIn) {
    NotSignedIn();
  } else if (std::string text = code ? Server::GetErrorDescription(*code) : ""; !text.empty()) {
    ShowErrorPopup(text, {});
  } else {
    ShowUnexplainedError(code);
  }
  if (life.expired()) return;
  // An empty respond tells the callback that the request failed.
  RunCallBack({});
}

void BaseRequest::ShowUnexplainedError(std::optional<int64_t> code) {
  // No text of our own for it: say what happened, and offer the request again.
  engine::Logf("[LOG][SERVER] {} refused without a known error code",
               OpCodeName(current_ ? current_->opCode : opCode));
  auto* shell = Shell::Instance();
  if (!shell) return;
  std::string text =
      code ? fmt::format("Сервер не смог выполнить запрос (код ошибки {}). Попробуйте ещё раз", *code)
           : std::string("Сервер не смог выполнить запрос. Попробуйте ещё раз");
  // Kept for the button, since current_ will have changed by the time it is pressed.
  auto request = current_;
  shell->ShowInfoPopup(InfoPopupData(shell->Localize("Error"), std::move(text), 0, "Попробовать снова",
                                     "Отмена", "", Guard([this, request] { Resend(request); }), {}, true,
                                     true));
}

bool BaseRequest::SilentSignInWillRepeat(const Json& error) const {
  const Json* code = Find(error, "code");
  const auto value = code ? AsInt(*code) : std::nullopt;
  // These are the conditions under which NotSignedIn signs in silently, tested without changing
  // anything, so both have to change together. An OnServerError handler can ask this, because it
  // runs before the request is marked.
  return value == ErrorCode::NotLoggedIn && SilentLogin::TrySilentLogin && current_ &&
         !current_->silentSignInDone;
}

void BaseRequest::NotSignedIn() {
  // The mark belongs to the request, so each one gets a single silent sign-in; a second refusal
  // leads to the sign-in page instead of an endless loop.
  if (current_ && current_->silentSignInDone) {
    engine::Logf("[LOG][SERVER] {} refused again after the silent sign-in", OpCodeName(current_->opCode));
    OnSignInLost();
    return;
  }
  if (!SilentLogin::TrySilentLogin) {
    engine::Log("[LOG][SERVER] not signed in and no silent sign-in present");
    return;
  }
  // Set before the hook runs, since the hook may send the request again at once.
  if (current_) current_->silentSignInDone = true;
  auto hook = SilentLogin::TrySilentLogin;
  hook(*this);
}

void BaseRequest::OnSignInLost() {
  auto* shell = Shell::Instance();
  if (!shell) return;
  shell->CloseInitPopup();
  shell->ShowLoginPage(false);
  shell->ShowInfoPopup(InfoPopupData("Требуется вход", "Сеанс завершён. Войдите в приложение снова", 0, "OK",
                                     "Отмена", "", {}, {}, false, true));
}

void BaseRequest::ServerUnreacheble(OpCode op) {
  engine::Logf("Server Unreacheble {}, trying reconnect...", OpCodeName(op));
  auto request = current_;
  lastUnreachable_ = request;
  // If kQuietRetries were 2, the first and second failure would be resent quietly and the third
  // would reach the popup.
  if (reconnectCount < kQuietRetries) {
    ++reconnectCount;
    // The retry waits on the Server, not on this component: a page closed in the meantime
    // (disabled, not destroyed) must still get its retry or, after the last one, the popup.
    auto retry = Guard([this, request] { Resend(request); });
    // The component's own timer is tried only when the Server cannot take the retry.
    if (!Server::InvokeLater(retry, kRetryDelaySeconds) && !Invoke(retry, kRetryDelaySeconds))
      engine::Logf("[LOG][SERVER] no server to retry {} on", OpCodeName(op));
    return;
  }
  ForgetDeadWaiters();
  // A request is listed once, otherwise the popup's button would send it twice.
  const bool listed = std::any_of(gWaiting.begin(), gWaiting.end(), [&](const Waiting& w) {
    return w.component == this && w.request == request && !w.life.expired();
  });
  if (!listed) gWaiting.push_back({Life(), this, request});
  if (!gRetryPopupUp) {
    engine::Log("Show Error popup");
    if (auto* shell = Shell::Instance()) {
      // Set only when a shell can show the popup, so without one the next failure tries again.
      gRetryPopupUp = true;
      const OutageText t = TextFor(Server::CurrentOutage());
      // The button runs a free function rather than a guarded member, because it serves the
      // waiting requests of other components too, even after this one is gone.
      shell->ShowInfoPopup(InfoPopupData(t.title, t.text, 0, "Попробовать снова", "Отмена", "", ResendWaiting,
                                         {}, false, true));
    }
  } else {
    engine::Logf("[LOG][SERVER] {} waits on the retry popup already shown", OpCodeName(op));
  }
  SceneEventsGroup.ServerUnreacheble();
}

void BaseRequest::OnDisable() {
  // A derived class has to set its handlers again in OnEnable. The one-time callback of a request
  // already sent stays with that request and still runs.
  OnServerRespond = nullptr;
  OnServerError = nullptr;
}

void BaseRequest::OnDestroy() { RemovePreloader(); }

}  // namespace lumora
