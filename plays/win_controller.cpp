/*
 * Forwards a win tile's photo address and click, doing nothing while the target is unset.
 */
#include "plays/win_controller.h"

#include "media/image_loader.h"

namespace lumora {

void WinController::SetPhoto(const std::string& url) {
  if (Photo) Photo->LoadImage(url, false, true, false, false);
}

void WinController::OnClick() {
  if (onClick) onClick(playId);
}

}  // namespace lumora
