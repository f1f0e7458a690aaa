#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

// What the full-screen media popup shows. Open it with MediaPopup::Show(data) (media/media_popup.h).
struct MediaPopupData {
  using CloseCallback = std::function<void(bool countdownDone)>;
  using ClickCallback = std::function<void(const std::string& page, const std::string& link)>;

  MediaPopupData() = default;
  MediaPopupData(std::vector<std::string> urls, std::vector<std::string> descs, int startIndex,
                 CloseCallback onClose, float rewardSeconds, std::string adLinkText, std::string adPageText,
                 ClickCallback onClick, bool seekBar = false)
      : url(std::move(urls)),
        desc(std::move(descs)),
        adLink(std::move(adLinkText)),
        adPage(std::move(adPageText)),
        rewardTime(rewardSeconds),
        stratIndex(startIndex),
        callback(std::move(onClose)),
        clickCallback(std::move(onClick)),
        showSeekBar(seekBar) {}

  std::vector<std::string> url;
  std::vector<std::string> desc;
  std::string adLink;
  std::string adPage = "link";  // "link": the advert button opens adLink in the browser
  float rewardTime = 0;         // seconds the items must be watched before the close counts
  int stratIndex = 0;
  CloseCallback callback;       // true when the countdown had run out (or never ran)
  ClickCallback clickCallback;  // the advert button when adPage is not "link"
  bool showSeekBar = false;
};

}  // namespace lumora
