#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ordered_map.h"
#include "core/protocol/error_code.h"
#include "core/protocol/json.h"
#include "core/server.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
}

namespace lumora {

// Base of every component that talks to the back end: builds one request at a time, shows the
// loading indicator, and turns the outcomes into one behaviour (respond event, error popup,
// silent sign-in on error 7, five quiet retries and then the retry popup).
//
// Subclasses set OnServerRespond (and OnServerError) in OnEnable; the base clears both in OnDisable.
class BaseRequest : public engine::Component {
 public:
  struct ServerRespond {
    OpCode opCode = OpCode::none;
    Server::Reply data;  // null when the reply carried no object
  };
  using RespondHandler = std::function<void(const ServerRespond&)>;
  using ErrorHandler = std::function<void(OpCode, const Json& error)>;

  struct SceneEvents {
    engine::Event<> OnServerAswered;
    engine::Event<> ServerAnsweredWithError;
    engine::Event<> ServerUnreacheble;
  };

  // A request exactly as it was sent. Retries, the retry popup and the silent sign-in send this
  // again, never what the component's data maps hold by then.
  struct SentRequest {
    RequestType requestType = RequestType::POST;
    OpCode opCode = OpCode::none;
    DataMap data;
    BinaryMap binaryData;
    RespondHandler callBack;  // one-shot: the first success or error reply takes it
    bool silentSignInDone = false;
    std::shared_ptr<uint64_t> netOrigin;  // see Server::RequestData
  };
  using SentRequestPtr = std::shared_ptr<SentRequest>;

  static constexpr int32_t kQuietRetries = 5;
  static constexpr double kRetryDelaySeconds = 1.0;

  BaseRequest() = default;
  ~BaseRequest() override;

  // The request being built.
  OpCode opCode = OpCode::none;
  RequestType requestType = RequestType::POST;
  RespondHandler OnServerRespond;
  ErrorHandler OnServerError;
  SceneEvents SceneEventsGroup;
  DataMap requestData;  // values escaped
  BinaryMap requestBinaryData;
  // Handler for the next request only; MakeRequest() hands it to that request.
  RespondHandler CallBack;
  int32_t reconnectCount = 0;
  engine::Node* preloader = nullptr;
  bool needPreloder = true;

  void SetRequestTypeAndResetData(RequestType type, OpCode op);
  void ResetData();
  // Stores the value escaped (RFC 3986), replacing an earlier one; a null value leaves the key unset.
  void AddData(std::string_view key, const std::string& value);
  void AddData(std::string_view key, std::string_view value);
  void AddData(std::string_view key, const char* value);
  void AddData(std::string_view key, const std::optional<std::string>& value);
  void AddBinaryData(std::string_view key, std::string bytes);

  virtual void MakeRequest(RequestType type, OpCode op, RespondHandler callBack);
  virtual void MakeRequest();
  // Sends the request being handled (or the last one the server could not be reached for) again;
  // with neither, what the data maps hold.
  void Resendrequest();
  // Sends one earlier request again, as it was; null sends the data maps.
  void Resend(SentRequestPtr request);

  void ShowInfoPopup(const std::string& title, const std::string& message, std::function<void()> callback);
  virtual void ShowErrorPopup(const std::string& message, std::function<void()> callback);

  virtual void ServerAswered(OpCode op, Server::Reply data);
  virtual void ServerAnsweredWithError(OpCode op, const Json& error);
  virtual void ServerUnreacheble(OpCode op);

  // The request whose reply is being handled; null outside the reply callbacks.
  const SentRequestPtr& CurrentRequest() const { return current_; }
  // The error reply is a "not signed in" that the silent sign-in answers by sending this request
  // again: whoever waits on the request should keep waiting.
  bool SilentSignInWillRepeat(const Json& error) const;
  bool PreloaderShown() const { return preloader != nullptr; }
  // Requests of live components waiting on the retry popup.
  static size_t WaitingForConnection();

 protected:
  void OnDisable() override;
  void OnDestroy() override;

  // Error 7: one silent sign-in that repeats the request; when the repeat is refused again, the
  // sign-in page instead of another round.
  virtual void NotSignedIn();
  // The user has to sign in by hand.
  virtual void OnSignInLost();
  // An error reply with no text of ours (unknown code, or none): a message and a retry.
  void ShowUnexplainedError(std::optional<int64_t> code);

  // Steps every error reply shares: reset the retry count, log, raise the error handler and the
  // scene event. False when a handler destroyed the component.
  bool ReportError(OpCode op, const Json& error);
  // Calls and clears the one-shot handler of the request being handled.
  void RunCallBack(const ServerRespond& respond);
  // The error's code (compare with lumora::ErrorCode); nullopt (logged) when it is not an integer.
  static std::optional<int64_t> ErrorCode(const Json& error);

 private:
  void Send(SentRequestPtr request);
  void ShowPreloader();
  void RemovePreloader();
  // Makes `request` current while one of its callbacks runs.
  template <class F>
  void Handle(const SentRequestPtr& request, F&& f);

  SentRequestPtr current_;
  SentRequestPtr lastUnreachable_;
};

}  // namespace lumora
