#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the adapters expect of the advert networks. The networks themselves are outside the app:
// a phone build puts the networks' SDKs behind these, the desktop build its local network
// (coins/local_ad_network.h), tests a fake. Every notice arrives on the main thread, later or
// from inside the call that caused it: callers cope with both.
namespace lumora {

struct AdReward {
  int64_t amount = 0;
  std::string type;
};

// One loaded rewarded advert of the first network.
class RewardedAd {
 public:
  struct Listener {
    std::function<void()> onClicked;
    std::function<void()> onShown;
    std::function<void(const std::string& message)> onFailedToShow;
    std::function<void(const std::string& rawData)> onImpression;
    std::function<void()> onDismissed;
    // Only when the advert was watched to its end.
    std::function<void(const AdReward&)> onRewarded;
  };
  virtual ~RewardedAd() = default;
  // Replaces the listener; notices after Destroy() are never sent.
  virtual void SetListener(Listener listener) = 0;
  virtual void Show() = 0;
  // Frees what the advert holds; no notices follow, except that an advert on screen closes first
  // and still sends its dismissal. Safe to call more than once.
  virtual void Destroy() = 0;
};

// The first network's SDK.
class FirstAdNetwork {
 public:
  struct LoadListener {
    std::function<void(std::shared_ptr<RewardedAd>)> onLoaded;
    std::function<void(const std::string& message)> onFailedToLoad;
  };
  virtual ~FirstAdNetwork() = default;
  virtual void SetAgeRestrictedUser(bool restricted) = 0;
  // Exactly one of the listener's calls follows.
  virtual void LoadRewardedAd(const std::string& adUnitId, LoadListener listener) = 0;
};

// The second network's SDK: placements are loaded and then shown by name.
class SecondAdNetwork {
 public:
  struct Error {
    std::string name;
    std::string message;
  };
  enum class ShowCompletion { Completed, Skipped, Unknown };
  using InitDone = std::function<void()>;
  using Failed = std::function<void(const std::string& placement, const Error& error)>;
  virtual ~SecondAdNetwork() = default;
  virtual void Initialize(const std::string& gameId, bool testMode, InitDone onComplete,
                          std::function<void(const Error&)> onFailed) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void Load(const std::string& placement, std::function<void(const std::string& placement)> onLoaded,
                    Failed onFailed) = 0;
  virtual void Show(const std::string& placement,
                    std::function<void(const std::string& placement, ShowCompletion)> onComplete,
                    Failed onFailed) = 0;
};

}  // namespace lumora
