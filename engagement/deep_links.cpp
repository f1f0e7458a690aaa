/*
 * Makes, shares and opens the app's links. LocalLinkService writes a link's properties into its
 * query and reads them back in Open, holding links that come before Init. DeepLinksController
 * passes a new link to the share callback and reports the code of an invitation. An opened link
 * takes one of two ways through HandleLink: a play is opened, at once or when PlayOpen is called
 * later, while the code of any other link is stored until TryInvitedByCode sends it. The stored
 * code is cleared when the back end accepts it or answers that it cannot be used.
 */
#include "engagement/deep_links.h"

#include "core/decoder.h"
#include "core/info_popup_data.h"
#include "core/protocol/error_code.h"
#include "core/protocol/op_code.h"
#include "core/server.h"
#include "core/storage.h"
#include "core/uri.h"
#include "engine/core/log.h"
#include "engine/platform/md5.h"
#include "engine/platform/preferences.h"
#include "ui/info_popup.h"

namespace lumora {
namespace {

// Eight letters and digits from the secure random source; empty when it gave nothing.
std::string NewCode() {
  // 56 characters, without l, o, I, O, 0 and 1, which are easily misread.
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string bytes = engine::SecureRandomBytes(8);
  std::string code;
  // sizeof counts the closing NUL, hence the - 1. Byte 200 gives 200 % 56 = 32, the letter J. The
  // unsigned type keeps the index from going negative, and no bytes give an empty code, which
  // CreateShortLink reports.
  for (unsigned char b : bytes) code += kAlphabet[b % (sizeof(kAlphabet) - 1)];
  return code;
}

// The first part whose unescaped key matches wins. A key without "=" and a missing key both give
// "".
std::string QueryValue(const std::string& query, const std::string& key) {
  size_t pos = 0;
  // pos may equal the size, as after a closing "&"; the part is then empty, and the next step goes
  // past the end and stops the loop.
  while (pos <= query.size()) {
    size_t end = query.find('&', pos);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(pos, end - pos);
    auto eq = part.find('=');
    if (UnescapeDataString(part.substr(0, eq)) == key)
      return eq == std::string::npos ? std::string() : UnescapeDataString(part.substr(eq + 1));
    pos = end + 1;
  }
  return {};
}

}  // namespace

std::string InviteCodeOf(const std::string& link) {
  std::string head = link.substr(0, link.find('?'));
  auto slash = head.rfind('/');
  return slash == std::string::npos ? head : head.substr(slash + 1);
}

// ---- the local service

void LocalLinkService::Init(Handler handler) {
  handler_ = std::move(handler);
  // Open tests handler_, so it is set first. The waiting links move to a local list because Open
  // appends to pending_ when the handler is empty, which must not happen to the list being walked.
  auto pending = std::move(pending_);
  pending_.clear();
  for (const auto& url : pending) Open(url);
}

void LocalLinkService::RegisterView(const ContentItem& item) { views_.push_back(item.identifier); }

std::string LocalLinkService::MakeLink(const std::string& domain, const std::string& code,
                                       const LinkProperties& props) {
  // The path letter is for show: Parse does not look at it and takes the feature from the query.
  const std::string kind = props.feature == "invite" ? "i" : "p";
  return "https://" + domain + "/" + kind + "/" + EscapeDataString(code) +
         "?feature=" + EscapeDataString(props.feature) + "&channel=" + EscapeDataString(props.channel) +
         "&stage=" + EscapeDataString(props.stage);
}

std::optional<LinkProperties> LocalLinkService::Parse(const std::string& domain, const std::string& url) {
  std::string rest;
  for (const char* scheme : {"https://", "http://", "lumora://"})
    if (url.rfind(scheme, 0) == 0) rest = url.substr(std::string_view(scheme).size());
  // Empty for another scheme and for a scheme with nothing behind it.
  if (rest.empty()) return std::nullopt;
  auto slash = rest.find('/');
  // The host must equal the domain exactly and be followed by "/". A link without a query still
  // passes, with empty properties.
  if (rest.substr(0, slash) != domain || slash == std::string::npos) return std::nullopt;
  auto q = rest.find('?');
  const std::string query = q == std::string::npos ? std::string() : rest.substr(q + 1);
  LinkProperties p;
  p.feature = QueryValue(query, "feature");
  p.channel = QueryValue(query, "channel");
  p.stage = QueryValue(query, "stage");
  return p;
}

void LocalLinkService::CreateShortLink(const ContentItem&, const LinkProperties& props,
                                       const LinkDone& done) {
  // done is called before this returns, with either a link or an error and the other one empty.
  if (domain_.empty()) {
    done("", "no link domain configured");
    return;
  }
  std::string code = NewCode();
  if (code.empty()) {
    done("", "no random source for the link's code");
    return;
  }
  done(MakeLink(domain_, code, props), "");
}

void LocalLinkService::Open(const std::string& url) {
  if (!handler_) {
    pending_.push_back(url);
    return;
  }
  auto props = Parse(domain_, url);
  if (!props) {
    handler_(nullptr, nullptr, "not a link of " + domain_ + ": " + url);
    return;
  }
  // The item and properties live only for the duration of the call, so the handler must copy what
  // it keeps.
  ContentItem item;
  item.metadata["~referring_link"] = url;
  item.metadata["+clicked_branch_link"] = true;
  handler_(&item, &*props, "");
}

// ---- the controller

DeepLinksController::DeepLinksController() {
  opCode = OpCode::set_invite_code;
  requestType = RequestType::POST;
  needPreloder = false;
}

void DeepLinksController::OnEnable() {
  OnServerRespond = [](const ServerRespond& r) {
    // Replies to set_invite_code leave the stored code alone. It is cleared on the reply and not
    // on sending, so a report that got no answer can be repeated by TryInvitedByCode.
    if (r.opCode != OpCode::invited_by_code) return;
    // Reported once: the back end has credited the inviter.
    Storage::Prefs().SetString(kInvitedByCode, "");
    Storage::Prefs().Flush();
  };
}

void DeepLinksController::InitService() {
  if (!service) return;
  // Links that were waiting are replayed inside Init, so HandleLink may run before this call
  // returns.
  service->Init(Guard([this](const ContentItem* item, const LinkProperties* props, const std::string& error) {
    HandleLink(item, props, error);
  }));
}

std::string DeepLinksController::ShareText(const std::string& description, const std::string& link) {
  return description.empty() ? link : description + "\n" + link;
}

void DeepLinksController::ShareLink() {
  const std::string name = Decoder::Encode(Server::UserName());
  engine::Log("[LOG][SHARE] " + name);
  CreateShortLink("Приглашение от пользователя " + name, "Участвуй и выигрывай крутые призы бесплатно!",
                  "invite", "mobile", "2");
}

void DeepLinksController::SharePlay(const std::string& playID, const std::string& title,
                                    const std::string& descr, const std::string& playCode) {
  engine::Log("[LOG][SHARE] Play" + playID);
  // The play's id travels as the channel and its team code as the stage; HandleLink reads them
  // back from the same places.
  CreateShortLink(title, descr, "play", playID, playCode);
}

void DeepLinksController::CreateShortLink(const std::string& title, const std::string& contentDescription,
                                          const std::string& feature, const std::string& channel,
                                          const std::string& stage) {
  if (!service) {
    engine::Log("[LOG][SHARE][ERROR] no link service");
    return;
  }
  ContentItem item{Server::UserId(), title, contentDescription, logoUrl, 1, Json::object()};
  service->RegisterView(item);
  LinkProperties props{feature, channel, stage, {{"$desktop_url", desktopUrl}}};
  service->CreateShortLink(
      item, props,
      Guard([this, feature, contentDescription](const std::string& link, const std::string& error) {
        if (!error.empty()) {
          engine::Log("[LOG][SHARE][ERROR] " + error);
          InfoPopup::Show(
              InfoPopupData("Ошибка",
                            "Не удалось получить уникальную ссылку. Если ошибка будет повторяться, "
                            "обратитесь в поддержку с помощью контактной формы. Извините за доставленные "
                            "неудобства.",
                            0, "OK", "", "", {}, {}, false, true));
          return;
        }
        if (link.empty()) return;
        if (share) share(ShareText(contentDescription, link));
        // Only an invitation has its code reported to the server; a play link needs no such
        // record.
        if (feature == "invite") SetInviteCode(InviteCodeOf(link));
      }));
}

void DeepLinksController::SetInviteCode(const std::string& code) {
  SetRequestTypeAndResetData(RequestType::POST, OpCode::set_invite_code);
  AddData("code", code);
  MakeRequest();
}

void DeepLinksController::HandleLink(const ContentItem* item, const LinkProperties* props,
                                     const std::string& error) {
  if (!error.empty()) {
    engine::Log("[LOG][DEEPLINK][ERROR] " + error);
    return;
  }
  if (!props) return;
  // Each link overwrites these three, so the latest one counts.
  NeedOpenPlay = props->feature == "play";
  playId = props->channel;
  teamCode = props->stage;
  engine::Logf("[LOG][DEEPLINK] NeedOpenPlay {} playId {} teamCode {}", NeedOpenPlay ? "True" : "False",
               playId, teamCode);
  // Before the home page has loaded, NeedOpenPlay stays set and playId and teamCode wait for
  // PlayOpen.
  if (NeedOpenPlay && homeLoaded) {
    PlayOpen();
    return;
  }
  // A play link names no inviter: only other links record their code.
  if (NeedOpenPlay || !item) return;
  const Json* referring = Find(item->metadata, "~referring_link");
  if (!referring || !referring->is_string() || referring->get<std::string>().empty()) return;
  // Stored, not sent. A later invitation link replaces the code. Whatever is not a play link
  // counts as an invitation, even one with no feature.
  Storage::Prefs().SetString(kInvitedByCode, InviteCodeOf(referring->get<std::string>()));
  Storage::Prefs().Flush();
}

void DeepLinksController::PlayOpen() {
  // Cleared before the events, so listeners already see the request as taken; the play is
  // announced before its team code.
  NeedOpenPlay = false;
  OnOpenPlay(playId);
  OnSetTeamCode(teamCode);
}

void DeepLinksController::TryInvitedByCode() {
  const std::string code = Storage::Prefs().GetString(kInvitedByCode).value_or("");
  engine::Log("Test TryInvitedByCode" + code);
  if (code.empty()) return;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::invited_by_code);
  AddData("code", code);
  MakeRequest();
}

void DeepLinksController::ServerAnsweredWithError(OpCode op, const Json& error) {
  auto code = ErrorCode(error);
  // The back end holds this user's inviter already (19) or knows no such code (20): a second
  // report cannot succeed, so the code is dropped.
  if (op == OpCode::invited_by_code && (code == ErrorCode::CodeExists || code == ErrorCode::CodeNotFound)) {
    Storage::Prefs().SetString(kInvitedByCode, "");
    Storage::Prefs().Flush();
  }
  // For either request an existing code counts as done: unless ReportError returns false, the
  // callback runs with an empty result and the base class's error handling is skipped.
  if (code == ErrorCode::CodeExists) {
    if (!ReportError(op, error)) return;
    RunCallBack({});
    return;
  }
  BaseRequest::ServerAnsweredWithError(op, error);
}

}  // namespace lumora
