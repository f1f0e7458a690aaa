#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "core/base_request.h"
#include "fake_http.h"
#include "fake_shell.h"

namespace lumora::test {

// A scene with a Server over a fake transport and a fake shell; the test ends each transfer.
class RequestFixture : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    scene = std::make_unique<engine::Scene>(clock);
    server = &scene->Root().CreateChild("Server").AddComponent<Server>(
        http, Server::Urls{"http://main/backend/", "http://backup/backend/", "http://main/backend/",
                           "http://backup/backend/"});
  }
  void TearDown() override {
    scene.reset();
    SessionFixture::TearDown();
  }

  template <class T, class... A>
  T& Add(const std::string& name, A&&... args) {
    return scene->Root().CreateChild(name).AddComponent<T>(std::forward<A>(args)...);
  }

  void Frame() {
    clock.Advance(1.0 / 60);
    scene->Frame();
  }
  // Steps frames for `seconds` of scene time.
  void Wait(double seconds) {
    double until = clock.Now() + seconds;
    while (clock.Now() < until) Frame();
  }

  std::vector<size_t> Pending() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < http.sent.size(); ++i)
      if (!http.sent[i].finished) out.push_back(i);
    return out;
  }
  // The one transfer in flight (fails the test when there is not exactly one).
  size_t Only() const {
    auto p = Pending();
    EXPECT_EQ(p.size(), 1u);
    return p.empty() ? 0 : p.back();
  }

  // What a transfer carried.
  std::string Wire(size_t i) const {
    const auto& url = http.sent.at(i).request.url;
    auto p = url.find("op_code=");
    auto end = url.find('&', p);
    return url.substr(p + 8, end == std::string::npos ? std::string::npos : end - p - 8);
  }
  bool IsGet(size_t i) const { return http.sent.at(i).request.method == engine::HttpRequest::Method::Get; }
  bool IsBackup(size_t i) const { return http.sent.at(i).request.url.rfind("http://backup/", 0) == 0; }
  // data[key]=value pairs in the order sent (values as escaped).
  std::vector<std::pair<std::string, std::string>> DataOf(size_t i) const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto& req = http.sent.at(i).request;
    auto strip = [](const std::string& field) { return field.substr(5, field.size() - 6); };  // data[...]
    if (req.method == engine::HttpRequest::Method::Post) {
      for (auto& [k, v] : req.fields) out.emplace_back(strip(k), v);
      return out;
    }
    size_t p = req.url.find('&');
    while (p != std::string::npos) {
      size_t next = req.url.find('&', p + 1);
      std::string part = req.url.substr(p + 1, next == std::string::npos ? std::string::npos : next - p - 1);
      auto eq = part.find('=');
      out.emplace_back(strip(part.substr(0, eq)), part.substr(eq + 1));
      p = next;
    }
    return out;
  }
  std::vector<std::string> KeysOf(size_t i) const {
    std::vector<std::string> keys;
    for (auto& [k, v] : DataOf(i)) keys.push_back(k);
    return keys;
  }

  void Answer(size_t i, const std::string& body) {
    http.Answer(i, body);
    Frame();
  }
  void Ok(size_t i, const std::string& response = "{}") {
    Answer(i, R"({"result":1,"response":)" + response + "}");
  }
  void Error(size_t i, int code) {
    Answer(i, R"({"result":0,"error":{"code":)" + std::to_string(code) + R"(,"message":"m"}})");
  }
  // Main and backup both fail: the component hears that the server is unreachable.
  void Unreachable(size_t i) {
    http.Fail(i);
    Frame();
    auto retry = http.sent.size() - 1;
    EXPECT_TRUE(IsBackup(retry));
    http.Fail(retry);
    Frame();
  }

  FakeHttp http;
  FakeShell shell;
  std::unique_ptr<engine::Scene> scene;
  Server* server = nullptr;
};

// A request component that records what reaches it.
class ProbeRequest : public BaseRequest {
 public:
  std::vector<ServerRespond> responds;
  std::vector<std::string> errors;

 protected:
  void OnEnable() override {
    OnServerRespond = [this](const ServerRespond& r) { responds.push_back(r); };
    OnServerError = [this](OpCode, const Json& e) { errors.push_back(Dump(e)); };
  }
};

}  // namespace lumora::test
