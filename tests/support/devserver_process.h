#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// Runs lumora-devserver on free loopback ports in a temporary data directory for one test.
class DevServer {
 public:
  struct Options {
    bool backup = true;  // also listen on a second (backup) port
    std::vector<std::string> extraArgs;
    std::string dataDir;  // empty: a fresh temporary directory, removed afterwards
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
  std::string error;        // libcurl's text for a transport failure; "" when a reply arrived
  int curlCode = 0;         // the CURLcode of the transfer
  std::string contentType;  // of the reply
  std::string headers;      // the reply's header lines as received
};
HttpResult HttpGet(const std::string& url);
// With extra request header lines ("Cookie: a=b").
HttpResult HttpGet(const std::string& url, const std::vector<std::string>& headers);
HttpResult HttpPostForm(const std::string& url, const std::string& urlEncodedBody);

// One part of a multipart form: a text field when fileName is empty, else a file part.
struct FormPart {
  std::string name;
  std::string value;
  std::string fileName;
  std::string contentType;
};

// A client that keeps cookies between its calls, as the app's HTTP service does.
class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  HttpResult Get(const std::string& url);
  HttpResult PostForm(const std::string& url, const std::string& urlEncodedBody);
  HttpResult PostMultipart(const std::string& url, const std::vector<FormPart>& parts);

 private:
  void* curl_;
};

// RFC 3986 escaping of data values, the way the client escapes them before sending.
std::string UriEscape(std::string_view text);

// Requests shaped as the app sends them: values escaped once by the client, and in a form body
// form-encoded on top of that.
using DataList = std::vector<std::pair<std::string, std::string>>;
std::string BackendGetUrl(const std::string& base, int wire, const DataList& data = {});
std::string BackendFormBody(const DataList& data);

}  // namespace testsupport
