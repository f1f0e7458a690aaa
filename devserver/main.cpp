#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "devserver/backend.h"
#include "devserver/options.h"

using namespace lumora::devserver;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = ParseCommandLine(args, &error);
  if (!cl) {
    fmt::print(stderr, "lumora-devserver: {}\n{}", error, Usage());
    return 2;
  }
  if (cl->help) {
    fmt::print("{}", Usage());
    return 0;
  }

  // A client that hangs up mid-reply must not end the process.
  signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are taken by one waiting thread; block them before any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  Console console(cl->quiet);
  try {
    BackendOptions options;
    options.dataDir = cl->dataDir;
    options.settings.serverAddress = cl->serverAddress;
    options.settings.demoPassword = cl->demoPassword;
    options.settings.longTexts = cl->longTexts;
    options.faults = cl->faults;
    Backend backend(std::move(options), console);
    if (!backend.Bind(cl->port, cl->backupPort, &error)) {
      console.Error(fmt::format("lumora-devserver: {}", error));
      return 1;
    }
    console.Line(fmt::format("lumora-devserver main http://127.0.0.1:{}/backend/", backend.MainPort()));
    if (backend.BackupPort())
      console.Line(
          fmt::format("lumora-devserver backup http://127.0.0.1:{}/backend/", *backend.BackupPort()));
    console.RequestLine(fmt::format("data directory {}", cl->dataDir.string()));

    std::thread waiter([&backend, stopSignals] {
      int sig = 0;
      sigwait(&stopSignals, &sig);
      backend.Stop();
    });
    backend.Run();
    // Run can also end on its own (a listener failed); the waiter must not outlive the backend.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    console.RequestLine("lumora-devserver stopped");
  } catch (const std::exception& e) {
    console.Error(fmt::format("lumora-devserver: {}", e.what()));
    return 1;
  }
  return 0;
}
