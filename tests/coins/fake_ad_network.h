#pragma once
#include <memory>
#include <string>
#include <vector>

#include "coins/ad_network.h"

namespace lumora::test {

// The first network as a test wants it: told whether an advert loads and how a shown one ends.
class FakeAdNetwork : public FirstAdNetwork {
 public:
  enum class Fill { Loaded, NoFill, LoadError, Pending };
  enum class Outcome { Reward, ClosedEarly, FailToShow };

  class Ad : public RewardedAd {
   public:
    void SetListener(Listener l) override { listener = std::move(l); }
    void Show() override {
      ++shows;
      if (destroyed) return;
      if (network->outcome == Outcome::FailToShow) {
        if (listener.onFailedToShow) listener.onFailedToShow("fake: cannot show");
        return;
      }
      onScreen = true;
      if (listener.onShown) listener.onShown();
      if (listener.onImpression) listener.onImpression(R"({"fake":1})");
    }
    void Destroy() override { destroyed = true; }
    // The advert on screen ends as the network's outcome says.
    void Finish() {
      if (!onScreen) return;
      onScreen = false;
      auto l = listener;  // a notice may replace the listener
      if (network->outcome == Outcome::Reward && l.onRewarded) l.onRewarded(AdReward{5, "coins"});
      if (l.onDismissed) l.onDismissed();
    }
    FakeAdNetwork* network = nullptr;
    Listener listener;
    int shows = 0;
    bool onScreen = false;
    bool destroyed = false;
  };

  void SetAgeRestrictedUser(bool restricted) override { ageRestricted = restricted; }
  void LoadRewardedAd(const std::string& adUnitId, LoadListener listener) override {
    units.push_back(adUnitId);
    pending = std::move(listener);
    if (fill != Fill::Pending) CompleteLoad();
  }
  // Answers the load in flight as `fill` says (Pending answers with an advert).
  void CompleteLoad() {
    auto l = std::move(pending);
    pending = {};
    if (fill == Fill::NoFill) {
      if (l.onFailedToLoad) l.onFailedToLoad("no fill");
    } else if (fill == Fill::LoadError) {
      if (l.onFailedToLoad) l.onFailedToLoad("network error");
    } else if (l.onLoaded) {
      auto ad = std::make_shared<Ad>();
      ad->network = this;
      ads.push_back(ad);
      l.onLoaded(ad);
    }
  }
  bool LoadPending() const {
    return static_cast<bool>(pending.onLoaded) || static_cast<bool>(pending.onFailedToLoad);
  }
  Ad* OnScreen() const {
    for (auto& a : ads)
      if (a->onScreen) return a.get();
    return nullptr;
  }
  void FinishShow() {
    if (Ad* a = OnScreen()) a->Finish();
  }

  Fill fill = Fill::Loaded;
  Outcome outcome = Outcome::Reward;
  bool ageRestricted = false;
  std::vector<std::string> units;  // one per load asked for
  std::vector<std::shared_ptr<Ad>> ads;
  LoadListener pending;
};

}  // namespace lumora::test
