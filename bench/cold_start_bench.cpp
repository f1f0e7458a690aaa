// Cold start of `lumora --headless` until the sign-in page shows, against the local dev server,
// beside one bare loopback request to the same server in the same run.
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"

// Handed to posix_spawn so that the app inherits the SDL drivers main sets.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's list keeps its run order. Seven values give index 3, the
// fourth smallest; an even count gives the upper of the middle two, and an empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Returning the full size tells curl the data was consumed; any smaller number would abort the
// transfer.
size_t Discard(char*, size_t s, size_t n, void*) { return s * n; }

// One request on a fresh connection, as the app's first request is.
double BareRequestMs(const std::string& base) {
  CURL* c = curl_easy_init();
  const std::string url = base + "?op_code=1&data[client_version]=1.0";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  // The clock starts after the handle is set up, so only connecting, sending and receiving are
  // timed.
  const auto t0 = Clock::now();
  curl_easy_perform(c);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  curl_easy_cleanup(c);
  return ms;
}

// Returns the run's wall time, or a negative value when the app failed.
double ColdStartMs(const std::string& base, const std::filesystem::path& dir, int run) {
  // Each run gets its own data directory, so no start can profit from what an earlier one stored.
  const auto data = dir / ("client" + std::to_string(run));
  const auto script = dir / "start.txt";
  const std::string log = (dir / ("client" + std::to_string(run) + ".log")).string();
  std::vector<std::string> args = {
      LUMORA_APP_PATH, "--headless",    "--main-url", base, "--backup-url", base, "--data-dir", data.string(),
      "--script",      script.string(), "--log",      log};
  // These pointers lead into the strings of args, which must stay unchanged until the spawn. The
  // closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Timed from just before the spawn until the process has ended, so the app's shutdown counts
  // too.
  const auto t0 = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, LUMORA_APP_PATH, &actions, nullptr, argv.data(), environ) != 0) return -1;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  // A crash by signal or a nonzero exit code both count as failure, so a run whose script fails
  // that way never enters the median.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Stops the server in its destructor, so the early returns below end it as well.
  bench::DevServer dev;
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumora-coldstart-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  const std::filesystem::path dir = tmpl;
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the first app reads it.
  std::ofstream(dir / "start.txt") << "wait_visible UI/Pages/LoginPage 30\n";

  std::vector<double> starts, requests;
  // The bare request follows each start instead of running in a batch, so both series see similar
  // machine load. An odd number of runs makes the median a time that was really measured.
  for (int i = 0; i < 7; ++i) {
    const double ms = ColdStartMs(dev.Url(), dir, i);
    if (ms < 0) {
      std::fprintf(stderr, "cold start run %d failed; see %s\n", i,
                   (dir / ("client" + std::to_string(i) + ".log")).c_str());
      // Returns without deleting the directory, so the log named in the message can still be read.
      return 1;
    }
    starts.push_back(ms);
    requests.push_back(BareRequestMs(dev.Url()));
  }
  std::printf("cold starts (ms):");
  for (double s : starts) std::printf(" %.0f", s);
  std::printf("\ncold_start_ms %.0f <=3000\n", Median(starts));
  std::printf("cold_start_bare_request_ms %.2f <=50\n", Median(requests));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  curl_global_cleanup();
  return 0;
}
