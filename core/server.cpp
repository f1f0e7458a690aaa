/*
 * Sends back-end requests and turns their replies into session changes and callbacks. The static
 * MakeRequest goes through the OnRequest hook to the Server enabled last, which runs one coroutine
 * per attempt: choose a host, build the request, send it, wait, then judge the outcome. A failed
 * attempt on the main host repeats the same RequestProps on the backup, and a failure there ends
 * in the time-out callback. inFlight_ holds the ids of transfers still awaited, so that disabling,
 * destroying or abandoning can cancel them. MakeRequest drops requests until a Server has been
 * enabled.
 */
#include "core/server.h"

#include "core/banner_controller.h"
#include "core/decoder.h"
#include "core/net_recorder.h"
#include "core/redact.h"
#include "core/user_data.h"
#include "engine/core/log.h"

namespace lumora {

Server::RequestHook Server::OnRequest;
std::string Server::requestsAddress;
bool Server::isDebugInEditor = false;
bool Server::isDebugOnDevice = false;
bool Server::isLoginFirstTime = true;
bool Server::IsNeedReloadHomeContent = false;
bool Server::inEditor = false;
long Server::requestTimeoutMs = 30000;
Server::Outage Server::currentOutage = Server::Outage::NoConnection;

namespace {

// The instance enabled last, through which the static functions reach their Server. The destructor
// clears it but OnDisable does not, so a set pointer does not mean an enabled Server.
Server* gHookOwner = nullptr;

// Lists keys only, which keeps the values out of MakeRequest's log line: entries a and b give "[a,
// b]", an empty map gives "[]".
std::string KeysOf(const DataMap& data) {
  std::string out = "[";
  bool first = true;
  for (auto& [k, v] : data) {
    if (!first) out += ", ";
    out += k;
    first = false;
  }
  return out + "]";
}

bool IsPng(const std::string& bytes) {
  static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Eight bytes would be a bare signature with no image behind it, so more are required; this also
  // keeps the loop inside the string.
  if (bytes.size() <= 8) return false;
  // The cast matters where char is signed: 0x89 would read as -119 and never equal 137.
  for (int i = 0; i < 8; ++i)
    if (static_cast<unsigned char>(bytes[i]) != kSig[i]) return false;
  return true;
}

// Password keys are skipped and files appear by size only, so 2048 bytes under "photo" add
// photo=<2048 bytes>. The joined text then goes through Decoder::Encode as a whole.
std::string FormLogText(const Server::RequestData& data, const BinaryMap& binary) {
  std::string body;
  for (auto& [k, v] : data.Data) {
    if (IsPasswordKey(k)) continue;
    if (!body.empty()) body += '&';
    body += engine::FormEncode("data[" + k + "]") + "=" + engine::FormEncode(v);
  }
  for (auto& [k, bytes] : binary) {
    if (!body.empty()) body += '&';
    body += engine::FormEncode(k) + "=<" + std::to_string(bytes.size()) + " bytes>";
  }
  return Decoder::Encode(body);
}

}  // namespace

Server::Server(engine::HttpClient& http, Urls u) : urls(std::move(u)), http_(http) {}

Server::~Server() {
  for (auto id : inFlight_) CancelTransfer(id);
  // Another Server may have been enabled since; its hook must survive the end of this one.
  if (gHookOwner == this) {
    OnRequest = nullptr;
    gHookOwner = nullptr;
  }
}

void Server::OnEnable() {
  engine::Log("[SERVER] Server enabled, serving requests");
  gHookOwner = this;
  OnRequest = [this](RequestType t, RequestData d, BinaryMap b, std::function<void()> c) {
    MakeRequestLocal(t, std::move(d), std::move(b), std::move(c));
  };
}

void Server::OnDisable() {
  // Routines stop with the component; their transfers would only finish into nothing.
  for (auto id : inFlight_) CancelTransfer(id);
  inFlight_.clear();
}

void Server::CancelTransfer(engine::HttpRequestId id) {
  http_.Cancel(id);
  if (auto* recorder = NetRecorder::Active()) recorder->CancelTransfer(id, "Server");
}

bool Server::InvokeLater(std::function<void()> fn, double seconds) {
  // The enabled check is needed because gHookOwner stays set after OnDisable. A zero from Invoke
  // also reads as failure.
  if (!gHookOwner || !gHookOwner->IsActiveAndEnabled()) return false;
  return gHookOwner->Invoke(std::move(fn), seconds) != 0;
}

void Server::ForgetSession() {
  if (gHookOwner) gHookOwner->http_.ClearCookies();
}

void Server::AbandonRequests() {
  if (!gHookOwner) return;
  // The set is emptied before cancelling, so the loop runs over a local copy and the owner holds
  // no stale ids.
  auto ids = std::exchange(gHookOwner->inFlight_, {});
  if (!ids.empty()) engine::Logf("[SERVER] {} request(s) abandoned", ids.size());
  for (auto id : ids) gHookOwner->CancelTransfer(id);
}

void Server::MakeRequest(RequestType requestType, RequestData data, BinaryMap binaryData,
                         std::function<void()> OnComplete) {
  engine::Log(
      fmt::format("[SERVER] Request:op_code={}; data={}", OpCodeName(data.opCode), KeysOf(data.Data)));
  if (!OnRequest) {
    engine::Log("[SERVER] no server enabled; request dropped");
    // None of the callbacks run here, OnComplete included, so a caller that waits on them hears
    // nothing.
    return;
  }
  OnRequest(requestType, std::move(data), std::move(binaryData), std::move(OnComplete));
}

void Server::MakeRequestLocal(RequestType requestType, RequestData data, BinaryMap binaryData,
                              std::function<void()> OnComplete) {
  auto props = std::make_shared<RequestProps>();
  props->data = std::move(data);
  props->data.requestType = requestType;
  props->binaryData = std::move(binaryData);
  props->OnComplete = std::move(OnComplete);
  // With the manual switch on, the request starts on the backup, so its first failure is already
  // final.
  props->onBackup = usingBackupSever;
  StartRoutine(ServerRequest(std::move(props)));
}

void Server::RepeatLast(std::shared_ptr<RequestProps> props) {
  StartRoutine(ServerRequest(std::move(props)));
}

// An explicit address beats everything, the backup flag included, so a fail-over then goes to that
// same address again. Otherwise the debug flag for the current environment picks the pair of URLs
// and the backup flag picks one of the two.
std::string Server::ChooseBaseUrl(bool backup) const {
  if (!requestsAddress.empty()) return requestsAddress;
  bool debug = inEditor ? isDebugInEditor : isDebugOnDevice;
  if (backup || usingBackupSever) return debug ? urls.BackupDebugMainURL : urls.BackupMainURL;
  return debug ? urls.DebugMainURL : urls.MainURL;
}

engine::HttpRequest Server::BuildHttpRequest(const std::string& baseUrl, const RequestData& data,
                                             const BinaryMap& binary) {
  engine::HttpRequest req;
  req.url = baseUrl + "?op_code=" + OpCodeIndex(data.opCode);
  // A GET carries its data in the query, e.g. base?op_code=N&data[id]=5, and returns before the
  // files: binary data is sent by POST only.
  if (data.requestType == RequestType::GET) {
    req.method = engine::HttpRequest::Method::Get;
    for (auto& [k, v] : data.Data) req.url += "&data[" + k + "]=" + v;
    return req;
  }
  req.method = engine::HttpRequest::Method::Post;
  for (auto& [k, v] : data.Data) req.fields.emplace_back("data[" + k + "]", v);
  for (auto& [k, bytes] : binary) {
    engine::HttpFilePart part;
    part.field = k;
    part.bytes = bytes;
    // The field name is tested before the content, so whatever arrives under "photo" is labelled
    // JPEG. Elsewhere the bytes decide: "scan" becomes scan.png with a PNG signature and scan.dat
    // without one.
    if (k == "photo") {
      part.fileName = "user_photo";
      part.contentType = "image/jpeg";
    } else if (IsPng(bytes)) {
      part.fileName = k + ".png";
      part.contentType = "image/png";
    } else {
      part.fileName = k + ".dat";
      part.contentType = "application/octet-stream";
    }
    req.files.push_back(std::move(part));
  }
  return req;
}

engine::Routine Server::ServerRequest(std::shared_ptr<RequestProps> props) {
  const std::string base = ChooseBaseUrl(props->onBackup);
  engine::HttpRequest req = BuildHttpRequest(base, props->data, props->binaryData);
  if (props->binaryData.Empty()) req.timeoutMs = requestTimeoutMs;
  const auto type = props->data.requestType;
  if (type == RequestType::GET)
    engine::Log(RedactSecrets("[LOG][SERVER] Request (GET): " + req.url));
  else
    engine::Log(RedactSecrets("[LOG][SERVER] Request (POST): " + req.url +
                              " [Form: " + FormLogText(props->data, props->binaryData) + "]"));

  uint64_t netId = 0;
  // Recording comes before Send because req is moved away there. An id of 0 means the transfer is
  // not recorded.
  if (auto* recorder = NetRecorder::Active()) netId = Record(*recorder, *props, req);
  // The transport's callback shares ownership of this slot, so a reply that arrives after the
  // routine has been stopped still writes to live memory.
  auto result = std::make_shared<std::optional<engine::HttpResponse>>();
  const auto id = http_.Send(std::move(req), [result](engine::HttpResponse r) { *result = std::move(r); });
  inFlight_.insert(id);
  if (netId)
    if (auto* recorder = NetRecorder::Active()) recorder->Attach(netId, id);
  // The frame's own shared_ptr keeps the slot alive; capturing a raw pointer keeps the awaited
  // lambda trivially destructible (GCC 12 can destroy co_await temporaries twice).
  auto* slot = result.get();
  co_await engine::Until([slot] { return slot->has_value(); });
  // Done before the outcome is handled: the callbacks may abandon all requests or start new ones,
  // and this finished id must not be cancelled.
  inFlight_.erase(id);
  // The recorder is looked up again because recording may have stopped during the wait.
  if (netId)
    if (auto* recorder = NetRecorder::Active()) recorder->Finish(netId, **result);
  HandleOutcome(props, **result);
}

// Mirrors the order of ChooseBaseUrl, so the recorded host matches the one used; change both
// together.
uint64_t Server::Record(NetRecorder& recorder, RequestProps& props, const engine::HttpRequest& req) const {
  NetHost host = NetHost::Main;
  if (!requestsAddress.empty())
    host = NetHost::Override;
  else if (props.onBackup || usingBackupSever)
    host = NetHost::Backup;
  // Say the first transfer is entry 5, which becomes the origin. Its fail-over has failoverOf 5
  // and retryOf 0. A later resend with fresh props has failoverOf 0 and retryOf 5; if that one is
  // entry 7, its own fail-over has failoverOf 7 and retryOf 5.
  const uint64_t failoverOf = props.failover ? props.netEntry : 0;
  const uint64_t origin = props.data.netOrigin ? *props.data.netOrigin : 0;
  // A fail-over of the request's own first transfer is no retry of it.
  const uint64_t retryOf = origin && origin != failoverOf ? origin : 0;
  props.netEntry = recorder.BeginRequest(props.data.opCode, req, host, failoverOf, retryOf);
  props.failover = false;
  // Written only while still 0, so later resends keep pointing at the first transfer.
  if (props.data.netOrigin && !*props.data.netOrigin) *props.data.netOrigin = props.netEntry;
  return props.netEntry;
}

void Server::HandleOutcome(const std::shared_ptr<RequestProps>& props, const engine::HttpResponse& response) {
  auto life = Life();
  const OpCode op = props->data.opCode;
  // Runs after every finished transfer, not once per request: a request that fails over runs it
  // twice. It may destroy this Server, hence the life check that follows.
  if (props->OnComplete) props->OnComplete();
  if (life.expired()) return;

  if (!response.ok) {
    engine::Log("ERROR: " + response.error);
    Outage outage = Outage::NoConnection;
    // The time-out flag is tested first. After it, a positive status means a server did answer,
    // e.g. 503 gives ServerError, while 0 leaves NoConnection.
    if (response.timedOut)
      outage = Outage::TimedOut;
    else if (response.status > 0)
      outage = Outage::ServerError;
    AttemptFailed(props, outage);
    return;
  }

  engine::Log(RedactSecrets(fmt::format("[SERVER] Answer {}: {}", OpCodeName(op), response.body)));
  // A body that is no envelope ends nothing the caller can use: it counts as a failed attempt,
  // so the request still ends (backup, retries, the retry popup) instead of waiting for good.
  auto malformed = [&](std::string_view why) {
    engine::Log(fmt::format("[SERVER] Answer {} {}; counted as a failed attempt", OpCodeName(op), why));
    AttemptFailed(props, Outage::BadReply);
  };
  auto parsedValue = ParseJson(response.body);
  if (!parsedValue || !parsedValue->is_object()) return malformed("is not a JSON object");
  auto parsed = std::make_shared<const Json>(std::move(*parsedValue));
  const Json* resultValue = Find(*parsed, "result");
  std::optional<int64_t> result = resultValue ? AsInt(*resultValue) : std::nullopt;
  if (!result) return malformed("has no integer result");

  if (*result == 1) {
    const Json* payload = Find(*parsed, "response");
    // The key must exist but need not hold an object: {"result":1,"response":"ok"} is a success
    // whose callback gets a null Reply.
    if (!payload) return malformed("has no response");
    const Json* R = payload->is_object() ? payload : nullptr;
    // Side effects come before the success callback, so the callback already sees the new session
    // values.
    if (!ApplySideEffects(op, R)) {
      // A listener run by the side effects may have destroyed this Server, and malformed uses it,
      // so life is checked first.
      if (!life.expired()) malformed("carries a value that stops its handling");
      return;
    }
    if (life.expired()) return;
    // The Reply points at the inner object but shares ownership of the whole parsed document,
    // which lives as long as a callback keeps the Reply.
    if (props->data.OnSuccessCallback) props->data.OnSuccessCallback(op, R ? Reply(parsed, R) : Reply());
    return;
  }
  // A refusal is a valid answer: it goes to the error callback and does not try the backup.
  if (*result == 0) {
    // Gives the callback's reference something to bind to when the reply has no "error"; static,
    // so it outlives the call.
    static const Json kEmptyError = Json::object();
    const Json* error = Find(*parsed, "error");
    const Json& err = error ? *error : kEmptyError;
    std::string code = TextFormAt(err, "code").value_or("");
    std::string message = TextFormAt(err, "message").value_or("");
    engine::Log(fmt::format("[SERVER] error code {} with message: {}", code, message));
    if (props->data.OnErrorCallback) props->data.OnErrorCallback(op, err);
    return;
  }
  malformed(fmt::format("has result {}", *result));
}

void Server::AttemptFailed(const std::shared_ptr<RequestProps>& props, Outage outage) {
  if (props->onBackup || usingBackupSever) {
    // Lets a later RepeatLast of the same props begin on the main host again.
    props->onBackup = false;
    // Valid only while the callback runs. Restoring the previous value keeps an outer callback's
    // outage correct if these calls nest.
    const auto previous = std::exchange(currentOutage, outage);
    if (props->data.OnTimeoutCallback) props->data.OnTimeoutCallback(props->data.opCode);
    currentOutage = previous;
    return;
  }
  // Both flags must be set before the repeat: onBackup selects the host, failover tells Record to
  // link the two transfers.
  props->onBackup = true;
  props->failover = true;
  RepeatLast(props);
}

bool Server::ApplySideEffects(OpCode op, const Json* R) {
  // A missing key gives nullopt, which leaves the stored value alone. A key whose value has no
  // text form gives "", which still counts as present.
  auto text = [&](std::string_view key) -> std::optional<std::string> {
    if (!R) return std::nullopt;
    const Json* v = Find(*R, key);
    if (!v) return std::nullopt;
    return TextForm(*v).value_or("");
  };

  // The sense is inverted: "0" means nothing is required, so the user is stored as fully
  // registered; other values store false.
  if (auto v = text("userinfo_required")) SetIsUserHasFullyRegidtred(*v == "0");
  if (auto v = text("sms_required")) SetIsSmsRequired(*v == "1");
  if (auto v = text("premium"))
    SetIsPremium(*v == "1");
  else if (op == OpCode::login)
    SetIsSmsRequired(false);

  std::string bannerImage = text("banner_image").value_or("");
  if (!bannerImage.empty())
    BannerController::ShowBanner(bannerImage, text("bannerText").value_or(""),
                                 text("banner_page").value_or(""), text("banner_page_id").value_or(""));

  if (R) {
    if (auto v = text("new_coins_value")) {
      auto coins = ParseInt32(*v);
      if (!coins) {
        engine::Log(fmt::format("[SERVER] new_coins_value '{}' is not an integer; answer dropped", *v));
        // Stops midway: the flags and banner above are already applied, the user fields and login
        // state below are not. HandleOutcome then counts the attempt as failed.
        return false;
      }
      UserData::SetUserBalance(*coins);
    }
    if (auto v = text("user_id")) {
      SetUserId(*v);
      SetIsUserLogined(true);
    }
    if (auto v = text("my_fio")) {
      SetUserName(*v);
      // A name of just a space and a dot is replaced by a guest name. The id has to be stored
      // above first: with user_id 42 in the same reply the name becomes "Гость_42".
      if (*v == " .") SetUserName("Гость_" + UserId());
      SetIsUserLogined(true);
    }
    if (auto v = text("my_photo")) {
      SetUserPhoto(*v);
      SetIsUserLogined(true);
    }
  }

  if (op == OpCode::login) {
    if (isLoginFirstTime) {
      // Cleared before the event, so a listener that leads to another login does not raise it
      // again.
      isLoginFirstTime = false;
      OnFirstLogin();
    }
    SetIsUserLogined(true);
  }
  // Like the login step, this stands outside the block for R, so it applies even when the response
  // is not an object.
  if (op == OpCode::logout) SetIsUserLogined(false);
  return true;
}

}  // namespace lumora
