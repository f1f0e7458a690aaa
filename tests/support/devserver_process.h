#pragma once
#include <string>
#include <vector>

namespace testsupport {

// Runs lumora-devserver on free loopback ports in a temporary data directory for one test.
class DevServer {
 public:
  struct Options {
    bool backup = true;                   // also listen on a second (backup) port
    std::vector<std::string> extraArgs;
    std::string dataDir;                  // empty: a fresh temporary directory, removed afterwards
  };
  DevServer();
  explicit DevServer(Options options);
  ~DevServer();  // stops the process (SIGTERM, then SIGKILL after 3 s)
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  const std::string& MainUrl() const { return mainUrl_; }      // "http://127.0.0.1:P/backend/"
  const std::string& BackupUrl() const { return backupUrl_; }  // "" without a backup port
  const std::string& DataDir() const { return dataDir_; }
  int Pid() const { return pid_; }

  // Fault injection through the loopback admin endpoint (blocking; test code only).
  // kind: "close", "http500", "notjson", "delay", "error"; value: delay ms or error code;
  // count: how many requests it hits (-1: until cleared); where: "main", "backup" or "both".
  void SetFault(const std::string& op, const std::string& kind, int value = 0, int count = -1,
                const std::string& where = "both");
  void ClearFaults();
  // Raw admin call: GET http://127.0.0.1:P/admin/<path>; returns the body.
  std::string Admin(const std::string& pathAndQuery) const;
  // Everything the server printed so far.
  std::string Output() const;

 private:
  void Start(Options options);
  int pid_ = -1;
  int outFd_ = -1;
  std::string mainUrl_, backupUrl_, dataDir_, outPath_;
  bool ownDataDir_ = false;
};

// Blocking HTTP for tests (libcurl easy).
struct HttpResult {
  long status = 0;
  std::string body;
  std::string error;
};
HttpResult HttpGet(const std::string& url);
HttpResult HttpPostForm(const std::string& url, const std::string& urlEncodedBody);

}  // namespace testsupport
