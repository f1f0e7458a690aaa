/*
 * Fills the advert card with a picture or video and opens the same media in a popup on a click.
 */
#include "coins/home_page_ad.h"

#include "engine/core/log.h"
#include "media/image_loader.h"
#include "media/media_popup.h"

namespace lumora {

void HomePageAd::Init(const std::string& desc, const std::string& media, const std::string& link) {
  // Stored before the view check, so OnClick has its data even without a picture view.
  AdInfo = AdStruct{desc, media, link};
  if (!Pic) {
    engine::Log("[LOG][AD] advert card without a picture view");
    return;
  }
  Pic->LoadImage(media, false, true, false);
  Pic->TryPlayVideo();
}

void HomePageAd::OnClick() {
  MediaPopup::Show(MediaPopupData({AdInfo.media}, {AdInfo.description}, 0, nullptr, 0, AdInfo.link, "link",
                                  nullptr, false));
}

}  // namespace lumora
