#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/protocol/json.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
}

namespace lumora {

class ObjectComments;
class PopupBase;

// A message theme of the support and director pickers.
struct ThemeItem {
  std::string text, id;
  bool operator==(const ThemeItem&) const = default;
};

// One named way for a subsystem to reach another. The subsystem that serves it provides a
// function while the returned connection lives; callers just call. With no provider a call
// logs and returns a default, so a missing provider is visible in the log and in the
// scene test, never a crash.
class LinkBase {
 public:
  LinkBase(std::vector<LinkBase*>& registry, const char* name) : name_(name) { registry.push_back(this); }
  LinkBase(const LinkBase&) = delete;
  LinkBase& operator=(const LinkBase&) = delete;
  virtual ~LinkBase() = default;
  const char* Name() const { return name_; }
  virtual bool Provided() const = 0;

 protected:
  void LogMissing() const;

 private:
  const char* name_;
};

template <class Sig>
class Link;

template <class R, class... A>
class Link<R(A...)> : public LinkBase {
 public:
  using Fn = std::function<R(A...)>;
  using LinkBase::LinkBase;

  // The latest live provider serves the calls; an earlier one serves again once the later
  // one's connection ends.
  [[nodiscard]] engine::Connection Provide(Fn fn) {
    auto alive = std::make_shared<bool>(true);
    slots_.push_back({alive, std::make_shared<Fn>(std::move(fn))});
    return engine::Connection(alive);
  }

  bool Provided() const override {
    for (auto& s : slots_)
      if (*s.alive) return true;
    return false;
  }

  R operator()(A... args) const {
    auto fn = Latest();
    if (!fn) {
      LogMissing();
      if constexpr (!std::is_void_v<R>)
        return R{};
      else
        return;
    }
    return (*fn)(std::forward<A>(args)...);
  }

  // For links that many serve (bool results): asks each provider, newest first, until one
  // answers true. False when none did.
  bool Any(A... args) const requires std::is_same_v<R, bool> {
    Compact();
    auto snapshot = slots_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
      if (*it->alive && (*it->fn)(args...)) return true;
    return false;
  }

 private:
  struct Slot {
    std::shared_ptr<bool> alive;
    std::shared_ptr<Fn> fn;
  };
  void Compact() const {
    std::erase_if(slots_, [](const Slot& s) { return !*s.alive; });
  }
  // Held by the call, so a provider that drops its own connection while running stays valid.
  std::shared_ptr<Fn> Latest() const {
    Compact();
    return slots_.empty() ? nullptr : slots_.back().fn;
  }
  mutable std::vector<Slot> slots_;
};

// The links between the subsystems of one scene. It sits on the scene's "Services" node and
// dies with the scene, so no provider and no caller outlives a rebuild. Declared here in one
// place, so the set of links between subsystems can be read off one page.
class SceneLinks : public engine::Component {
 public:
  // The links of the scene that holds `node` (null when that scene has none: a test fixture
  // that does not wire subsystems).
  static SceneLinks* Of(const engine::Node& node);
  static SceneLinks* Of(const engine::Component& c);

  const std::vector<LinkBase*>& All() const { return all_; }
  // Keeps a provider's connection for the scene's lifetime (for wiring code that owns nothing).
  void Keep(engine::Connection c) { kept_.emplace_back(std::move(c)); }

 private:
  std::vector<LinkBase*> all_;  // filled by the members below, in declaration order
  std::vector<engine::ScopedConnection> kept_;

 public:
  // ---- the shell (app)
  Link<void(const std::string& text)> share{all_, "share"};
  Link<bool(const std::string& url)> openUrl{all_, "openUrl"};
  Link<void()> lightHaptic{all_, "lightHaptic"};
  // An overlay above every page takes the back key first; true when one was open and closed.
  Link<bool()> tryCloseOverlay{all_, "tryCloseOverlay"};

  // ---- media
  // Loads a picture by URL into the Image of `node`.
  Link<void(engine::Node& node, const std::string& url)> loadPicture{all_, "loadPicture"};

  // ---- plays
  Link<void(const std::string& playId)> openPlay{all_, "openPlay"};
  Link<void(const std::string& playId)> reloadPlay{all_, "reloadPlay"};
  // The id of the play the play page shows ("" when none).
  Link<std::string()> shownPlayId{all_, "shownPlayId"};
  Link<void()> reloadPlayComments{all_, "reloadPlayComments"};
  Link<void()> clearWaitingPlay{all_, "clearWaitingPlay"};
  // The play whose registration waits for the end of sign-up; "" when none.
  Link<std::string()> waitingPlay{all_, "waitingPlay"};
  Link<void(const std::string& playId, const std::string& commentId)> openPlayToAnswer{all_,
                                                                                       "openPlayToAnswer"};
  Link<void(const std::string& playId, const std::string& title, const std::string& description,
            const std::string& teamCode)>
      sharePlay{all_, "sharePlay"};
  Link<void(const std::string& partnerId)> showPartnerPlays{all_, "showPartnerPlays"};
  Link<void()> checkWheel{all_, "checkWheel"};
  Link<void(const std::string& playId)> initDelivery{all_, "initDelivery"};
  Link<void(const std::string& playId)> openDelivery{all_, "openDelivery"};
  // Claims the reward the back end holds for the user and announces it; afterPopup runs when its
  // popup's button is pressed.
  Link<void(std::function<void()> afterPopup)> takeReward{all_, "takeReward"};

  // ---- coins
  // Attaches the advert card to a catalogue cell (the entry has `video`, `link`, `description`).
  Link<void(engine::Node& cell, const Json& ad)> decorateAdCell{all_, "decorateAdCell"};
  Link<bool(const std::string& adId, bool isDonate)> isAdReady{all_, "isAdReady"};
  Link<void(std::function<void(bool)> adProcessed, const std::string& adId, bool isDonate,
            std::function<void()> onError)>
      showRewardedVideo{all_, "showRewardedVideo"};

  // ---- community
  // Builds the comments block of one comment type at the end of a page's column
  // ("<Page>/Scroll/Content") and returns it; null when the page has no column.
  Link<ObjectComments*(engine::Node& page, const std::string& commentType)> attachComments{all_,
                                                                                           "attachComments"};
  // Reloads the open list of comments of this type ("profile", "user_photo"); true when one was open.
  Link<bool(const std::string& commentType)> reloadComments{all_, "reloadComments"};
  Link<void(const std::string& userId)> openProfile{all_, "openProfile"};
  Link<void(const std::string& userId)> openChat{all_, "openChat"};
  // Refreshes the open chat; false when no chat is open.
  Link<bool()> refreshUserChat{all_, "refreshUserChat"};
  Link<void(std::vector<ThemeItem> themes)> setDirectorThemes{all_, "setDirectorThemes"};
  Link<void(std::vector<ThemeItem> themes)> setSupportThemes{all_, "setSupportThemes"};
  // The message popup to one user, with an optional quote appended to what is typed.
  Link<void(const std::string& userId, const std::string& name, const std::string& quote)> writeMessage{
      all_, "writeMessage"};
  Link<void()> openSubscriptions{all_, "openSubscriptions"};

  // ---- profile and photos
  Link<void()> finishRegistration{all_, "finishRegistration"};
  Link<void(PopupBase* popup, std::function<void(const std::string& picturePath)> done)> pickPicture{
      all_, "pickPicture"};
  // The cropper and the gallery upload; `uploaded` runs after the server took the photo.
  Link<void(std::function<void()> uploaded)> uploadPhoto{all_, "uploadPhoto"};
  // A user's gallery page; photos: the profile reply's "photos" ({"id", "url"} maps, in order);
  // onDelete runs with a photo's id after the owner deleted it.
  Link<void(const std::string& userId, const Json& photos,
            std::function<void(const std::string& photoId)> onDelete)>
      openGallery{all_, "openGallery"};
  // One photo of a user's gallery, large, with its comments; the list is the swipe order.
  Link<void(const std::string& photoId, const std::string& userId, const Json& photos,
            std::function<void(const std::string& photoId)> onDelete)>
      openGalleryPhoto{all_, "openGalleryPhoto"};
  // The cropper and the avatar upload (set_photo); `uploaded` runs after the server took it.
  Link<void(std::function<void()> uploaded)> uploadAvatar{all_, "uploadAvatar"};
  // Puts the premium frame around the viewer's avatar (a round node).
  Link<void(engine::Node& avatar)> framePhoto{all_, "framePhoto"};

  // ---- streams and stories
  Link<void(const std::string& groupId)> openStoryGroup{all_, "openStoryGroup"};
  // After a group's last story: the home page's next group, or the main page after the last.
  Link<void(const std::string& groupId)> openNextStoryGroup{all_, "openNextStoryGroup"};

  // ---- store
  // Closes the in-app web view; true when it was open.
  Link<bool()> tryCloseWebView{all_, "tryCloseWebView"};

  // ---- app services (links, partners, tutorial)
  Link<bool()> needOpenPlay{all_, "needOpenPlay"};
  Link<void()> playOpen{all_, "playOpen"};
  Link<void(const Json& partner)> addPartner{all_, "addPartner"};
  Link<void(const std::string& partnerId)> openPartner{all_, "openPartner"};
  Link<void(const std::string& hint)> tutorialHint{all_, "tutorialHint"};
  Link<void()> tryShowStartTutorial{all_, "tryShowStartTutorial"};
  // Shares an invitation link to the app (the invite buttons).
  Link<void()> shareInvite{all_, "shareInvite"};
  // Fills the open play's team-code field (a play link's code).
  Link<void(const std::string& code)> setPlayTeamCode{all_, "setPlayTeamCode"};
};

}  // namespace lumora
