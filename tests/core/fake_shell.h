#pragma once
#include <string>
#include <vector>

#include "core/shell.h"
#include "engine/core/node.h"

namespace lumora::test {

// Records what core asks of the UI; installs itself while it lives.
class FakeShell : public Shell {
 public:
  FakeShell() { Shell::Install(this); }
  ~FakeShell() override {
    if (Shell::Instance() == this) Shell::Install(nullptr);
  }

  void ShowInfoPopup(InfoPopupData data) override { popups.push_back(std::move(data)); }
  engine::Node* CreateLoadingIndicator(engine::Node& parent) override {
    ++indicatorsCreated;
    return &parent.CreateChild("LoadingIndicator");
  }
  std::string Localize(std::string_view id) override { return "L10n:" + std::string(id); }

  void ShowInitPopup() override { Note("init_popup"); }
  void CloseInitPopup() override { Note("close_init_popup"); }
  void ShowFirstPage(bool) override { Note("first_page"); }
  void ShowLoginPage(bool) override { Note("login_page"); }
  void ShowAgePopup() override { Note("age_popup"); }
  bool AgePopupCanShow() override { return ageCanShow; }
  void ForceSetAgeOk() override { Note("force_age_ok"); }
  void Logout() override { Note("logout"); }
  bool OpenUrl(const std::string& url) override {
    Note("open:" + url);
    return url.rfind("market:", 0) != 0 || marketOpens;
  }
  void Quit() override { Note("quit"); }

  // Presses the main button of popup i.
  void Press(size_t i) {
    auto cb = popups.at(i).CallbackRight;
    if (cb) cb();
  }
  bool Saw(std::string_view call) const {
    for (auto& c : calls)
      if (c == call) return true;
    return false;
  }
  // The page start-up ended on: "first_page", "login_page", or "" while the InitApp popup is still up.
  std::string Landing() const {
    bool initOpen = false;
    std::string page;
    for (auto& c : calls) {
      if (c == "init_popup") initOpen = true;
      if (c == "close_init_popup") initOpen = false;
      if (c == "first_page") {
        initOpen = false;
        page = c;
      }
      if (c == "login_page") page = c;
      if (c == "logout") {  // the scene restarts from scratch, signed out
        initOpen = false;
        page = c;
      }
    }
    return initOpen ? "" : page;
  }

  std::vector<InfoPopupData> popups;
  std::vector<std::string> calls;
  int indicatorsCreated = 0;
  bool ageCanShow = true;
  bool marketOpens = false;

 private:
  void Note(std::string c) { calls.push_back(std::move(c)); }
};

// Loading indicators still attached under node (destroyed ones excluded).
inline int LiveIndicators(const engine::Node& node) {
  int n = 0;
  for (auto& c : node.Children())
    if (c->Name() == "LoadingIndicator" && !c->IsDestroyPending()) ++n;
  return n;
}

}  // namespace lumora::test
