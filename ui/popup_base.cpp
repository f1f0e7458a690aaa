/*
 * Shows and hides overlay nodes, either directly or through a static event that each awakened
 * popup filters by its own type. Whichever popup is named topmost is raised again after a sibling
 * opens.
 */
#include "ui/popup_base.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace lumora {

std::string_view PopupBase::PopupTypeName(PopupType type) {
  static constexpr std::string_view names[] = {"None",           "InitApp",     "Login",    "Info",
                                               "Help",           "Exit",        "Hello",    "RateUs",
                                               "WheelOfFortune", "VideoStream", "AgePopup", "UploadPhoto"};
  auto i = static_cast<int>(type);
  // An enum value doubles as an index, so the names must keep the enum's order: Login is 2 and
  // reads names[2]. Values outside the table give an empty view.
  return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : std::string_view{};
}

PopupBase::PopupBase(PopupType type) : popupType(type) {}
// Clears the static pointer, which would otherwise dangle in the next Show().
PopupBase::~PopupBase() {
  if (topmost == this) topmost = nullptr;
}

void PopupBase::Awake() {
  showAction_ = OnShowAction.Connect(Guard([this](PopupType type) {
    if (type == popupType) Show();
  }));
}

void PopupBase::OnDestroy() {
  showAction_.Disconnect();
  if (topmost == this) topmost = nullptr;
}

void PopupBase::Show() {
  GetNode().SetActive(true);
  GetNode().SetAsLastSibling();  // on top of what is open
  // Sibling order only matters under one parent, so a topmost popup elsewhere is left alone.
  if (topmost && topmost != this && topmost->GetNode().Parent() == GetNode().Parent())
    topmost->GetNode().SetAsLastSibling();
  OnShow();
}

void PopupBase::Hide() {
  GetNode().SetActive(false);
  OnHide();
}

bool PopupBase::IsShown() const { return GetNode().ActiveInHierarchy(); }

void PopupBase::Show(PopupType type) { OnShowAction(type); }

}  // namespace lumora
