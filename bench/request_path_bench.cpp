// The client's whole request path against a bare libcurl request for the same bytes.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/net_recorder.h"
#include "core/server.h"
#include "core/storage.h"
#include "core/uri.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace lumora;

namespace {

bench::DevServer* gDev = nullptr;

size_t Sink(char* p, size_t s, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, s * n);
  return s * n;
}

DataMap SampleData() {
  DataMap d;
  d.Set("client_version", EscapeDataString("1.0"));
  d.Set("comment", EscapeDataString("Отличный розыгрыш, спасибо!"));
  return d;
}

// The client's request path against the dev server: stores, transport, a scene with a Server.
struct ClientRig {
  ClientRig() {
    engine::SetLogToStderr(false);
    Storage::Install(prefs.get(), creds.get(), &clock);
    scene.AddPreUpdateHook([this] { http->Pump(); });
    scene.Root().CreateChild("Server").AddComponent<Server>(
        *http, Server::Urls{gDev->Url(), gDev->Url(), gDev->Url(), gDev->Url()});
  }
  ~ClientRig() { Storage::Uninstall(); }

  // One get_config request, sent and waited for.
  void Once() {
    bool done = false;
    Server::MakeRequest(
        RequestType::GET,
        Server::RequestData(
            RequestType::GET, OpCode::get_config, SampleData(), [&](OpCode, Server::Reply) { done = true; },
            [&](OpCode, const Json&) { done = true; }, [&](OpCode) { done = true; }));
    while (!done) scene.Frame();
  }

  engine::RealClock clock;
  std::unique_ptr<engine::Preferences> prefs = engine::MakeMemoryPreferences();
  std::unique_ptr<engine::CredentialStore> creds = engine::MakeMemoryCredentialStore();
  std::unique_ptr<engine::HttpClient> http = engine::MakeCurlHttpClient();
  engine::Scene scene{clock};
};

void BM_ClientRequestPath(benchmark::State& state) {
  ClientRig rig;
  for (auto _ : state) rig.Once();
}

// The same request with the network recorder off and on, alternating within one run so that the
// back end's drift hits both alike.
void BM_RecorderOffOn(benchmark::State& state) {
  ClientRig rig;
  NetRecorder recorder;
  using Clock = std::chrono::steady_clock;
  Clock::duration off{}, on{};
  std::vector<double> pairRatios;  // on / off of two requests a few hundred microseconds apart
  bool onFirst = false;
  for (auto _ : state) {
    // Which goes first swaps every time, so neither profits from the other's warm caches.
    Clock::duration pair[2]{};
    for (bool recording : {onFirst, !onFirst}) {
      NetRecorder::SetActive(recording ? &recorder : nullptr);
      auto t0 = Clock::now();
      rig.Once();
      pair[recording] = Clock::now() - t0;
    }
    NetRecorder::SetActive(nullptr);
    onFirst = !onFirst;
    off += pair[0];
    on += pair[1];
    pairRatios.push_back(std::chrono::duration<double>(pair[1]) / std::chrono::duration<double>(pair[0]));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["off_us"] = std::chrono::duration<double, std::micro>(off).count() / n;
  state.counters["on_us"] = std::chrono::duration<double, std::micro>(on).count() / n;
  // The median pair: a burst of load elsewhere on the machine hits one pair, not the figure.
  if (!pairRatios.empty()) {
    std::nth_element(pairRatios.begin(), pairRatios.begin() + pairRatios.size() / 2, pairRatios.end());
    state.counters["overhead"] = pairRatios[pairRatios.size() / 2];
  }
}

void BM_BareCurl(benchmark::State& state) {
  CURL* c = curl_easy_init();
  auto req = Server::BuildHttpRequest(
      gDev->Url(), Server::RequestData(RequestType::GET, OpCode::get_config, SampleData()), {});
  std::string body;
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Sink);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    curl_easy_perform(c);
    benchmark::DoNotOptimize(body.data());
  }
  curl_easy_cleanup(c);
}

}  // namespace

BENCHMARK(BM_ClientRequestPath)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_BareCurl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RecorderOffOn)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

namespace {
// Collects the per-iteration times so the ratio can be printed after the run.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs) {
      if (r.benchmark_name().find("BM_ClientRequestPath") == 0) client = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_BareCurl") == 0) bare = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("BM_RecorderOffOn") == 0) {
        if (auto it = r.counters.find("off_us"); it != r.counters.end()) recorderOff = it->second;
        if (auto it = r.counters.find("on_us"); it != r.counters.end()) recorderOn = it->second;
        if (auto it = r.counters.find("overhead"); it != r.counters.end()) recorderOverhead = it->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double client = 0, bare = 0, recorderOff = 0, recorderOn = 0, recorderOverhead = 0;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::DevServer dev;
  gDev = &dev;
  Collector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.bare > 0) std::printf("request_path_ratio %.3f <=1.15\n", reporter.client / reporter.bare);
  if (reporter.recorderOff > 0) {
    // The same figure with the recorder on, and the recorder's own share measured side by side.
    const double overhead = reporter.recorderOverhead;
    const double ratio = reporter.bare > 0 ? reporter.client / reporter.bare : 0;
    if (ratio > 0)
      std::printf("request_path_ratio_recorder_on %.3f <=%.3f\n", ratio * overhead, ratio * 1.05);
    std::printf("request_path_recorder_overhead %.3f <=1.05\n", overhead);
  }
  benchmark::Shutdown();
  gDev = nullptr;
  return 0;
}
