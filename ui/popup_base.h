#pragma once
#include <functional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace lumora {

// An overlay identified by its type.
class PopupBase : public engine::Component {
 public:
  enum class PopupType : int {
    None = 0,
    InitApp,
    Login,
    Info,
    Help,
    Exit,
    Hello,
    RateUs,
    WheelOfFortune,
    VideoStream,
    AgePopup,
    UploadPhoto,
  };
  static std::string_view PopupTypeName(PopupType type);

  explicit PopupBase(PopupType type = PopupType::None);
  ~PopupBase() override;

  PopupType popupType;
  engine::Event<> OnShow, OnHide;
  // Raised by Show(type); every popup listens while it exists.
  static inline engine::Event<PopupType> OnShowAction;
  // A popup that stays above its siblings when others are shown (the modal info popup).
  static inline PopupBase* topmost = nullptr;

  virtual void Hide();
  virtual void Show();
  bool IsShown() const;
  // Shows every existing popup of that type.
  static void Show(PopupType type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::ScopedConnection showAction_;
};

}  // namespace lumora
