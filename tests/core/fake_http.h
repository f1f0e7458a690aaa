/*
 * Replaces the network with a list that the test drives by hand. Send only stores the request and
 * its callback; Answer and Fail go through Finish, which runs that callback at once on the
 * caller's stack. Entries stay in sent after they end, so indexes and ids remain valid for the
 * whole test.
 */
#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/platform/http.h"

namespace lumora::test {

// Records requests; the test decides when and how each transfer ends.
class FakeHttp : public engine::HttpClient {
 public:
  struct Pending {
    engine::HttpRequest request;
    std::function<void(engine::HttpResponse)> done;
    bool finished = false;
  };
  engine::HttpRequestId Send(engine::HttpRequest r, std::function<void(engine::HttpResponse)> done) override {
    sent.push_back({std::move(r), std::move(done)});
    // The id is the index plus one: the first request gets 1.
    return sent.size();
  }
  void Cancel(engine::HttpRequestId id) override {
    if (id >= 1 && id <= sent.size()) sent[id - 1].finished = true;
  }
  void Pump() override {}
  void ClearCookies() override { ++cookiesCleared; }
  size_t InFlight() const override {
    size_t n = 0;
    for (auto& p : sent) n += p.finished ? 0 : 1;
    return n;
  }
  void Answer(size_t index, std::string body) { Finish(index, {true, 200, std::move(body), ""}); }
  void Fail(size_t index, std::string error = "Couldn't connect to server") {
    Finish(index, {false, 0, "", error});
  }
  void Finish(size_t index, engine::HttpResponse r) {
    auto& p = sent.at(index);
    // A cancelled or already ended transfer is left alone, so its callback runs at most once.
    if (p.finished) return;
    p.finished = true;
    p.done(std::move(r));
  }
  std::vector<Pending> sent;
  int cookiesCleared = 0;
};

}  // namespace lumora::test
