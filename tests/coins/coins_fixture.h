#pragma once
#include <string>
#include <vector>

#include "coins/ad_controller.h"
#include "coins/ads_settings.h"
#include "coins/yandex_ad_controller.h"
#include "engine/core/node.h"
#include "tests/coins/fake_ad_network.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {

// The advert controller over the fake network, in a scene with the server on a fake transport.
class CoinsFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    auto& node = scene->Root().CreateChild("Ads");
    yandex = &node.AddComponent<YandexAdController>(&network, AdsSettings{});
    ads = &node.AddComponent<AdController>();
    ads->yandex = yandex;
  }
  // The outcomes an advert call reported, in order: "rewarded", "not rewarded", "error".
  std::function<void(bool)> Processed() {
    return [this](bool rewarded) { outcomes.push_back(rewarded ? "rewarded" : "not rewarded"); };
  }
  std::function<void()> OnError() {
    return [this] { outcomes.push_back("error"); };
  }

  FakeAdNetwork network;
  YandexAdController* yandex = nullptr;
  AdController* ads = nullptr;
  std::vector<std::string> outcomes;
};

}  // namespace lumora::test
