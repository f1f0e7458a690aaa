/*
 * Plays one configured video as a rewarded advert behind two interfaces: adverts with listeners,
 * and placements loaded and shown by name. StartLoad gives each advert its own player, whose
 * notices move it from Loading to Ready, and BeginShow and EndShow take it through Showing to Done
 * or Failed. One advert at a time is on screen, held in current_. BuildOverlay has to run before a
 * show can succeed, and Update must keep running because it drives the players and drops finished
 * adverts.
 */
#include "coins/local_ad_network.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "engine/video/media_url.h"
#include "engine/video/video_player.h"
#include "ui/builders.h"
#include "ui/theme.h"

namespace lumora {

// Show calls shared_from_this, so an advert must be owned by a shared_ptr, as StartLoad arranges.
// A caller may hold it longer than the network lives.
struct LocalAdNetwork::Ad : RewardedAd, std::enable_shared_from_this<LocalAdNetwork::Ad> {
  enum class State { Loading, Ready, Showing, Done, Failed };

  LocalAdNetwork* network = nullptr;
  // Expires with the network; Network then returns null instead of a dangling pointer.
  std::weak_ptr<void> networkLife;
  std::string unit;
  bool second = false;  // a placement of the second network
  std::unique_ptr<engine::VideoPlayer> player;
  State state = State::Loading;
  bool watched = false;
  bool destroyed = false;

  Listener listener;
  std::function<void(const std::shared_ptr<Ad>&)> onLoaded;
  std::function<void(const std::string&)> onLoadFailed;
  std::function<void(ShowCompletion)> onComplete;
  std::function<void(const std::string&)> onShowFailed;

  LocalAdNetwork* Network() const { return networkLife.expired() ? nullptr : network; }

  void SetListener(Listener l) override { listener = std::move(l); }
  void Show() override {
    // This default text also serves when the network is gone; BeginShow overwrites it with its own
    // reason when it refuses.
    std::string why = "the advert was destroyed";
    LocalAdNetwork* net = destroyed ? nullptr : Network();
    if (net && net->BeginShow(shared_from_this(), &why)) return;
    // The function is copied before the call, so a listener that replaces the listeners meanwhile
    // does not destroy the function being run.
    if (auto failed = listener.onFailedToShow) failed(why);
  }
  // The player goes with the next frame of the network (never inside one of its own notices).
  void Destroy() override { destroyed = true; }
};

LocalAdNetwork::LocalAdNetwork(engine::Renderer& renderer, std::string videoUrl)
    : renderer_(renderer), videoUrl_(std::move(videoUrl)) {}

LocalAdNetwork::~LocalAdNetwork() = default;

std::string LocalAdNetwork::AdVideoUrl(const std::string& baseUrl) {
  const size_t scheme = baseUrl.find("://");
  if (scheme == std::string::npos || scheme == 0) return "";
  const size_t hostStart = scheme + 3;
  // Cuts at the first path, query or fragment sign after the host, so a port stays in the origin.
  // With none of them the position is npos and substr keeps the whole text.
  const size_t pathStart = baseUrl.find_first_of("/?#", hostStart);
  std::string origin = baseUrl.substr(0, pathStart);
  // Nothing after the "://" means there is no host. For "https" hostStart is 8, so an origin of 8
  // characters gives an empty result.
  if (origin.size() <= hostStart) return "";
  return origin + "/media/ad1.mp4";
}

engine::Node& LocalAdNetwork::BuildOverlay(engine::Node& parent, const ui::Theme& theme) {
  auto& root = parent.CreateChild("AdvertOverlay");
  root.Rect() = engine::RectTransform::Fill();
  root.AddComponent<engine::Image>(engine::Color{0, 0, 0, 255});
  // Top to bottom: the badge, the video in all the room left, the countdown and the close button.
  auto& column = root.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  column.SetSpacing(theme.spacing);
  column.SetChildForceExpandHeight(false);
  const ui::TextStyle white = ui::BodyStyle(theme).Color(engine::Color{255, 255, 255, 255});
  auto& badge = ui::AddText(root, "Badge", "Реклама", white.Color(engine::Color{255, 255, 255, 200}));
  badge.SetFontSize(theme.captionSize);
  auto& video = root.CreateChild("Video");
  // No height of its own, but a flexible share of 1, so the video takes the room the other rows
  // leave.
  engine::LayoutElement& room = ui::SetLayoutSize(video, -1, 0);
  room.SetFlexibleHeight(1);
  video_ = &video.AddComponent<engine::Image>(engine::Color{255, 255, 255, 255});
  video_->SetPreserveAspect(true);
  video_->SetRaycastTarget(false);
  countdown_ = &ui::AddText(root, "Countdown", "", white.Align(engine::HAlign::Center));
  auto& close = ui::AddButton(root, "CloseBtn", "Закрыть", theme, false);
  close.onClick.Listen(Guard([this] { CloseAdvert(); }));
  root.SetActive(false);
  overlay_ = &root;
  return root;
}

std::shared_ptr<LocalAdNetwork::Ad> LocalAdNetwork::StartLoad(std::string unit) {
  auto ad = std::make_shared<Ad>();
  ad->network = this;
  ad->networkLife = Life();
  ad->unit = std::move(unit);
  ads_.push_back(ad);
  if (videoUrl_.empty()) {
    // No notice is sent from here because the caller has not set its callbacks yet; both loaders
    // test the state afterwards and report the failure themselves.
    ad->state = Ad::State::Failed;
    return ad;
  }
  ad->player = std::make_unique<engine::VideoPlayer>(renderer_);
  // The handlers belong to the player and the player to the advert, so a shared pointer captured
  // here would form a cycle and keep the advert alive for good.
  Ad* raw = ad.get();
  ad->player->prepareCompleted.Listen([raw] {
    if (raw->state != Ad::State::Loading || raw->destroyed) return;
    raw->state = Ad::State::Ready;
    if (auto loaded = raw->onLoaded) loaded(raw->shared_from_this());
  });
  ad->player->errorReceived.Listen([this, raw](const std::string& text) {
    if (raw->state == Ad::State::Loading) {
      raw->state = Ad::State::Failed;
      if (auto failed = raw->onLoadFailed) failed(text);
    } else if (raw->state == Ad::State::Showing && current_.get() == raw) {
      EndShow(true, text);
    }
  });
  ad->player->loopPointReached.Listen([this, raw] {
    // The watched flag lets the reward through once, even if the end of the video is reported
    // again.
    if (raw->state != Ad::State::Showing || raw->watched || current_.get() != raw) return;
    raw->watched = true;
    engine::Log("[LOG][AD] local advert watched to its end");
    Refresh();
    // Second network placements get no reward notice here; EndShow reports their result when the
    // advert closes.
    if (!raw->second)
      if (auto rewarded = raw->listener.onRewarded) rewarded(AdReward{1, "coins"});
  });
  ad->player->SetMuted(false);
  // Called after the handlers are attached, so that they are in place for its notices.
  ad->player->Prepare(videoUrl_);
  return ad;
}

void LocalAdNetwork::LoadRewardedAd(const std::string& adUnitId, LoadListener listener) {
  engine::Logf("[LOG][AD] local network: loading a rewarded advert for {} from {}", adUnitId,
               engine::SafeMediaUrl(videoUrl_));
  auto ad = StartLoad(adUnitId);
  ad->onLoaded = [onLoaded = listener.onLoaded](const std::shared_ptr<Ad>& a) {
    if (onLoaded) onLoaded(a);
  };
  ad->onLoadFailed = listener.onFailedToLoad;
  if (ad->state == Ad::State::Failed && listener.onFailedToLoad)
    listener.onFailedToLoad("no advert video configured");
}

void LocalAdNetwork::Initialize(const std::string& gameId, bool testMode, InitDone onComplete,
                                std::function<void(const Error&)> onFailed) {
  if (gameId.empty()) {
    if (onFailed) onFailed(Error{"INVALID_ARGUMENT", "no game id"});
    return;
  }
  engine::Logf("[LOG][AD] local network: second network started for {} (test mode {})", gameId, testMode);
  initialized_ = true;
  if (onComplete) onComplete();
}

void LocalAdNetwork::Load(const std::string& placement, std::function<void(const std::string&)> onLoaded,
                          Failed onFailed) {
  if (!initialized_) {
    if (onFailed) onFailed(placement, Error{"NOT_INITIALIZED", "the network is not initialised"});
    return;
  }
  auto ad = StartLoad(placement);
  ad->second = true;
  ad->onLoaded = [onLoaded](const std::shared_ptr<Ad>& a) {
    if (onLoaded) onLoaded(a->unit);
  };
  ad->onLoadFailed = [onFailed, placement](const std::string& text) {
    if (onFailed) onFailed(placement, Error{"NO_FILL", text});
  };
  if (ad->state == Ad::State::Failed && ad->onLoadFailed) ad->onLoadFailed("no advert video configured");
}

void LocalAdNetwork::Show(const std::string& placement,
                          std::function<void(const std::string&, ShowCompletion)> onComplete,
                          Failed onFailed) {
  // The same placement may have been loaded several times; the first one that is ready and not
  // destroyed is taken.
  auto it = std::find_if(ads_.begin(), ads_.end(), [&](const std::shared_ptr<Ad>& a) {
    return a->second && a->unit == placement && a->state == Ad::State::Ready && !a->destroyed;
  });
  if (it == ads_.end()) {
    if (onFailed) onFailed(placement, Error{"NOT_READY", "the placement is not loaded"});
    return;
  }
  std::shared_ptr<Ad> ad = *it;
  ad->onComplete = [onComplete, placement](ShowCompletion c) {
    if (onComplete) onComplete(placement, c);
  };
  ad->onShowFailed = [onFailed, placement](const std::string& text) {
    if (onFailed) onFailed(placement, Error{"SHOW_ERROR", text});
  };
  std::string why;
  if (!BeginShow(ad, &why) && ad->onShowFailed) ad->onShowFailed(why);
}

// Every refusal comes before the first change, so a refused advert keeps its state and one that is
// still loading can be shown later. The pointer why must not be null, as it is written without a
// check.
bool LocalAdNetwork::BeginShow(const std::shared_ptr<Ad>& ad, std::string* why) {
  if (current_) {
    *why = "another advert is on screen";
    return false;
  }
  if (ad->state != Ad::State::Ready || !ad->player) {
    *why = ad->state == Ad::State::Loading ? "the advert is still loading" : "the advert was already shown";
    return false;
  }
  if (!overlay_) {
    *why = "nowhere to show the advert";
    return false;
  }
  // Set before Play, because the player's handlers ignore an end or an error unless the advert is
  // both Showing and current.
  current_ = ad;
  ad->state = Ad::State::Showing;
  // Moved behind its siblings in order, so that it is drawn over them.
  overlay_->SetAsLastSibling();
  overlay_->SetActive(true);
  ad->player->Play();
  Refresh();
  if (!ad->second) {
    if (auto shown = ad->listener.onShown) shown();
    if (auto impression = ad->listener.onImpression)
      impression(fmt::format(R"({{"network":"local","ad_unit_id":"{}"}})", ad->unit));
  }
  return true;
}

void LocalAdNetwork::CloseAdvert() {
  if (current_) EndShow(false, "");
}

void LocalAdNetwork::EndShow(bool failed, const std::string& why) {
  // Taken out of current_ before any notice, so a listener may start the next advert at once and a
  // repeated call finds nothing to end.
  std::shared_ptr<Ad> ad = std::move(current_);
  current_.reset();
  if (!ad) return;
  // The texture comes from this advert's player, which Update will drop, so the view lets go of it
  // first.
  if (video_) video_->ClearTexture();
  if (overlay_) overlay_->SetActive(false);
  // Paused, not deleted: this can run inside the player's own error notice, and deleting it there
  // would destroy the object whose code is running.
  if (ad->player) ad->player->Pause();
  ad->state = failed ? Ad::State::Failed : Ad::State::Done;
  if (ad->second) {
    if (failed) {
      if (auto f = ad->onShowFailed) f(why);
    } else if (auto c = ad->onComplete) {
      // Completed needs the video to have reached its end; closing it earlier reports Skipped.
      c(ad->watched ? ShowCompletion::Completed : ShowCompletion::Skipped);
    }
    return;
  }
  if (failed) {
    if (auto f = ad->listener.onFailedToShow) f(why);
  } else {
    if (!ad->watched) engine::Log("[LOG][AD] local advert closed before its end");
    if (auto d = ad->listener.onDismissed) d();
  }
}

void LocalAdNetwork::Refresh() {
  if (!current_ || !current_->player) return;
  auto& p = *current_->player;
  // Until the player has a texture, the view keeps what it had.
  if (video_ && p.Texture() != engine::kNoTexture)
    video_->SetTexture(p.Texture(), {static_cast<float>(p.Width()), static_cast<float>(p.Height())});
  if (!countdown_) return;
  if (current_->watched) {
    countdown_->SetText("Награда получена");
    return;
  }
  // Rounded up, so a part of a second still counts: 15 long at 12.3 leaves 2.7 and shows 3. The
  // lower bound keeps a time past the end from showing a negative number.
  const double left = std::max(0.0, std::ceil(p.Length() - p.Time()));
  countdown_->SetText(fmt::format("Награда через {} сек.", static_cast<int>(left)));
}

void LocalAdNetwork::Update() {
  const double now = Time();
  auto ads = ads_;  // notices may load further adverts
  for (auto& ad : ads)
    if (ad->player) ad->player->Update(now);
  // Runs after the players have moved on, so the view and the countdown show this frame's values.
  Refresh();
  std::erase_if(ads_, [this](const std::shared_ptr<Ad>& ad) {
    bool over = ad->destroyed || ad->state == Ad::State::Done || ad->state == Ad::State::Failed;
    // The advert on screen stays even when marked destroyed, until EndShow has released it.
    if (!over || ad == current_) return false;
    // Reset explicitly because a caller may still hold the advert, which would otherwise keep its
    // player alive.
    ad->player.reset();
    return true;
  });
}

void LocalAdNetwork::OnDestroy() {
  current_.reset();
  // Players are dropped here for the same reason: clearing the list does not free an advert that
  // is held elsewhere.
  for (auto& ad : ads_) ad->player.reset();
  ads_.clear();
}

}  // namespace lumora
