#pragma once
#include <functional>
#include <string>

#include "engine/core/event.h"

namespace lumora {

struct BannerPopupData {
  std::string url;     // picture
  std::string desc;    // text; empty hides the text block
  std::string adPage;  // "link", "play", "home", ...
  std::string adLink;  // URL for "link", else the page id
  std::function<void()> onClose;
  std::function<void(const std::string& page, const std::string& pageId)> onClick;
};

// Shows banners that the back end pushes with any reply.
class BannerController {
 public:
  static BannerController& Instance();

  static void ShowBanner(const std::string& image, const std::string& text, const std::string& page,
                         const std::string& pageId);

  // The banner popup registers its view here when it is created.
  using PopupView = std::function<void(const BannerPopupData&)>;
  void RegisterPopup(PopupView view) { popup_ = std::move(view); }
  void UnregisterPopup() { popup_ = nullptr; }

  // Page opener behind the banner's action button.
  void OpenAppPage(const std::string& page, const std::string& pageId);

  engine::Event<std::string> OnOpenPlay;
  engine::Event<> OnOpenHome;

  // What the popup's buttons do, independent of its look.
  static bool ShowsActionButton(const BannerPopupData& d) {
    return !(d.adPage == "link" && d.adLink.empty());
  }
  static bool ShowsText(const BannerPopupData& d) { return !d.desc.empty(); }
  // Action button: a "link" banner opens its URL through openUrl; others call the click callback.
  static void PressAction(const BannerPopupData& d, const std::function<void(const std::string&)>& openUrl);

 private:
  PopupView popup_;
};

}  // namespace lumora
