#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpFilePart {
  std::string field;
  std::string fileName;
  std::string contentType;
  std::string bytes;
};

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  // Form fields in the order they are sent. Values are sent form-encoded (POST without files)
  // or as multipart text parts (POST with files). Ignored for GET.
  std::vector<std::pair<std::string, std::string>> fields;
  // Any file part turns a POST into multipart/form-data.
  std::vector<HttpFilePart> files;
  std::vector<std::pair<std::string, std::string>> headers;
  // Total time the transfer may take; 0 takes the client's default (HttpClientOptions).
  long timeoutMs = 0;
};

struct HttpResponse {
  // True when the transfer completed with a 2xx status.
  bool ok = false;
  long status = 0;
  std::string body;
  // Transport or status error text when !ok.
  std::string error;
  // Milliseconds from the start of the transfer to its first reply byte and to its end, as the
  // transport measured them; negative when it could not tell.
  double firstByteMs = -1;
  double totalMs = -1;
  // The transfer ended because its own time-out ran out.
  bool timedOut = false;
};

using HttpRequestId = uint64_t;

// Asynchronous HTTP. Send() never blocks; completions are delivered from Pump(), which the
// frame loop calls once per frame on the main thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpRequestId Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
  // The completion of a cancelled request never runs.
  virtual void Cancel(HttpRequestId id) = 0;
  virtual void Pump() = 0;
  virtual size_t InFlight() const = 0;
  // Forgets every cookie; transfers sent afterwards carry none.
  virtual void ClearCookies() {}
};

struct HttpClientOptions {
  // TLS peer and host verification; stays on outside tests.
  bool verifyTls = true;
  std::string caBundlePath;  // empty: the system's
  // A longer body fails the request instead of exhausting memory.
  size_t maxResponseBytes = size_t{64} << 20;
  // Total time of a transfer that names none (pictures, video); a server that accepts and never
  // answers must not hold a request for good.
  long defaultTimeoutMs = 120000;
};

std::unique_ptr<HttpClient> MakeCurlHttpClient(HttpClientOptions options = {});

// URL-encodes one form component (application/x-www-form-urlencoded).
std::string FormEncode(std::string_view text);

}  // namespace engine
