/*
 * Carries the texts, buttons and callbacks of one info popup from the code that asks for it to the
 * code that shows it.
 */
#pragma once
#include <functional>
#include <string>

namespace lumora {

// One request for the app's single queued info popup.
struct InfoPopupData {
  InfoPopupData() = default;
  // Sets each field, so the defaults below do not apply: an empty main button title stays empty
  // instead of becoming "OK". The right callback comes before the left, and the two adjacent flags
  // are easy to swap.
  InfoPopupData(std::string title_, std::string infoText_, float size_, std::string mainBtnTitle,
                std::string secondBtnTitle, std::string contentImage, std::function<void()> callbackRight,
                std::function<void()> callbackLeft, bool twoButtons, bool forceClosePressBtns)
      : title(std::move(title_)),
        infoText(std::move(infoText_)),
        size(size_),
        MainBtnTitle(std::move(mainBtnTitle)),
        SecondBtnTitle(std::move(secondBtnTitle)),
        ContentImage(std::move(contentImage)),
        CallbackRight(std::move(callbackRight)),
        CallbackLeft(std::move(callbackLeft)),
        TwoButtons(twoButtons),
        ForceClosePressBtns(forceClosePressBtns) {}

  std::string title;
  std::string infoText;
  float size = 0;  // 0: the default body height
  std::string MainBtnTitle = "OK";
  std::string SecondBtnTitle = "Отмена";
  std::string ContentImage;  // picture URL or asset name; empty: none
  std::function<void()> CallbackRight;
  std::function<void()> CallbackLeft;
  bool TwoButtons = false;
  bool ForceClosePressBtns = true;
};

}  // namespace lumora
