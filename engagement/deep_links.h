#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "core/protocol/json.h"
#include "engine/core/event.h"

namespace lumora {

// The link data a short link carries.
struct LinkProperties {
  std::string feature, channel, stage;
  std::map<std::string, std::string> controlParams;  // "$desktop_url"
};
// What a link shares: who shares it and how it shows.
struct ContentItem {
  std::string identifier, title, description, imageUrl;
  int indexMode = 1;
  Json metadata = Json::object();  // "~referring_link" on an opened link
};

// The app's own deep-link service: short links are made locally under the link domain and carry
// their properties in the query; an opened link (command line, URL scheme) reaches the handler.
class LocalLinkService {
 public:
  using Handler =
      std::function<void(const ContentItem* item, const LinkProperties* props, const std::string& error)>;
  using LinkDone = std::function<void(const std::string& link, const std::string& error)>;

  explicit LocalLinkService(std::string domain) : domain_(std::move(domain)) {}

  // Links opened before this wait for it.
  void Init(Handler handler);
  void RegisterView(const ContentItem& item);
  void CreateShortLink(const ContentItem& item, const LinkProperties& props, const LinkDone& done);
  // An app link: its properties go to the handler; anything else is reported as an error there.
  void Open(const std::string& url);

  // "https://<domain>/<kind>/<code>?feature=..&channel=..&stage=..", every part escaped.
  static std::string MakeLink(const std::string& domain, const std::string& code,
                              const LinkProperties& props);
  // The properties of a link of this domain; nullopt for another address.
  static std::optional<LinkProperties> Parse(const std::string& domain, const std::string& url);
  const std::vector<std::string>& Views() const { return views_; }

 private:
  std::string domain_;
  Handler handler_;
  std::vector<std::string> pending_;
  std::vector<std::string> views_;
};

// The invitation code of a short link: its last path segment, cut before the first "?".
std::string InviteCodeOf(const std::string& link);

// Play and invitation links: makes and shares them, and acts on the link the app was opened with.
class DeepLinksController : public BaseRequest {
 public:
  static constexpr const char* kInvitedByCode = "invited_by_code";

  DeepLinksController();

  LocalLinkService* service = nullptr;
  std::string desktopUrl, logoUrl;
  bool NeedOpenPlay = false;
  bool homeLoaded = false;  // the home page has shown its first reply
  std::string playId, teamCode;
  engine::Event<std::string> OnOpenPlay, OnSetTeamCode;
  // Shares a text (the share sheet).
  std::function<void(const std::string& text)> share;

  void InitService();
  void Share() { ShareLink(); }
  void ShareLink();
  void SharePlay(const std::string& playID, const std::string& title, const std::string& descr,
                 const std::string& playCode);
  void CreateShortLink(const std::string& title, const std::string& contentDescription,
                       const std::string& feature, const std::string& channel, const std::string& stage);
  void SetInviteCode(const std::string& code);
  void HandleLink(const ContentItem* item, const LinkProperties* props, const std::string& error);
  void PlayOpen();
  void TryInvitedByCode();
  // The share sheet's text: the description and the link.
  static std::string ShareText(const std::string& description, const std::string& link);

  void ServerAnsweredWithError(OpCode op, const Json& error) override;

 protected:
  void OnEnable() override;
};

}  // namespace lumora
