/*
 * Passes the core's UI requests on to the current hub, and answers the others from hooks, stored
 * preferences and localization. Page, popup and logout calls look the hub up anew each time, so no
 * pointer is kept that a scene change could leave dangling. Without a hub they log the call's name
 * and do nothing.
 */
#include "ui/ui_shell.h"

#include "core/storage.h"
#include "engine/core/log.h"
#include "services/localization_model.h"
#include "ui/builders.h"
#include "ui/info_popup.h"
#include "ui/ui_controller.h"

namespace lumora {

namespace {
UIController* Hub(const char* what) {
  auto* hub = UIController::instance;
  if (!hub) engine::Logf("[LOG][SHELL] no UI hub for {}", what);
  return hub;
}
constexpr const char* kAgeCanShowKey = "_age_popup_can_show";
constexpr const char* kAge18Key = "_age_18";
}  // namespace

UiShell::UiShell() = default;

UiShell::~UiShell() {
  // Clears the slot only while this shell still holds it, so destroying an old shell leaves a
  // newer one installed.
  if (Shell::Instance() == this) Shell::Install(nullptr);
}

void UiShell::ShowInfoPopup(InfoPopupData data) { InfoPopup::Show(std::move(data)); }

engine::Node* UiShell::CreateLoadingIndicator(engine::Node& parent) {
  if (loadingIndicatorTemplate) return &loadingIndicatorTemplate(parent);
  return &ui::BuildLoadingIndicator(parent, ui::DefaultTheme());
}

std::string UiShell::Localize(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }

void UiShell::ShowInitPopup() {
  if (auto* hub = Hub("ShowInitPopup")) hub->ShowInitPopup();
}

void UiShell::CloseInitPopup() {
  if (auto* hub = Hub("CloseInitPopup")) hub->ClosePopup(PopupBase::PopupType::InitApp);
}

void UiShell::ShowFirstPage(bool isBack) {
  if (auto* hub = Hub("ShowFirstPage")) hub->ShowFirstPage(isBack);
}

void UiShell::ShowLoginPage(bool isBack) {
  if (auto* hub = Hub("ShowLoginPage")) hub->ShowLoginPage(isBack);
}

void UiShell::ShowAgePopup() {
  if (auto* hub = Hub("ShowAgePopup")) hub->ShowAgePopup();
}

// A missing key reads as 1, so the answer is true until another value is stored.
bool UiShell::AgePopupCanShow() { return Storage::Prefs().GetInt(kAgeCanShowKey, 1) == 1; }

void UiShell::ForceSetAgeOk() { Storage::Prefs().SetInt(kAge18Key, 1); }

void UiShell::Logout() {
  if (auto* hub = Hub("Logout")) hub->Logout();
}

bool UiShell::OpenUrl(const std::string& url) {
  if (openUrl) return openUrl(url);
  engine::Log("[LOG][SHELL] no way to open a link");
  return false;
}

void UiShell::Quit() {
  if (quit) {
    quit();
    return;
  }
  // Reached only when quit is unset; quitApp is tested as well because calling an empty
  // std::function throws.
  if (auto* hub = Hub("Quit"); hub && hub->quitApp) hub->quitApp();
}

}  // namespace lumora
