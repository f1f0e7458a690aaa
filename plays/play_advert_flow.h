#pragma once
#include <functional>
#include <string>

#include "core/protocol/json.h"
#include "engine/core/component.h"

namespace lumora {

struct PlayState;

// The advert a registration pays with: none for premium or free registrations, else the
// network's rewarded advert (through the scene links `isAdReady` / `showRewardedVideo`) or the
// play's own video in the media popup, which counts after its minimum view time.
class PlayAdvertFlow : public engine::Component {
 public:
  // Settings of the info and registration replies.
  std::string show_ads, ad_video;
  int ad_video_min_view_time = 15;

  const PlayState* play = nullptr;
  // Runs once the advert is paid (or needs none).
  std::function<void()> onWatched;
  // Tells why no advert could pay for the registration.
  std::function<void(const std::string& text)> onRefused;

  // A registration reply: takes the advert keys it carries; absent keys keep their value.
  void ApplyAdSettings(const Json& reply);
  // An info reply sets the video and the advert source of this play, absent keys as "", so
  // nothing of the previous play carries over.
  void ApplyPlayAdSettings(const Json& reply);

  void TryShowAd_1();
  void TryShowAd_2();
  void ShowVideoAd();
  void AdProcessed(bool isRewarded);

 private:
  void ShowOwnVideo();
  void Refuse();
  bool IsDonation() const;
};

}  // namespace lumora
