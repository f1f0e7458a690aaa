#pragma once
#include <string>
#include <vector>

#include "engine/ui/widgets.h"
#include "tests/core/request_fixture.h"
#include "ui/info_popup.h"

namespace lumora::test {

// A scene with the server on a fake transport and the app's one info popup, so the popups that
// screens show through it can be read and answered.
class EngagementFixture : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    InfoPopup::isOpened = false;
    InfoPopup::PopupsOrder.clear();
    InfoPopup::CurPopupData = {};
    auto& node = scene->Root().CreateChild("InfoPopup");
    info = &node.AddComponent<InfoPopup>();
    info->Title = &node.CreateChild("Title").AddComponent<engine::Label>();
    info->InfoText = &node.CreateChild("Text").AddComponent<engine::Label>();
    info->MainBtnTitle = &node.CreateChild("MainCaption").AddComponent<engine::Label>();
    info->SecondBtnTitle = &node.CreateChild("SecondCaption").AddComponent<engine::Label>();
    info->SecondBtn = &node.CreateChild("SecondBtn");
    info->Body = &node.CreateChild("Body");
    node.SetActive(false);
    Frame();
  }
  void TearDown() override {
    InfoPopup::isOpened = false;
    InfoPopup::PopupsOrder.clear();
    RequestFixture::TearDown();
  }
  bool PopupOpen() const { return InfoPopup::isOpened; }
  const InfoPopupData& Popup() const { return InfoPopup::CurPopupData; }
  void PressMain() {
    info->PressMainBtn();
    Frame();
  }
  void PressSecond() {
    info->PressSecondBtn();
    Frame();
  }

  InfoPopup* info = nullptr;
};

}  // namespace lumora::test
