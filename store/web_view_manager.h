#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/http.h"

namespace engine {
class Label;
class Node;
}  // namespace engine

namespace lumora {

// The in-app web view of a desktop build. A page view inside the window is not available here, so
// the page opens in the system browser and an overlay stands in for the view: it names the page,
// has a close button, and learns which page the browser reached from the back end's payment host
// (GET <page path>/location answers {"url": ...}), reporting each new one as a loaded page.
class WebViewManager : public engine::Component {
 public:
  engine::Node* container = nullptr;  // the overlay
  engine::Label* urlText = nullptr;
  engine::HttpClient* http = nullptr;
  // Hosts ("127.0.0.1:8080") whose pages may be shown: the back end's.
  std::vector<std::string> allowedHosts;
  // The address the back end moved the requests to, when it did (also allowed).
  std::function<std::string()> currentBackEnd;
  // Hands a page to the system browser; false when it could not.
  std::function<bool(const std::string&)> openInBrowser;
  // The close button (and the back key while shown): the order page checks the order's status.
  std::function<void()> onClosed;
  double pollSeconds = 1.0;

  // False (nothing shown) for an address that is not http or https or not on an allowed host.
  bool Show(const std::string& url, std::function<void(const std::string&)> onPageLoaded);
  void Hide();
  bool IsActive() const;
  // Hides the overlay and tells onClosed; false when it was not shown.
  bool Close();
  // Opens the shown page in the browser again.
  void Reopen();

  static bool IsWebUrl(const std::string& url);
  // "host:port" of an http(s) address, lower case; "" when it has none.
  static std::string HostOf(const std::string& url);
  // Where the payment host tells the page a browser last reached for this page's address.
  static std::string LocationUrl(const std::string& pageUrl);

 protected:
  void OnDestroy() override;

 private:
  void Poll(uint64_t generation);
  void Report(const std::string& url);

  std::string url_;
  std::string lastReported_;
  std::function<void(const std::string&)> onPageLoaded_;
  uint64_t generation_ = 0;
  engine::HttpRequestId inFlight_ = 0;
};

}  // namespace lumora
