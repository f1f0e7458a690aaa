#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/ordered_map.h"
#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/platform/http.h"

namespace lumora {

class NetRecorder;

// The one client of the HTTP back end. One enabled instance serves every request of the process;
// its public face is static.
class Server : public engine::Component {
 public:
  using OpCode = lumora::OpCode;
  // response: the reply's object (shared, never copied), or null when the reply carried none.
  using Reply = std::shared_ptr<const Json>;
  using SuccessCallback = std::function<void(OpCode, Reply response)>;
  using ErrorCallback = std::function<void(OpCode, const Json& error)>;
  using TimeoutCallback = std::function<void(OpCode)>;

  struct RequestData {
    RequestData() = default;
    RequestData(RequestType type, OpCode op, DataMap data, SuccessCallback onSuccess = {},
                ErrorCallback onError = {}, TimeoutCallback onTimeout = {})
        : requestType(type),
          opCode(op),
          Data(std::move(data)),
          OnSuccessCallback(std::move(onSuccess)),
          OnErrorCallback(std::move(onError)),
          OnTimeoutCallback(std::move(onTimeout)) {}
    RequestType requestType = RequestType::POST;
    OpCode opCode = OpCode::none;
    DataMap Data;  // values already escaped
    SuccessCallback OnSuccessCallback;
    ErrorCallback OnErrorCallback;
    TimeoutCallback OnTimeoutCallback;
    // Set while the network is recorded: the recorder's first transfer of this request, shared
    // by every resend of it, so a retry names what it repeats.
    std::shared_ptr<uint64_t> netOrigin;
  };

  struct RequestProps {
    RequestData data;
    BinaryMap binaryData;
    std::function<void()> OnComplete;
    uint64_t netEntry = 0;  // the recorder's entry of the latest transfer
    bool failover = false;  // the next transfer repeats the latest one on the other host
    // Each request keeps its own fail-over: main first, then the backup once.
    bool onBackup = false;
  };

  // Why a request ended without a usable reply, for the message the user gets.
  enum class Outage {
    NoConnection,  // nothing answered (refused, reset, name not found)
    TimedOut,      // the request's time limit ran out
    ServerError,   // an HTTP error status
    BadReply,      // HTTP 200 with a body that is no envelope
  };

  struct Urls {
    std::string MainURL, BackupMainURL, DebugMainURL, BackupDebugMainURL;
  };

  Server(engine::HttpClient& http, Urls urls);
  ~Server() override;

  // --- process-wide face ---
  using RequestHook = std::function<void(RequestType, RequestData, BinaryMap, std::function<void()>)>;
  static void MakeRequest(RequestType requestType, RequestData data, BinaryMap binaryData = {},
                          std::function<void()> OnComplete = {});
  static RequestHook OnRequest;
  static std::string OpCodeIndex(OpCode op) { return lumora::OpCodeIndex(op); }
  static std::string MD5Hash(std::string_view input);
  static std::string GetErrorDescription(int64_t code);

  // Total time a back-end request may take (a form with files gets the transport's longer
  // default, as pictures and video do); its expiry counts as an unreachable server.
  static long requestTimeoutMs;
  // The outage behind the time-out callback that is running now.
  static Outage CurrentOutage() { return currentOutage; }
  // Runs fn after `seconds` on the enabled Server, which stays active while screens come and go;
  // false when there is none. Guard fn with its owner's life.
  static bool InvokeLater(std::function<void()> fn, double seconds);
  // Forgets the back end's session cookie (sign-out).
  static void ForgetSession();
  // Cancels every back-end transfer in flight: the session they belong to is ending, and their
  // replies must not land while the sign-out waits. Their callbacks never run.
  static void AbandonRequests();

  static const std::string& RequestsAddress() { return requestsAddress; }
  static void SetRequestsAddress(std::string v) { requestsAddress = std::move(v); }
  static std::string requestsAddress;
  static bool isDebugInEditor;
  static bool isDebugOnDevice;
  static bool isLoginFirstTime;
  static bool IsNeedReloadHomeContent;
  // The app runs inside the development environment (desktop builds count as the editor).
  static bool inEditor;

  // Stored session values.
  static std::string UserId();
  static void SetUserId(const std::string& v);
  static std::string UserName();
  static void SetUserName(const std::string& v);
  static std::string UserPhoto();
  static void SetUserPhoto(const std::string& v);
  static std::string UserPhone();
  static void SetUserPhone(const std::string& v);
  static std::string UserMail();
  static void SetUserMail(const std::string& v);
  // Kept in the credential store, never among the preferences.
  static std::string UserPassword();
  static void SetUserPassword(const std::string& v);
  static bool IsUserLogined();
  static void SetIsUserLogined(bool v);
  static bool IsUserHasFullyRegidtred();
  static void SetIsUserHasFullyRegidtred(bool v);
  static bool IsSmsRequired();  // always false when read
  static void SetIsSmsRequired(bool v);
  static bool IsPremium();
  static void SetIsPremium(bool v);

  // --- instance ---
  void MakeRequestLocal(RequestType requestType, RequestData data, BinaryMap binaryData,
                        std::function<void()> OnComplete);
  void RepeatLast(std::shared_ptr<RequestProps> props);
  // The base URL of a transfer on the main host, or on the backup.
  std::string ChooseBaseUrl(bool backup = false) const;
  // Sends every request to the backup from the start (set by hand; the fail-over itself is per
  // request, so one outage of main never moves the requests that did not meet it).
  bool usingBackupSever = false;
  Urls urls;
  engine::Event<> OnFirstLogin;

  // Request building, exposed for tests and benchmarks.
  static engine::HttpRequest BuildHttpRequest(const std::string& baseUrl, const RequestData& data,
                                              const BinaryMap& binary);
  // Applies the outcome of one transfer to one request (callbacks, side effects, fail-over).
  void HandleOutcome(const std::shared_ptr<RequestProps>& props, const engine::HttpResponse& response);
  // One attempt failed: the backup next, or the time-out callback after the backup.
  void AttemptFailed(const std::shared_ptr<RequestProps>& props, Outage outage);
  // The reply side effects of a success reply; false when a value stops the handling.
  bool ApplySideEffects(OpCode op, const Json* response);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine ServerRequest(std::shared_ptr<RequestProps> props);
  uint64_t Record(NetRecorder& recorder, RequestProps& props, const engine::HttpRequest& req) const;
  void CancelTransfer(engine::HttpRequestId id);
  engine::HttpClient& http_;
  std::unordered_set<engine::HttpRequestId> inFlight_;
  static Outage currentOutage;
};

}  // namespace lumora
