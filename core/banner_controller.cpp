/*
 * Packs a pushed banner into popup data and hands it to the registered view; the button press
 * returns through PressAction, which opens a link or raises a page event.
 */
#include "core/banner_controller.h"

#include "engine/core/log.h"

namespace lumora {

BannerController& BannerController::Instance() {
  static BannerController instance;
  return instance;
}

void BannerController::ShowBanner(const std::string& image, const std::string& text, const std::string& page,
                                  const std::string& pageId) {
  auto& self = Instance();
  BannerPopupData d;
  d.url = image;
  d.desc = text;
  d.adPage = page;
  d.adLink = pageId;
  // A link banner gets no click callback, because PressAction opens its address through openUrl.
  if (page != "link")
    d.onClick = [](const std::string& p, const std::string& id) { Instance().OpenAppPage(p, id); };
  if (!self.popup_) {
    engine::Log("[LOG][BANNER] no banner popup to show " + image);
    return;
  }
  self.popup_(d);
}

void BannerController::OpenAppPage(const std::string& page, const std::string& pageId) {
  // Pages other than these two raise no event, so pressing their button opens nothing here.
  if (page == "play")
    OnOpenPlay(pageId);
  else if (page == "home")
    OnOpenHome();
}

void BannerController::PressAction(const BannerPopupData& d,
                                   const std::function<void(const std::string&)>& openUrl) {
  if (d.adPage == "link") {
    if (!d.adLink.empty() && openUrl) openUrl(d.adLink);
    return;
  }
  if (d.onClick) d.onClick(d.adPage, d.adLink);
}

}  // namespace lumora
