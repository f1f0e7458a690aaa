#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
class Button;
class TextTarget;
}  // namespace engine

namespace lumora {

class Animator;
class SideMenuController;

// The bar over every page: a menu button on the home page, a back button elsewhere.
class TopPanelController : public engine::Component {
 public:
  SideMenuController* SideMenu = nullptr;
  engine::Node* ContentPart = nullptr;
  engine::Event<> OnShowMenuBtn, OnShowBackBtn;
  engine::Event<std::string> OnOpenStream, OnRefreshStream;
  engine::Node* LiveStream = nullptr;  // the live indicator
  int32_t backTimesCountrer = 0;
  int32_t backTimesCountrerMax = 7;
  // Moves the content below the status bar once at start (canvas px, down).
  float contentOffsetY = 34;

  void CheckBtn(bool isHomePage);
  void Back();
  void MainMenu();
  void OpenStream();
  void UpdateLiveIndicator();

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

class SideMenuController : public engine::Component {
 public:
  engine::Event<> OnOpen, OnHide;
  // The header's views of the signed-in user, refreshed while the menu is open.
  engine::Node* Avatar = nullptr;
  engine::TextTarget* AvatarInitials = nullptr;
  engine::TextTarget* UserNameText = nullptr;
  engine::TextTarget* BalanceText = nullptr;
  double refreshPeriod = 0.5;  // seconds between looks at the stored name, photo and balance
  static inline bool isOpen = false;
  // Stored count of presses of the store item.
  static constexpr const char* kStoreOpenKey = "orrinstoreopen";

  void Show();
  void Hide();
  void OpenUserAccount();
  void OnLogout();
  void OrrinSoreClicked();
  // The back key while the menu is open closes it (pages ignore that press).
  static void CloseOnBackKey();
  // Shows the stored name, photo and balance (the name's first letter without a photo).
  void RefreshUser();
  // What the header says for a name and a balance (nullopt: not known yet).
  static std::string NameLine(const std::string& name, bool guest);
  static std::string BalanceLine(std::optional<int64_t> coins);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static inline SideMenuController* instance_ = nullptr;
  std::string shownPhoto_;
  double lastRefresh_ = -1;
};

struct BottomMenuItemProps {
  engine::Node* body = nullptr;  // its opacity marks the selection
  engine::Event<> OnClick;
};

class BottomMenuController : public engine::Component {
 public:
  std::vector<BottomMenuItemProps> items;
  static constexpr float kSelected = 1.0f, kUnselected = 0.6f;

  void OnItemClick(int index);
  void UncheckAllButtons();

 private:
  static void SetOpacity(engine::Node* body, float opacity);
};

// Holds the bottom menu's content; moves it down once at start.
class BottomPanelController : public engine::Component {
 public:
  engine::Node* ContentPart = nullptr;
  float contentOffsetY = 100;

 protected:
  void Start() override;
};

struct SubMenuButtonProps {
  std::string id;
  std::string title;
  std::function<void(const std::string&)> callback;
};

// The context menu that action lists share.
class SubMenuController : public engine::Component {
 public:
  engine::Node* ButtonsConteiner = nullptr;
  // Makes one button (caption title) in the container; the scene's template.
  std::function<engine::Button&(engine::Node& container, const std::string& title)> buttonTemplate;
  Animator* animator = nullptr;  // the one on the same node when not set

  // Process-wide: replaces the buttons and shows the menu. Does nothing before a menu exists.
  static void ShowMenu(std::vector<SubMenuButtonProps> props);
  void Show(std::vector<SubMenuButtonProps> props);
  void Hide();
  bool IsShown() const;
  size_t ButtonCount() const { return buttonIds_.size(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnButton(engine::Button* button);
  std::map<engine::Button*, std::string> buttonIds_;
  std::map<engine::Button*, std::function<void(const std::string&)>> buttonCallbacks_;
  std::vector<engine::Node*> buttonNodes_;
  static inline std::function<void(std::vector<SubMenuButtonProps>)> showHook_;
};

}  // namespace lumora
