// Cost of a preference write on the SQLite store, flush included: the frame loop writes
// preferences inline, so a write must stay far below a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/preferences.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 10000;
// Carries the result from the benchmark to main. The library may call the benchmark several times
// while it settles the iteration count; the last call's figure stays.
double gNsPerWrite = 0;

void BM_PrefsWritesThenFlush(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "lumora-prefs-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
  if (!mkdtemp(pattern.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path dir = pattern;
  // Keys are made up front so that building strings isn't timed.
  std::vector<std::string> keys;
  for (int i = 0; i < kWrites; ++i) keys.push_back("key" + std::to_string(i));

  double totalNs = 0;
  int64_t writes = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each round opens a new file, so every write adds a key and none replaces one.
    const std::string path = (dir / ("prefs" + std::to_string(round++) + ".db")).string();
    auto prefs = engine::OpenSqlitePreferences(path);
    state.ResumeTiming();

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i) {
      if (i % 2 == 0) {
        prefs->SetString(keys[i], keys[i]);
      } else {
        prefs->SetInt(keys[i], i);
      }
    }
    // The clock stops only after the flush, so its cost is spread over the round's writes: 20 ms
    // for 10,000 writes is 2,000 ns each.
    bool flushed = prefs->Flush();
    totalNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    writes += kWrites;

    state.PauseTiming();
    if (!flushed) state.SkipWithError("flush failed");
    // Closed outside the timing, and before the directory is removed.
    prefs.reset();
    state.ResumeTiming();
  }
  gNsPerWrite = writes > 0 ? totalNs / static_cast<double>(writes) : 0;
  state.counters["ns_per_write"] = gNsPerWrite;
  std::error_code ec;
  // With an error code, a failed clean-up doesn't throw.
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsWritesThenFlush)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("prefs_write_ns %.0f <=2000\n", gNsPerWrite);
  return 0;
}
