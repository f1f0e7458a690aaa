#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devserver/console.h"
#include "devserver/database.h"
#include "devserver/faults.h"
#include "devserver/ops.h"
#include "devserver/request_log.h"
#include "devserver/sessions.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lumora::devserver {

struct BackendOptions {
  std::filesystem::path dataDir;
  ServerSettings settings;
  std::vector<FaultRule> faults;
  std::function<int64_t()> clock;  // Unix seconds; the system clock when empty
};

// The local back end: /backend/ and /admin/ on one or two loopback ports sharing one state.
class Backend {
 public:
  // Opens (or creates) the data directory and its database; throws when it cannot.
  Backend(BackendOptions options, Console& console);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Binds 127.0.0.1; port 0 picks a free one. No backup port without backupPort.
  bool Bind(int mainPort, std::optional<int> backupPort, std::string* error);
  int MainPort() const { return mainPort_; }
  std::optional<int> BackupPort() const { return backupPort_; }

  // Serves until Stop(); call after Bind.
  void Run();
  // Safe from any thread, before or during Run.
  void Stop();

  FaultTable& Faults() { return faults_; }
  RequestLog& Requests() { return requests_; }

 private:
  void Install(httplib::Server& server, PortRole role);
  void HandleBackend(const httplib::Request& req, httplib::Response& res, PortRole role,
                     const RequestBody& body);
  void HandleAdmin(const httplib::Request& req, httplib::Response& res);
  void HandlePage(const httplib::Request& req, httplib::Response& res, PortRole role,
                  const PageHandler& handler);
  OpResult Execute(const IncomingRequest& in, httplib::Response& res);
  // Waits up to ms, less when the server stops meanwhile.
  void Pause(int ms);
  int64_t Now() const;

  BackendOptions options_;
  Console& console_;
  Registry registry_;
  std::unique_ptr<Database> db_;
  std::mutex stateMu_;  // one operation at a time touches the database and sessions
  Sessions sessions_;
  SmsOutbox sms_;
  FaultTable faults_;
  RequestLog requests_;

  std::unique_ptr<httplib::Server> main_, backup_;
  int mainPort_ = 0;
  std::optional<int> backupPort_;

  std::mutex stopMu_;
  std::condition_variable stopCv_;
  bool stopping_ = false;
};

}  // namespace lumora::devserver
