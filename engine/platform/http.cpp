/*
 * Runs HTTP requests on one curl multi handle, without threads or locks of its own. Send() turns a
 * request into a Transfer that curl works on, or queues a failure if it cannot be started. Pump()
 * advances the transfers, turns finished ones into responses and then calls their handlers. A
 * request therefore moves from transfers_ to ready_ to delivering_, and Cancel() looks for it in
 * that order. Cookies, DNS results and TLS sessions are shared by the transfers of one client.
 */
#include "engine/platform/http.h"

#include <curl/curl.h>

#include <deque>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr long kConnectTimeoutMs = 15000;
constexpr long kMaxRedirects = 5;

// Scheme, host and path only: queries and user info may carry secrets.
std::string UrlForLog(std::string_view url) {
  size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  size_t scheme = url.find("://");
  size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  size_t pathStart = url.find('/', hostStart);
  // Searching backwards from the path start finds the last '@' of the authority; one in the path
  // is left alone.
  size_t at = url.rfind('@', pathStart == std::string_view::npos ? url.size() : pathStart);
  std::string out;
  if (at != std::string_view::npos && at >= hostStart) {
    out.append(url.substr(0, hostStart)).append(url.substr(at + 1));
  } else {
    out.append(url);
  }
  return out;
}

const char* MethodName(HttpRequest::Method m) { return m == HttpRequest::Method::Get ? "GET" : "POST"; }

bool ValidHeader(const std::string& name, const std::string& value) {
  // CR or LF would let a value smuggle in headers of its own.
  static constexpr std::string_view kBadInName(":\r\n\0 \t", 6);
  // The lengths are spelled out because the NUL in the literal would otherwise end the set early.
  static constexpr std::string_view kBadInValue("\r\n\0", 3);
  return !name.empty() && name.find_first_of(kBadInName) == std::string::npos &&
         value.find_first_of(kBadInValue) == std::string::npos;
}

// Everything curl points at while a request runs. It cannot be copied, because the easy handle
// keeps raw pointers to this object, its error buffer and its post body.
struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    // The easy handle goes first: it still points into the mime tree and the lists.
    if (easy) curl_easy_cleanup(easy);
    curl_mime_free(mime);
    curl_slist_free_all(headers);
  }

  HttpRequestId id = 0;
  HttpRequest::Method method = HttpRequest::Method::Get;
  std::string logUrl;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  curl_mime* mime = nullptr;
  // curl reads the form from here without copying it, so it must stay unchanged until the transfer
  // ends.
  std::string postBody;
  std::string body;
  size_t maxBody = 0;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};
  std::function<void(HttpResponse)> done;
};

struct Completion {
  HttpRequestId id;
  std::function<void(HttpResponse)> done;
  HttpResponse response;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t length = size * count;
  // The body never outgrows maxBody, so the subtraction cannot wrap. With a limit of 100 and 90
  // bytes held, a chunk of 10 is taken and one of 11 ends the transfer.
  if (length > t->maxBody - t->body.size()) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, length);
  return length;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    if (share_) {
      // The back end keeps the session in a cookie; one jar per client.
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    if (!multi_ || !share_) Log("http: cannot create the transfer engine; every request will fail");
    if (!options_.verifyTls) Log("http: TLS certificate checks are OFF for this client");
  }

  // Requests still pending are dropped without running their handlers. The flag is cleared first
  // for a Pump() that may be further up the stack. Easy handles must leave the multi handle before
  // they are freed, and the share goes last because curl will not free it while a handle uses it.
  ~CurlHttpClient() override {
    *alive_ = false;
    for (auto& [id, t] : transfers_) curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(multi_);
    if (share_) curl_share_cleanup(share_);
  }

  HttpRequestId Send(HttpRequest request, std::function<void(HttpResponse)> done) override {
    HttpRequestId id = nextId_++;
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->method = request.method;
    t->logUrl = UrlForLog(request.url);
    t->maxBody = options_.maxResponseBytes;
    t->done = std::move(done);
    // An early return from Prepare() may leave the Transfer half built; its destructor frees
    // whatever was created.
    std::string problem = Prepare(*t, request);
    if (problem.empty() && curl_multi_add_handle(multi_, t->easy) != CURLM_OK)
      problem = "cannot start the transfer";
    if (!problem.empty()) {
      // Completions only ever run inside Pump().
      Logf("http: {} {} failed: {}", MethodName(t->method), t->logUrl, problem);
      HttpResponse response;
      response.error = std::move(problem);
      ready_.push_back({id, std::move(t->done), std::move(response)});
      return id;
    }
    transfers_.emplace(id, std::move(t));
    return id;
  }

  // Removing the id from delivering_ is what makes a running Pump() skip that completion. An id
  // that is unknown or already handed over changes nothing.
  void Cancel(HttpRequestId id) override {
    if (auto it = transfers_.find(id); it != transfers_.end()) {
      curl_multi_remove_handle(multi_, it->second->easy);
      transfers_.erase(it);
      return;
    }
    for (auto it = ready_.begin(); it != ready_.end(); ++it) {
      if (it->id == id) {
        ready_.erase(it);
        return;
      }
    }
    delivering_.erase(id);
  }

  void Pump() override {
    if (!transfers_.empty()) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        auto* t = reinterpret_cast<Transfer*>(priv);
        // The result is copied out first, because removing the handle invalidates msg.
        CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi_, t->easy);
        // Finish() still needs the easy handle, so the Transfer is erased only after the response
        // is built.
        ready_.push_back({t->id, std::move(t->done), Finish(*t, result)});
        transfers_.erase(t->id);
      }
    }
    // This check stands outside the block above because a request that failed in Send() waits here
    // even when no transfer is running.
    if (ready_.empty()) return;

    // Handlers may send, cancel, pump or even destroy this client: work from a local batch.
    std::deque<Completion> batch;
    batch.swap(ready_);
    for (const auto& c : batch) delivering_.insert(c.id);
    // This copy of the shared flag outlives the client, so the loop can test it after a handler
    // has destroyed the client, before touching any member.
    auto alive = alive_;
    for (auto& c : batch) {
      if (!*alive) return;
      // The id leaves the set before its handler runs, so InFlight() no longer counts it and
      // cancelling it from inside that handler has no effect.
      if (delivering_.erase(c.id) == 0) continue;  // cancelled by an earlier handler
      if (!c.done) continue;
      // An exception stops here so that the rest of the batch is still delivered.
      try {
        c.done(std::move(c.response));
      } catch (const std::exception& e) {
        Logf("http: completion handler failed: {}", e.what());
      } catch (...) {
        Log("http: completion handler failed");
      }
    }
  }

  size_t InFlight() const override { return transfers_.size() + ready_.size() + delivering_.size(); }

  void ClearCookies() override {
    if (!share_) return;
    // The jar lives in the share; any handle attached to it can empty it.
    CURL* e = curl_easy_init();
    if (!e) return;
    curl_easy_setopt(e, CURLOPT_SHARE, share_);
    curl_easy_setopt(e, CURLOPT_COOKIELIST, "ALL");
    curl_easy_cleanup(e);
    Log("http: cookies cleared");
  }

 private:
  // Configures the easy handle; returns why the request cannot be sent, or "".
  std::string Prepare(Transfer& t, const HttpRequest& request) {
    if (!multi_ || !share_) return "no transfer engine";
    t.easy = curl_easy_init();
    if (!t.easy) return "cannot create a transfer";
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(&t));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    // curl copies the URL, so the request may go away once Send() returns.
    if (curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) != CURLE_OK) return "invalid URL";
    // Addresses come from replies: nothing but the web.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets need their own limit, since a reply chooses them.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SHARE, share_);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    // A request value of 5000 wins over the default, while 0 or less takes the default. If the
    // default is not positive either, no total limit is set.
    const long timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : options_.defaultTimeoutMs;
    if (timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, options_.verifyTls ? 1L : 0L);
    // The value 2 makes curl check that the certificate matches the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, options_.verifyTls ? 2L : 0L);
    if (!options_.caBundlePath.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caBundlePath.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

    for (const auto& [name, value] : request.headers) {
      if (!ValidHeader(name, value)) return "invalid header";
      // "Name;" is how curl sends a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      // The list copies the line, so the local string may go out of scope.
      t.headers = curl_slist_append(t.headers, line.c_str());
    }

    if (request.method == HttpRequest::Method::Post) {
      // A server that ignores 100-continue would stall every larger form for a second.
      t.headers = curl_slist_append(t.headers, "Expect:");
      // A redirect is not followed for a POST: a 302 reaches the handler as a failure with the
      // error "HTTP 302".
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
      if (request.files.empty()) {
        for (const auto& [name, value] : request.fields) {
          // The fields a="1 2" and b="&" give "a=1+2&b=%26". Each pair adds at least '=', so an
          // empty body here means the first field.
          if (!t.postBody.empty()) t.postBody += '&';
          t.postBody += FormEncode(name);
          t.postBody += '=';
          t.postBody += FormEncode(value);
        }
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.postBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.postBody.c_str());
      } else {
        // The form is stored in the Transfer at once, so the returns below do not leak it. Part
        // data is passed with its size, so file bytes may contain NUL.
        t.mime = curl_mime_init(e);
        if (!t.mime) return "cannot build the form";
        for (const auto& [name, value] : request.fields) {
          curl_mimepart* part = curl_mime_addpart(t.mime);
          if (!part || curl_mime_name(part, name.c_str()) != CURLE_OK ||
              curl_mime_data(part, value.data(), value.size()) != CURLE_OK) {
            return "cannot build the form";
          }
        }
        for (const auto& file : request.files) {
          curl_mimepart* part = curl_mime_addpart(t.mime);
          if (!part || curl_mime_name(part, file.field.c_str()) != CURLE_OK ||
              curl_mime_data(part, file.bytes.data(), file.bytes.size()) != CURLE_OK ||
              curl_mime_filename(part, file.fileName.c_str()) != CURLE_OK ||
              (!file.contentType.empty() && curl_mime_type(part, file.contentType.c_str()) != CURLE_OK)) {
            return "cannot build the form";
          }
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
      }
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    // Set only now, when the list is complete; curl keeps the pointer and does not copy the list.
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return {};
  }

  // Builds the response for both outcomes. A status other than 2xx keeps its body along with the
  // error, whereas a failed transfer leaves the body empty but still reports any status received.
  HttpResponse Finish(Transfer& t, CURLcode result) {
    HttpResponse r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    curl_off_t us = 0;
    // curl reports microseconds, so 1500 becomes 1.5 ms. Zero means no reply byte was seen, and
    // the field keeps its negative default.
    if (curl_easy_getinfo(t.easy, CURLINFO_STARTTRANSFER_TIME_T, &us) == CURLE_OK && us > 0)
      r.firstByteMs = us / 1000.0;
    if (curl_easy_getinfo(t.easy, CURLINFO_TOTAL_TIME_T, &us) == CURLE_OK && us >= 0) r.totalMs = us / 1000.0;
    r.timedOut = result == CURLE_OPERATION_TIMEDOUT;
    if (result == CURLE_OK) {
      r.body = std::move(t.body);
      r.ok = r.status >= 200 && r.status < 300;
      if (!r.ok) {
        r.error = fmt::format("HTTP {}", r.status);
        Logf("http: {} {} answered {}", MethodName(t.method), t.logUrl, r.error);
      }
      return r;
    }
    // Tested before curl's own text, which would only speak of a failed write.
    if (t.tooLarge) {
      r.error = fmt::format("response larger than {} bytes", t.maxBody);
    } else {
      // curl does not fill the buffer for every error, hence the generic text as a fallback.
      r.error = t.errorText[0] ? t.errorText : curl_easy_strerror(result);
    }
    Logf("http: {} {} failed: {}", MethodName(t.method), t.logUrl, r.error);
    return r;
  }

  HttpClientOptions options_;
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  // Starts at 1, so 0 is not handed out as the first id.
  HttpRequestId nextId_ = 1;
  // The pointers keep each Transfer at a fixed address when the map rehashes, which the raw
  // pointers held by curl rely on.
  std::unordered_map<HttpRequestId, std::unique_ptr<Transfer>> transfers_;
  // Finished, waiting for the next Pump().
  std::deque<Completion> ready_;
  // Taken by a running Pump() but not yet handed to their handlers.
  std::unordered_set<HttpRequestId> delivering_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(HttpClientOptions options) {
  return std::make_unique<CurlHttpClient>(std::move(options));
}

// Works byte by byte, so the UTF-8 bytes C3 A9 become "%C3%A9". A space becomes '+', and a real
// '+' becomes "%2B", which keeps the two apart. The reservation covers the worst case of three
// characters per byte.
std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Without the unsigned type, a byte above 7F could be negative and index outside kHex.
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '*') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace engine
