/*
 * Decides which advert a registration has to pay with and reports the end through onWatched or
 * onRefused. TryShowAd_1 lets premium users and free registrations through, then picks the play's
 * own video or goes on to TryShowAd_2 for the network's advert. Both kinds of advert end in
 * AdProcessed, and the settings must be applied before the first try.
 */
#include "plays/play_advert_flow.h"

#include <algorithm>

#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "engine/core/log.h"
#include "media/media_popup.h"
#include "plays/play_state.h"
#include "services/localization_model.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }
std::string Form(const Json& reply, std::string_view key) { return TextFormAt(reply, key).value_or(""); }

}  // namespace

bool PlayAdvertFlow::IsDonation() const { return play && play->isDonation; }

void PlayAdvertFlow::Refuse() {
  const std::string text = L("Зарегистрироваться не удалось, пожалуйста, повторите попытку позже");
  if (onRefused)
    onRefused(text);
  else
    engine::Log("[LOG][PLAY] " + text);
}

void PlayAdvertFlow::ApplyAdSettings(const Json& reply) {
  if (Find(reply, "ad_video")) ad_video = Form(reply, "ad_video");
  if (Find(reply, "show_ads")) show_ads = Form(reply, "show_ads");
  if (Find(reply, "ad_video_min_view_time")) {
    auto seconds = ParseInt32(Form(reply, "ad_video_min_view_time"));
    if (!seconds) engine::Log("[LOG][PLAY] ad_video_min_view_time is not a whole number");
    // A negative time becomes 0, and so does a text that is no whole number: "-5" and "abc" both
    // give 0, "20" gives 20.
    ad_video_min_view_time = seconds ? std::max(0, *seconds) : 0;
  }
}

void PlayAdvertFlow::ApplyPlayAdSettings(const Json& reply) {
  ad_video = Form(reply, "ad_video");
  show_ads = Form(reply, "show_ads");
  ApplyAdSettings(reply);
}

void PlayAdvertFlow::TryShowAd_1() {
  auto* premium = PremiumController::Get();
  if (premium && (premium->IsPremium() || premium->IsFreeRegs())) {
    AdProcessed(true);
    return;
  }
  // The own video goes first only when there is one and show_ads is exactly "0"; an empty show_ads
  // leads to the network.
  if (ad_video.empty() || show_ads != "0") {
    TryShowAd_2();
    return;
  }
  ShowOwnVideo();
}

void PlayAdvertFlow::TryShowAd_2() {
  auto* links = SceneLinks::Of(*this);
  if (links && links->isAdReady(show_ads, IsDonation())) {
    links->showRewardedVideo(Guard([this](bool rewarded) { AdProcessed(rewarded); }), show_ads, IsDonation(),
                             Guard([this] { ShowVideoAd(); }));
    return;
  }
  // With no network advert ready, the own video is the last resort, and without one the
  // registration is refused.
  ShowVideoAd();
}

void PlayAdvertFlow::ShowVideoAd() {
  if (ad_video.empty()) {
    Refuse();
    return;
  }
  ShowOwnVideo();
}

void PlayAdvertFlow::ShowOwnVideo() {
  if (!MediaPopup::Instance()) {
    engine::Log("[LOG][PLAY] no media popup for the play's video");
    Refuse();
    return;
  }
  MediaPopup::Show(MediaPopupData({ad_video}, {""}, 0, Guard([this](bool done) { AdProcessed(done); }),
                                  static_cast<float>(ad_video_min_view_time), "", "link", {}));
}

void PlayAdvertFlow::AdProcessed(bool isRewarded) {
  // An unrewarded end calls neither callback, so the registration does not go on.
  if (!isRewarded) {
    engine::Log("[LOG][AD] the advert ended without a reward");
    return;
  }
  if (onWatched) onWatched();
}

}  // namespace lumora
