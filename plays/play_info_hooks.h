#pragma once
#include <functional>
#include <string>

#include "core/protocol/json.h"

namespace lumora {

// Where the play page reaches subsystems that plug in later. The scene sets the hooks; an unset
// hook does nothing. Process-wide, main thread only.
struct PlayInfoHooks {
  // The share link of a play, with the team code of a team play ("" for none).
  std::function<void(const std::string& playId, const std::string& title, const std::string& description,
                     const std::string& teamCode)>
      sharePlay;
  // A first-run hint by name: "rules", "play", "progress_play", "donation_play", "registered_play".
  std::function<void(const std::string& hint)> tutorialHint;
  // A partner record for the shared partners holder (keys as the partners list has them).
  std::function<void(const Json& partner)> addPartner;
  std::function<void(const std::string& partnerId)> openPartner;
  std::function<void(const std::string& userId)> openProfile;
  // Opens an address outside the app; unset: the shell's browser.
  std::function<void(const std::string& url)> openUrl;

  static PlayInfoHooks& Get() {
    static PlayInfoHooks hooks;
    return hooks;
  }
};

// Opens url through the hook or the shell; "" does nothing.
void OpenPlayUrl(const std::string& url);
// Puts text on the clipboard of the current event system.
void CopyToClipboard(const std::string& text);
// The one-button info popup (button "OK") through the shell.
void ShowPlayPopup(const std::string& title, const std::string& text, float size = 0);
// Upper case of Latin and Cyrillic letters; other text unchanged.
std::string UpperRu(const std::string& text);

}  // namespace lumora
