// The desktop advert network with a real video: the reward only for an advert played to its end.
#include "coins/local_ad_network.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "coins/yandex_ad_controller.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "ui/theme.h"

namespace lumora {
namespace {

// The script runs once per process, inside the static's initializer, and later calls reuse its
// result. A failed run is reported by each call but the path is still returned. Whether the named
// file exists is not checked, which the missing-video test relies on.
std::string MediaFile(const std::string& name) {
  static const bool made = [] {
    const std::string cmd =
        std::string("bash '") + LUMORA_MAKE_MEDIA_SCRIPT + "' '" + LUMORA_MEDIA_CACHE_DIR + "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
  }();
  EXPECT_TRUE(made) << "make_media.sh failed";
  return std::string(LUMORA_MEDIA_CACHE_DIR) + "/" + name;
}

class LocalAdNetworkTest : public ::testing::Test {
 protected:
  // Each fixture test calls this first, since network and yandex are null until then. Both sit on
  // the same node, and the controller is handed the network it loads from.
  void Build(const std::string& video) {
    scene = std::make_unique<engine::Scene>(clock);
    auto& node = scene->Root().CreateChild("Ads");
    network = &node.AddComponent<LocalAdNetwork>(renderer, video);
    network->BuildOverlay(scene->Root(), ui::DefaultTheme());
    yandex = &node.AddComponent<YandexAdController>(network, AdsSettings{});
  }
  // Steps frames until pred holds; the decoder runs on its own thread, so each frame gives it a moment.
  bool Run(const std::function<bool()>& pred, int frames = 3000) {
    // The predicate is tested before each step, so one that already holds costs no frame. One that
    // stays false runs exactly the given count: 30 frames at 1/30 advance the clock by one second.
    for (int i = 0; i < frames; ++i) {
      if (pred()) return true;
      clock.Advance(1.0 / 30);
      scene->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }
  // The result of isAdReady() is dropped, as the call is made to start the load. An ASSERT leaves
  // only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void ShowLoaded() {
    yandex->isAdReady();
    ASSERT_TRUE(Run([this] { return yandex->HasAd(); }));
    yandex->ShowAd([this](bool r) { outcomes.push_back(r ? "rewarded" : "not rewarded"); },
                   [this] { outcomes.push_back("error"); });
    ASSERT_TRUE(network->Showing());
    ASSERT_TRUE(network->OverlayNode()->ActiveSelf());
  }

  // Members are destroyed in reverse order, so the scene goes before the clock and renderer it was
  // built with.
  engine::ManualClock clock;
  engine::NullRenderer renderer;
  std::unique_ptr<engine::Scene> scene;
  LocalAdNetwork* network = nullptr;
  YandexAdController* yandex = nullptr;
  std::vector<std::string> outcomes;
};

TEST_F(LocalAdNetworkTest, AnAdvertPlayedToItsEndRewardsAndCloses) {
  Build(MediaFile("silent.mp4"));
  ASSERT_NO_FATAL_FAILURE(ShowLoaded());
  EXPECT_TRUE(network->AgeRestricted());
  // Half way there is no reward yet.
  Run([] { return false; }, 30);
  EXPECT_TRUE(outcomes.empty());
  ASSERT_TRUE(Run([this] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, std::vector<std::string>{"rewarded"});
  // The advert stays on screen until closed.
  EXPECT_TRUE(network->Showing());
  // Closing after the reward must not report a second outcome.
  network->CloseAdvert();
  EXPECT_FALSE(network->OverlayNode()->ActiveSelf());
  EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(LocalAdNetworkTest, AnAdvertClosedEarlyEarnsNothing) {
  Build(MediaFile("silent.mp4"));
  ASSERT_NO_FATAL_FAILURE(ShowLoaded());
  Run([] { return false; }, 10);
  network->CloseAdvert();
  EXPECT_FALSE(network->Showing());
  // Another 120 frames, four seconds of clock time, give a late reward the chance to show up.
  // Neither callback may fire, not even the error one.
  Run([] { return false; }, 120);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(yandex->HasAd());
}

TEST_F(LocalAdNetworkTest, AMissingVideoFailsTheLoad) {
  Build(MediaFile("no-such-advert.mp4"));
  yandex->isAdReady();
  ASSERT_TRUE(Run([this] { return !yandex->IsLoading(); }));
  EXPECT_FALSE(yandex->HasAd());
  EXPECT_NE(yandex->message.find("HandleAdFailedToLoad"), std::string::npos);
}

// The port stays, while the path and query of the base are replaced. Without a scheme or a host
// the result is empty.
TEST(LocalAdVideoUrl, TakesTheOriginOfTheBaseUrl) {
  EXPECT_EQ(LocalAdNetwork::AdVideoUrl("http://127.0.0.1:8080/backend/"),
            "http://127.0.0.1:8080/media/ad1.mp4");
  EXPECT_EQ(LocalAdNetwork::AdVideoUrl("https://host.example/backend/?x=1"),
            "https://host.example/media/ad1.mp4");
  EXPECT_EQ(LocalAdNetwork::AdVideoUrl("no scheme"), "");
  EXPECT_EQ(LocalAdNetwork::AdVideoUrl("http://"), "");
}

}  // namespace
}  // namespace lumora
