/*
 * Hands allowed web pages to the system browser, keeps an overlay active meanwhile and passes each
 * address the browser reaches to the caller's handler. Show checks the host, opens the page and
 * reports it; Poll then asks the payment host for the latest address again and again, and Report
 * filters out repeats. A generation counter ties this loop to one Show: Show and Hide both raise
 * it, so replies and timers belonging to an earlier page report nothing.
 */
#include "store/web_view_manager.h"

#include <algorithm>
#include <cctype>

#include "core/protocol/json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"

namespace lumora {

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

bool WebViewManager::IsWebUrl(const std::string& url) { return !HostOf(url).empty(); }

std::string WebViewManager::HostOf(const std::string& url) {
  const std::string head = Lower(url.substr(0, 8));
  size_t start = 0;
  if (head.rfind("http://", 0) == 0)
    start = 7;
  else if (head.rfind("https://", 0) == 0)
    start = 8;
  else
    return "";
  const size_t end = url.find_first_of("/?#", start);
  std::string host = Lower(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
  // user:password@host would let a crafted address look like an allowed one.
  if (host.empty() || host.find('@') != std::string::npos) return "";
  for (unsigned char c : host)
    if (std::isspace(c) || std::iscntrl(c)) return "";
  return host;
}

std::string WebViewManager::LocationUrl(const std::string& pageUrl) {
  const std::string page = pageUrl.substr(0, pageUrl.find('#'));
  const size_t query = page.find('?');
  if (query == std::string::npos) return page + "/location";
  return page.substr(0, query) + "/location" + page.substr(query);
}

bool WebViewManager::Show(const std::string& url, std::function<void(const std::string&)> onPageLoaded) {
  const std::string host = HostOf(url);
  if (host.empty()) {
    engine::Log("[LOG][WEBVIEW] not a web address; not shown");
    return false;
  }
  const bool moved = currentBackEnd && !host.empty() && HostOf(currentBackEnd()) == host;
  if (!moved && std::find(allowedHosts.begin(), allowedHosts.end(), host) == allowedHosts.end()) {
    engine::Log("[LOG][WEBVIEW] the page is not on the back end's host " + host + "; not shown");
    return false;
  }
  // The browser is asked before any member changes, so a refusal leaves an earlier page and its
  // polling as they were.
  if (openInBrowser && !openInBrowser(url)) {
    engine::Log("[LOG][WEBVIEW] the browser did not take the page");
    return false;
  }
  url_ = url;
  lastReported_.clear();
  onPageLoaded_ = std::move(onPageLoaded);
  if (urlText) urlText->SetText(url);
  if (container) container->SetActive(true);
  const uint64_t generation = ++generation_;
  // The page the view was asked for counts as its first load, as an embedded view reports it.
  Report(url);
  // The handler run by Report may hide the view or show another page, so polling starts only if
  // this call is still the current one.
  if (generation == generation_ && IsActive()) Poll(generation);
  return true;
}

void WebViewManager::Report(const std::string& url) {
  // Only the last address is remembered: A, A, B, A is reported as A, B, A.
  if (url.empty() || url == lastReported_) return;
  lastReported_ = url;
  engine::Log("[LOG][WEBVIEW] page loaded " + url);
  // Runs a copy, because the handler may call Show, which replaces onPageLoaded_ while it is still
  // executing.
  if (auto handler = onPageLoaded_) handler(url);
}

void WebViewManager::Poll(uint64_t generation) {
  if (!http || generation != generation_) return;
  engine::HttpRequest request;
  request.url = LocationUrl(url_);
  request.timeoutMs = 5000;
  inFlight_ = http->Send(std::move(request), Guard([this, generation](engine::HttpResponse response) {
                           inFlight_ = 0;
                           if (generation != generation_) return;
                           // A failed request or a reply without a "url" reports nothing, and
                           // polling goes on.
                           if (response.ok) {
                             auto body = ParseJson(response.body);
                             auto url = body && body->is_object() ? AsTextAt(*body, "url") : std::nullopt;
                             // Only pages of the same host count: the view cannot leave for another one.
                             if (url && HostOf(*url) == HostOf(url_)) Report(*url);
                           }
                           // The next request is scheduled only once this one has ended. The
                           // generation is tested again because Report may have run a handler that
                           // closed the view.
                           if (generation == generation_ && IsActive())
                             Invoke(Guard([this, generation] { Poll(generation); }), pollSeconds);
                         }));
}

void WebViewManager::Hide() {
  // Also stops a Poll that is waiting for its delay, when there is no request to cancel.
  ++generation_;
  if (inFlight_ && http) http->Cancel(inFlight_);
  inFlight_ = 0;
  if (container) container->SetActive(false);
}

bool WebViewManager::IsActive() const { return container && container->ActiveSelf(); }

bool WebViewManager::Close() {
  if (!IsActive()) return false;
  // Hiding comes first, so onClosed finds the view inactive and can show a new page that stays up.
  Hide();
  if (onClosed) onClosed();
  return true;
}

void WebViewManager::Reopen() {
  if (IsActive() && openInBrowser) openInBrowser(url_);
}

void WebViewManager::OnDestroy() {
  if (inFlight_ && http) http->Cancel(inFlight_);
  inFlight_ = 0;
}

}  // namespace lumora
