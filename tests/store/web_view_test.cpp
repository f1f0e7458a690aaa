// The desktop web view: which addresses it shows, and the pages it reports from the payment host.
#include <gtest/gtest.h>

#include "store/web_view_manager.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

TEST(WebViewAddressTest, OnlyWebAddressesHaveAHost) {
  struct Case {
    const char* url;
    const char* host;
  };
  for (const Case& c : {Case{"http://127.0.0.1:8080/pay/1?key=x", "127.0.0.1:8080"},
                        Case{"HTTPS://Pay.Example/x", "pay.example"}, Case{"javascript:alert(1)", ""},
                        Case{"file:///etc/passwd", ""}, Case{"ftp://h/x", ""}, Case{"http://", ""},
                        Case{"http://user@127.0.0.1:8080/", ""}, Case{"http://a b/", ""}, Case{"", ""}}) {
    EXPECT_EQ(WebViewManager::HostOf(c.url), c.host) << c.url;
    // An address counts as a web address exactly when it has a host, so the two functions must
    // agree on each row.
    EXPECT_EQ(WebViewManager::IsWebUrl(c.url), *c.host != 0) << c.url;
  }
  // "/location" goes at the end of the path, in front of the query; the query stays because it
  // carries the key, and the fragment is dropped.
  EXPECT_EQ(WebViewManager::LocationUrl("http://h/pay/1?key=x#top"), "http://h/pay/1/location?key=x");
  EXPECT_EQ(WebViewManager::LocationUrl("http://h/pay/1"), "http://h/pay/1/location");
}

class WebViewTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    auto& node = scene->Root().CreateChild("WebView");
    view = &node.AddComponent<WebViewManager>();
    view->container = &node.CreateChild("Overlay");
    view->container->SetActive(false);
    view->http = &http;
    view->allowedHosts = {"main"};
    // Stands in for the system browser: it records the address and returns true, as for a
    // successful opening.
    view->openInBrowser = [this](const std::string& url) {
      opened.push_back(url);
      return true;
    };
    view->onClosed = [this] { ++closed; };
    Frame();
  }
  bool Show(const std::string& url) {
    // The pages the view reports are collected in order, so tests can check repeats as well as
    // omissions.
    return view->Show(url, [this](const std::string& page) { loaded.push_back(page); });
  }

  WebViewManager* view = nullptr;
  std::vector<std::string> opened, loaded;
  int closed = 0;
};

TEST_F(WebViewTest, OtherSchemesAndHostsAreNotShown) {
  // In the last address "main" is only the user part and the real host is "evil", so a search for
  // the allowed name in the text would wrongly accept it.
  for (const char* url :
       {"javascript:alert(1)", "file://server/share/x", "http://elsewhere/pay/1", "http://main@evil/"}) {
    EXPECT_FALSE(Show(url)) << url;
    EXPECT_FALSE(view->IsActive());
  }
  // A refused address neither reaches the browser nor starts the poll.
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(http.sent.empty());
  // The host the back end moved the requests to serves its payment pages too.
  view->currentBackEnd = [] { return std::string("http://moved:81/backend/"); };
  // "moved:81" is not in allowedHosts; it passes because it is the current back end's host, port
  // included. The paths need not match.
  EXPECT_TRUE(Show("http://moved:81/pay/1?key=k"));
}

TEST_F(WebViewTest, ReportsThePagesTheBrowserReaches) {
  ASSERT_TRUE(Show("http://main/pay/7?key=k"));
  EXPECT_TRUE(view->IsActive());
  EXPECT_EQ(opened, std::vector<std::string>{"http://main/pay/7?key=k"});
  // Show reports the first page itself and sends the first location request without waiting for a
  // timer.
  EXPECT_EQ(loaded, std::vector<std::string>{"http://main/pay/7?key=k"});
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(http.sent[0].request.url, "http://main/pay/7/location?key=k");
  http.Answer(0, R"({"url":"http://main/pay/7?key=k"})");
  // The next request goes out within this wait once the previous one is answered; indexes 0 to 3
  // below are successive polls.
  Wait(1.5);
  ASSERT_EQ(http.sent.size(), 2u);
  // A page of another host is not the view's; a malformed answer is skipped.
  http.Answer(1, R"({"url":"http://evil/pay/7/success.html"})");
  Wait(1.5);
  http.Answer(2, "not json");
  Wait(1.5);
  http.Answer(3, R"({"url":"http://main/pay/7/fail.html?key=k"})");
  Frame();
  // Four answers add one page: the first repeats the address already reported, the second has
  // another host and the third is not JSON.
  EXPECT_EQ(loaded,
            (std::vector<std::string>{"http://main/pay/7?key=k", "http://main/pay/7/fail.html?key=k"}));
}

TEST_F(WebViewTest, ClosingStopsThePollAndTellsTheOrder) {
  ASSERT_TRUE(Show("http://main/pay/7?key=k"));
  EXPECT_TRUE(view->Close());
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(view->IsActive());
  // A second Close finds nothing open, returns false and must not call onClosed again.
  EXPECT_FALSE(view->Close());
  EXPECT_EQ(closed, 1);
  // Long enough for further polls if closing had not ended them.
  Wait(3);
  EXPECT_EQ(http.sent.size(), 1u);
  // Hiding (a page that ended the payment) does not count as the user's close.
  ASSERT_TRUE(Show("http://main/pay/8?key=k"));
  view->Hide();
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace lumora::test
