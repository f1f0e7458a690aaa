#pragma once
#include <string>

#include "engine/core/component.h"

namespace lumora {

class ImageLoader;

struct AdStruct {
  std::string description;
  std::string media;
  std::string link;
};

// The home page's own advert card: plays a picture or video from the back end and opens it in
// the media popup with the advert's link.
class HomePageAd : public engine::Component {
 public:
  ImageLoader* Pic = nullptr;
  AdStruct AdInfo;

  void Init(const std::string& desc, const std::string& media, const std::string& link);
  void OnClick();
};

}  // namespace lumora
