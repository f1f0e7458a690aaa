#pragma once
#include <memory>
#include <string>
#include <vector>

#include "coins/ad_network.h"
#include "engine/core/component.h"

namespace engine {
class Button;
class Image;
class Label;
class Node;
class Renderer;
}  // namespace engine

namespace lumora::ui {
struct Theme;
}

namespace lumora {

// The desktop's advert network: an advert is the back end's advert video, played full screen
// with a countdown and a close button. Loading an advert prepares the video; the reward notice
// is sent only when it was watched to its end; closing it earlier dismisses it without one.
// Serves both adapters' contracts.
class LocalAdNetwork : public engine::Component, public FirstAdNetwork, public SecondAdNetwork {
 public:
  LocalAdNetwork(engine::Renderer& renderer, std::string videoUrl);
  ~LocalAdNetwork() override;

  // "<scheme>://<host>[:port]/media/ad1.mp4" for a back-end base URL; "" when it has no host.
  static std::string AdVideoUrl(const std::string& baseUrl);

  // Builds the full-screen view under parent: "AdvertOverlay/{Video,Badge,Countdown,CloseBtn}",
  // hidden until an advert shows.
  engine::Node& BuildOverlay(engine::Node& parent, const ui::Theme& theme);

  // FirstAdNetwork
  void SetAgeRestrictedUser(bool restricted) override { ageRestricted_ = restricted; }
  void LoadRewardedAd(const std::string& adUnitId, LoadListener listener) override;

  // SecondAdNetwork
  void Initialize(const std::string& gameId, bool testMode, InitDone onComplete,
                  std::function<void(const Error&)> onFailed) override;
  bool IsInitialized() const override { return initialized_; }
  void Load(const std::string& placement, std::function<void(const std::string& placement)> onLoaded,
            Failed onFailed) override;
  void Show(const std::string& placement,
            std::function<void(const std::string& placement, ShowCompletion)> onComplete,
            Failed onFailed) override;

  // The close button.
  void CloseAdvert();
  bool Showing() const { return current_ != nullptr; }
  bool AgeRestricted() const { return ageRestricted_; }
  engine::Node* OverlayNode() const { return overlay_; }

  struct Ad;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<Ad> StartLoad(std::string unit);
  bool BeginShow(const std::shared_ptr<Ad>& ad, std::string* why);
  void EndShow(bool failed, const std::string& why);
  void Refresh();

  engine::Renderer& renderer_;
  std::string videoUrl_;
  bool ageRestricted_ = false;
  bool initialized_ = false;
  std::vector<std::shared_ptr<Ad>> ads_;
  std::shared_ptr<Ad> current_;
  engine::Node* overlay_ = nullptr;
  engine::Image* video_ = nullptr;
  engine::Label* countdown_ = nullptr;
};

}  // namespace lumora
