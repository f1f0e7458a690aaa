/*
 * Runs lumora-devserver as a child process for one test and supplies the HTTP clients that talk to
 * it. Start forks the server with its output going to a temporary file, then polls that file until
 * the expected URL lines appear. The admin calls derive their address from the main URL found
 * there, so they need a successful start. The destructor stops the process, searches its output
 * for sanitizer reports and removes the temporary files. Requests, whether on a one-off handle or
 * a kept session, end in Perform, which turns the transfer into an HttpResult.
 */
#include "tests/support/devserver_process.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/protocol/json.h"

namespace testsupport {
namespace {

// call_once keeps the global setup to a single run, finished before any handle is made, even when
// threads create handles at the same time.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Serves both body and header data. libcurl passes a length rather than a terminated string, and
// takes a return value other than that length as a failed write that aborts the transfer.
size_t Append(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Sets what every request shares, runs it and collects the outcome.
HttpResult Perform(CURL* curl, const std::string& url) {
  HttpResult r;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);  // a safety net for a hung server, not a measurement
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  CURLcode rc = curl_easy_perform(curl);
  r.curlCode = static_cast<int>(rc);
  // An HTTP error such as 404 or 500 is still CURLE_OK here: it shows in status while error stays
  // empty. Only transport failures fill error.
  if (rc != CURLE_OK) {
    r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  } else {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    // The string belongs to the handle, so it is copied. It stays null when the reply had no
    // Content-Type.
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type) r.contentType = type;
  }
  // The buffers above die with this frame.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  return r;
}

struct EasyHandle {
  EasyHandle() {
    GlobalInit();
    curl = curl_easy_init();
  }
  ~EasyHandle() { curl_easy_cleanup(curl); }
  CURL* curl;
};

// Reads from offset 0 each time without moving the descriptor's own position, so repeated calls
// return the whole output so far.
std::string ReadFile(int fd) {
  std::string out;
  char buf[4096];
  off_t offset = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, offset);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    offset += n;
  }
  return out;
}

// The URL printed after "lumora-devserver <role> ", up to the end of its line.
std::string UrlLine(const std::string& output, const std::string& role) {
  std::string prefix = "lumora-devserver " + role + " ";
  size_t at = output.find(prefix);
  if (at == std::string::npos) return {};
  size_t start = at + prefix.size();
  size_t end = output.find('\n', start);
  // A line without its newline may be half written. It counts as absent, so the caller polls again
  // instead of taking a cut URL.
  if (end == std::string::npos) return {};
  return output.substr(start, end - start);
}

}  // namespace

std::string BackendGetUrl(const std::string& base, int wire, const DataList& data) {
  std::string url = base + "?op_code=" + std::to_string(wire);
  for (const auto& [k, v] : data) url += "&data[" + k + "]=" + UriEscape(v);
  return url;
}

// The key is escaped once and the value twice: {"a", "x y"} becomes "data%5Ba%5D=x%2520y", because
// the % of the first pass turns into %25 in the second.
std::string BackendFormBody(const DataList& data) {
  std::string body;
  for (const auto& [k, v] : data) {
    if (!body.empty()) body += '&';
    body += UriEscape("data[" + k + "]") + "=" + UriEscape(UriEscape(v));
  }
  return body;
}

std::string UriEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte must be unsigned: as a negative char, a UTF-8 byte above 127 would index outside
  // kHex. The letter "Т", bytes D0 A2, gives "%D0%A2".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

HttpResult HttpGet(const std::string& url) {
  EasyHandle h;
  return Perform(h.curl, url);
}

HttpResult HttpGet(const std::string& url, const std::vector<std::string>& headers) {
  EasyHandle h;
  curl_slist* list = nullptr;
  for (const auto& line : headers) list = curl_slist_append(list, line.c_str());
  curl_easy_setopt(h.curl, CURLOPT_HTTPHEADER, list);
  HttpResult r = Perform(h.curl, url);
  // The handle keeps only a pointer to the list, so it can't be freed before the transfer ends.
  curl_slist_free_all(list);
  return r;
}

HttpResult HttpPostForm(const std::string& url, const std::string& urlEncodedBody) {
  EasyHandle h;
  curl_easy_setopt(h.curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(urlEncodedBody.size()));
  // POSTFIELDS also makes the request a POST. libcurl doesn't copy this text, which is fine
  // because the caller's string outlives Perform.
  curl_easy_setopt(h.curl, CURLOPT_POSTFIELDS, urlEncodedBody.c_str());
  return Perform(h.curl, url);
}

// The cookie engine is turned on once: curl_easy_reset would drop (and leak) the cookie file
// list, so each call sets its own method instead of resetting the handle.
HttpSession::HttpSession() {
  GlobalInit();
  curl_ = curl_easy_init();
  curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_COOKIEFILE, "");
}

HttpSession::~HttpSession() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpResult HttpSession::Get(const std::string& url) {
  auto* c = static_cast<CURL*>(curl_);
  // Switches the kept handle back to GET after an earlier form or multipart post.
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  return Perform(c, url);
}

HttpResult HttpSession::PostForm(const std::string& url, const std::string& urlEncodedBody) {
  auto* c = static_cast<CURL*>(curl_);
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(urlEncodedBody.size()));
  // The text is copied because the handle lives longer than the caller's string. The size has to
  // be set first, since it tells libcurl how many bytes to copy.
  curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, urlEncodedBody.c_str());
  return Perform(c, url);
}

HttpResult HttpSession::PostMultipart(const std::string& url, const std::vector<FormPart>& parts) {
  auto* c = static_cast<CURL*>(curl_);
  curl_mime* mime = curl_mime_init(c);
  for (const auto& p : parts) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, p.name.c_str());
    curl_mime_data(part, p.value.data(), p.value.size());
    if (!p.fileName.empty()) curl_mime_filename(part, p.fileName.c_str());
    if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
  }
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
  HttpResult r = Perform(c, url);
  // Detaches the form before it is freed, so the reused handle doesn't keep a pointer to it.
  curl_easy_setopt(c, CURLOPT_MIMEPOST, nullptr);
  curl_mime_free(mime);
  return r;
}

DevServer::DevServer() : DevServer(Options{}) {}

DevServer::DevServer(Options options) { Start(std::move(options)); }

// Problems are reported as test failures, not exceptions. After one, mainUrl_ stays empty, and the
// destructor cleans up whatever was already created.
void DevServer::Start(Options options) {
  namespace fs = std::filesystem;
  std::string tmp = fs::temp_directory_path().string();
  if (options.dataDir.empty()) {
    std::string templ = tmp + "/lumora-devserver-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so templ holds the real path afterwards.
    if (!mkdtemp(templ.data())) {
      ADD_FAILURE() << "cannot create a temporary data directory";
      return;
    }
    dataDir_ = templ;
    ownDataDir_ = true;
  } else {
    dataDir_ = options.dataDir;
  }
  std::string outTemplate = tmp + "/lumora-devserver-out-XXXXXX";
  // With a file, unlike a pipe, the child can't block because nobody is reading its output.
  outFd_ = mkostemp(outTemplate.data(), O_CLOEXEC);
  if (outFd_ < 0) {
    ADD_FAILURE() << "cannot create the output file";
    return;
  }
  outPath_ = outTemplate;
  int childOut = open(outPath_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);

  std::vector<std::string> args = {LUMORA_DEVSERVER_PATH, "--port", "0", "--data-dir", dataDir_};
  if (options.backup) args.insert(args.end(), {"--backup-port", "0"});
  args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
  // These pointers lead into the strings of args, which must not change from here on. The array is
  // built before fork because allocating memory isn't allowed between fork and exec.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(childOut, STDOUT_FILENO);
    // The copies made by dup2 don't inherit O_CLOEXEC, so stdout and stderr survive execv while
    // the other descriptors opened here close.
    dup2(childOut, STDERR_FILENO);
    // Linux sends this signal when the thread that forked ends, not only the whole process, so
    // that thread has to live as long as the server is needed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied from
    // the test process.
    _exit(127);
  }
  if (childOut >= 0) close(childOut);
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed";
    return;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string out = Output();
    std::string main = UrlLine(out, "main");
    std::string backup = options.backup ? UrlLine(out, "backup") : std::string();
    if (!main.empty() && (!options.backup || !backup.empty())) {
      mainUrl_ = main;
      backupUrl_ = backup;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The process has been reaped and its number may be reused, so the destructor must not
      // signal it.
      pid_ = -1;
      ADD_FAILURE() << "lumora-devserver exited at start:\n" << Output();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "lumora-devserver printed no URL within 10 s:\n" << Output();
}

DevServer::~DevServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int status = 0;
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pid_t w = waitpid(pid_, &status, WNOHANG);
      if (w == pid_ || (w < 0 && errno == ECHILD)) {  // ECHILD: the test reaped it already
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
      kill(pid_, SIGKILL);
      // SIGKILL can't be caught or ignored, so this wait needs no deadline.
      waitpid(pid_, &status, 0);
    }
  }
  // The server's own races and memory errors (sanitizer builds) fail the test that ran it.
  const std::string out = Output();
  // The search runs after the process has ended, so reports printed during its exit are found too.
  for (const char* report : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "runtime error:"}) {
    if (size_t at = out.find(report); at != std::string::npos)
      ADD_FAILURE() << "lumora-devserver reported an error:\n" << out.substr(at, 4000);
  }
  if (outFd_ >= 0) close(outFd_);
  std::error_code ec;
  if (!outPath_.empty()) std::filesystem::remove(outPath_, ec);
  // Only a directory created here is removed, never one passed in by the caller. The error_code
  // overloads keep a failed removal from throwing in the destructor.
  if (ownDataDir_ && !dataDir_.empty()) std::filesystem::remove_all(dataDir_, ec);
}

void DevServer::SetFault(const std::string& op, const std::string& kind, int value, int count,
                         const std::string& where) {
  std::string body = Admin(fmt::format("fault?op={}&kind={}&value={}&count={}&where={}", UriEscape(op),
                                       UriEscape(kind), value, count, UriEscape(where)));
  // Anything but a JSON object with "ok": true fails the test, so a mistyped fault can't go
  // unnoticed.
  auto reply = lumora::ParseJson(body);
  if (!reply || !reply->is_object() || reply->value("ok", false) != true)
    ADD_FAILURE() << "SetFault(" << op << ", " << kind << ") refused: " << body;
}

void DevServer::ClearFaults() { Admin("clear"); }

std::string DevServer::Admin(const std::string& pathAndQuery) const {
  std::string base = mainUrl_;
  constexpr std::string_view kEntry = "/backend/";
  // Cuts the 9 characters of the entry path: a base ending in ":8000/backend/" then ends in
  // ":8000". Below, only transport errors fail the test; an HTTP error status doesn't.
  if (base.ends_with(kEntry)) base.resize(base.size() - kEntry.size());
  HttpResult r = HttpGet(base + "/admin/" + pathAndQuery);
  if (!r.error.empty()) ADD_FAILURE() << "admin call " << pathAndQuery << " failed: " << r.error;
  return r.body;
}

std::string DevServer::Output() const { return outFd_ >= 0 ? ReadFile(outFd_) : std::string(); }

}  // namespace testsupport
