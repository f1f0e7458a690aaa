/*
 * Runs the start of a session with the back end. Init sends the app's version; the reply may
 * change the server address and ask for an update, and then leads either to a login with the
 * stored account or to the sign-in page. Replies to both requests arrive through Respond, while
 * refusals go through ServerAnsweredWithError, which handles the login apart from the rest. The
 * hooks called on the way may destroy the component, so methods take a Life() token and check it
 * before touching members again.
 */
#include "core/init_connection_request.h"

#include <cctype>
#include <vector>

#include "core/app_data.h"
#include "core/shell.h"
#include "core/silent_login.h"
#include "core/silent_logout.h"
#include "engine/core/log.h"

namespace lumora {

// Both store links in OpenWebSite are built from this; the initial value equals the default of the
// store-package-id setting.
std::string InitConnectionRequest::storePackageId = "org.lumora.client";

std::string_view OsCode() {
#if defined(__ANDROID__)
  return "2";
#else
  return "1";
#endif
}

// A guest is identified by id alone; others send phone, email and the MD5 hash of the password.
// Call it after the request data has been reset, as TryLogin does.
void AddStoredSignIn(BaseRequest& request) {
  if (AppData::GuestMode()) {
    request.AddData("guest_id", AppData::GetGuestUserId());
  } else {
    request.AddData("phone", Server::UserPhone());
    request.AddData("email", Server::UserMail());
    request.AddData("password", Server::MD5Hash(Server::UserPassword()));
  }
  request.AddData("os", OsCode());
}

// Set on each enable because the base clears the handler in OnDisable.
void InitConnectionRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void InitConnectionRequest::Init() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::init_connection);
  AddData("client_version", appVersion);
  MakeRequest();
}

void InitConnectionRequest::TryLogin() {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::login);
  AddStoredSignIn(*this);
  MakeRequest();
}

void InitConnectionRequest::OpenWebSite() {
  engine::Log("OpenWebSite");
  auto* shell = Shell::Instance();
  if (!shell) return;
  // The store app's link is tried first, and the web page opens only when the shell reports that
  // it could not open that.
  if (shell->OpenUrl("market://details?id=" + storePackageId)) return;
  shell->OpenUrl("https://play.google.com/store/apps/details?id=" + storePackageId);
}

// Builds the number from the first part and the first digit of the second: "2.15.3" gives 2 + 1/10
// = 2.1, and "3" or "3." gives 3. Anything after that digit is ignored, so versions differing only
// there compare as equal.
std::optional<float> InitConnectionRequest::ParseVersion(std::string_view text) {
  engine::Log("[VERSION] serverVer " + std::string(text));
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  engine::Logf("[VERSION]  serverVerParts amount {}", parts.size());
  auto main = ParseInt32(parts[0]);
  if (!main) {
    engine::Logf("[VERSION] '{}' is not a version", text);
    return std::nullopt;
  }
  engine::Logf("[VERSION]  serverVerMainPart  {}", *main);
  float version = static_cast<float>(*main);
  if (parts.size() > 1 && !parts[1].empty()) {
    char c = parts[1][0];
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      engine::Logf("[VERSION] '{}' is not a version", text);
      return std::nullopt;
    }
    int last = c - '0';
    engine::Logf("[VERSION] serverVerLast {}", last);
    version = static_cast<float>(*main) + static_cast<float>(last) / 10.0f;
  }
  engine::Logf("[VERSION] minVersion {}", version);
  return version;
}

void InitConnectionRequest::Respond(const ServerRespond& r) {
  // Lets a reply without an object pass through ConnectionChecked as one with no fields; SignedIn
  // gets the null itself, since it treats that case separately.
  static const Json kNoReply = Json::object();
  if (r.opCode == OpCode::init_connection) {
    ConnectionChecked(r.data ? *r.data : kNoReply);
  } else if (r.opCode == OpCode::login) {
    SignedIn(r.data.get());
  }
}

void InitConnectionRequest::ConnectionChecked(const Json& reply) {
  auto life = Life();
  if (const Json* address = Find(reply, "server_address")) {
    auto text = AsText(*address);
    if (!text) {
      engine::Log("[LOG][VERSION] server_address is not text; start-up stopped");
      OnNeedToLoggin();
      return;
    }
    Server::SetRequestsAddress(*text);
  }
  const Json* version = Find(reply, "version");
  engine::Logf("[LOG][VERSION] ContainsKey(version){}", version ? "True" : "False");
  if (version) {
    auto text = AsText(*version);
    if (!text) {
      engine::Log("[LOG][VERSION] version is not text; start-up stopped");
      OnNeedToLoggin();
      return;
    }
    auto lowest = ParseVersion(*text);
    auto own = ParseVersion(appVersion);
    // Asks for an update only when both versions can be read and the server's is strictly higher,
    // for example 1.4 against 1.3. Start-up goes on behind the popup. The button's callback
    // captures nothing, so it may run after this component is gone.
    if (lowest && own && *lowest > *own) {
      engine::Log("[LOG][VERSION] IS NOT OK, need update");
      if (auto* shell = Shell::Instance())
        shell->ShowInfoPopup(InfoPopupData(
            "Обновление", "Версия приложения устарела. Пожалуйста, обновите приложение", 0, "Обновить",
            "Отмена", "", [] { OpenWebSite(); }, {}, false, false));
    }
  }
  OnConnected();
  if (life.expired()) return;

  if (Server::IsUserLogined())
    TryLogin();
  else
    OnNeedToLoggin();
  if (life.expired()) return;

  // Adverts are left out only for "1"; a missing field or another value starts them.
  if (TextFormAt(reply, "hide_ad").value_or("") == "1") {
    engine::Log("[LOG][AD] NO NEED INIT AD");
  } else {
    engine::Log("[LOG][AD] INIT AD");
    OnInitAd();
    if (life.expired()) return;
  }

  // "1" asks for the age if the popup may be shown, while a missing field or "0" marks it as
  // settled; other values do neither. The two branches exclude each other, so nothing here runs on
  // this object after the popup.
  auto nas = TextFormAt(reply, "nas");
  auto* shell = Shell::Instance();
  if (nas == "1" && shell && shell->AgePopupCanShow()) shell->ShowAgePopup();
  if (!nas || *nas == "0") ForceSetAgeAsOk();
}

// Only the presence of the keys counts, not their values. userinfo_required is looked at first and
// wins when both are there; sms_required alone leads to the sign-in page.
void InitConnectionRequest::SignedIn(const Json* reply) {
  if (!reply) {
    Server::SetIsUserHasFullyRegidtred(false);
    OnLoggined();
    return;
  }
  if (Find(*reply, "userinfo_required")) {
    OnLoggined();
    return;
  }
  if (!Find(*reply, "sms_required")) {
    Server::SetIsUserHasFullyRegidtred(false);
    OnLoggined();
    return;
  }
  OnNeedToLoggin();
}

void InitConnectionRequest::ServerAnsweredWithError(OpCode op, const Json& error) {
  if (op == OpCode::login) {
    SignInRefused(op, error);
    return;
  }
  auto life = Life();
  BaseRequest::ServerAnsweredWithError(op, error);
  // The base may run handlers that destroy the component, so the token comes before the page is
  // opened.
  if (life.expired() || op != OpCode::init_connection) return;
  // NotLoggedIn is settled by NotSignedIn; any other refusal still has to end on a page.
  const Json* code = Find(error, "code");
  if (!code || AsInt(*code) != ErrorCode::NotLoggedIn) OnNeedToLoggin();
}

void InitConnectionRequest::NotSignedIn() {
  const auto& request = CurrentRequest();
  bool canRepeat =
      request && !request->silentSignInDone && SilentLogin::TrySilentLogin && Server::IsUserLogined();
  // A request that has already been repeated still goes to the base, which ends it at the sign-in
  // page through OnSignInLost.
  if (!canRepeat && !(request && request->silentSignInDone)) {
    // A silent sign-in would drop the request: nothing would ever end the start.
    engine::Log("[LOG][LOGIN] start-up refused as not signed in; sign-in page");
    OnSignInLost();
    return;
  }
  BaseRequest::NotSignedIn();
}

void InitConnectionRequest::OnSignInLost() { OnNeedToLoggin(); }

void InitConnectionRequest::SignInRefused(OpCode op, const Json& error) {
  auto life = Life();
  // False means a handler destroyed the component, so nothing below may run.
  if (!ReportError(op, error)) return;
  auto code = ErrorCode(error);
  if (!code || *code == ErrorCode::NotLoggedIn) {
    OnNeedToLoggin();
  } else if (*code == ErrorCode::WrongCredentials) {
    // Cleared before the page opens; ConnectionChecked looks at this flag, and leaving it set
    // would send the refused login again.
    Server::SetIsUserLogined(false);
    OnNeedToLoggin();
  } else if (!SilentLogout::Logout(false)) {
    // No one to tell the back end: sign out here and go on to the sign-in page.
    Server::SetIsUserLogined(false);
    OnNeedToLoggin();
  }
  if (life.expired()) return;
  // Comes last and gets an empty respond, with no operation and null data, so whoever waits on the
  // login is released after a refusal too.
  RunCallBack({});
}

}  // namespace lumora
