#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/server.h"
#include "core/storage.h"
#include "core/user_data.h"
#include "engine/core/clock.h"
#include "engine/core/scene.h"
#include "engine/platform/credentials.h"
#include "engine/platform/http.h"
#include "engine/platform/preferences.h"

namespace lumora::test {

// Fresh session stores and process-wide flags for each test.
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs = engine::MakeMemoryPreferences();
    credentials = engine::MakeMemoryCredentialStore();
    Storage::Install(prefs.get(), credentials.get(), &clock);
    Server::requestsAddress.clear();
    Server::isLoginFirstTime = true;
    UserData::Reset();
  }
  void TearDown() override {
    Storage::Uninstall();
    Server::requestsAddress.clear();
    UserData::Reset();
  }
  engine::ManualClock clock;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<engine::CredentialStore> credentials;
};

// A scene with an enabled Server over real HTTP, stepped by hand.
class ClientFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    http = engine::MakeCurlHttpClient();
    scene = std::make_unique<engine::Scene>(clock);
    scene->AddPreUpdateHook([this] { http->Pump(); });
  }
  void TearDown() override {
    scene.reset();
    http.reset();
    SessionFixture::TearDown();
  }
  Server& StartServer(Server::Urls urls) {
    auto& node = scene->Root().CreateChild("Server");
    server = &node.AddComponent<Server>(*http, std::move(urls));
    return *server;
  }
  // Steps frames (advancing the manual clock by one frame each) until pred holds or 10 s of real time pass.
  bool RunUntil(const std::function<bool()>& pred, double realSeconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      clock.Advance(1.0 / 60);
      scene->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::unique_ptr<engine::HttpClient> http;
  std::unique_ptr<engine::Scene> scene;
  Server* server = nullptr;
};

}  // namespace lumora::test
