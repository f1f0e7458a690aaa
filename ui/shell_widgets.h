#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/banner_controller.h"
#include "engine/core/component.h"
#include "ui/popup_base.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// Dots that pulse one after another while something loads.
class LoadingDots : public engine::Component {
 public:
  std::vector<engine::Node*> dots;
  double period = 0.9;

 protected:
  void Update() override;
};

// The popup of pushed banners: a picture, an optional text, an action button and a close button.
class BannerPopup : public PopupBase {
 public:
  BannerPopup() : PopupBase(PopupType::None) {}
  engine::Node* Picture = nullptr;
  engine::TextTarget* Text = nullptr;
  engine::Node* TextBlock = nullptr;
  engine::Node* ActionBtn = nullptr;
  const BannerPopupData& Data() const { return data_; }

  void Display(const BannerPopupData& data);
  void PressAction();
  void PressClose();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  BannerPopupData data_;
};

}  // namespace lumora
