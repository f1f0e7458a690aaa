#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "plays/play_struct.h"

namespace engine {
class Node;
class ScrollRect;
}  // namespace engine

namespace lumora {

class CategoriesHolder;
class PickerDataController;
class PlaysHolder;
class PlaysPanel;

// The home page: loads the catalogue (`home_page`), fills the shared holders, builds one panel per
// category with adverts between the cards and a dimmed panel of finished plays, the story row and
// the message themes.
class HomePageRequest : public BaseRequest {
 public:
  HomePageRequest();

  // Process-wide.
  static inline std::vector<std::string> MyPlaysChache;  // registered in since the last load
  static inline bool IsLoaded = false;                   // the first reply has been shown

  bool IsInited = false;
  double InitTime = 0;
  double ReInitTime = 180;
  bool isFirstLoad = true;
  std::vector<PlaysPanel*> addedPlayLines;
  int contentAmount = 0;
  int totatPlays = 0;
  int distance = 0;
  int totalIndex = 0;
  Json stories = Json::array();
  std::vector<engine::Node*> addedStoryGroups;
  float PanelHeight = 953;
  float PlayPanelDistance = 30;

  // Scene references.
  std::function<PlaysPanel&(engine::Node& conteiner)> panelTemplate;
  engine::Node* Conteiner = nullptr;
  std::function<engine::Node&(engine::Node& container, const Json& group)> storyGroupTemplate;
  engine::Node* storyGroupContainer = nullptr;
  engine::Node* StoriesBlock = nullptr;
  PlaysHolder* AllPlays = nullptr;
  PlaysHolder* MyPlays = nullptr;
  CategoriesHolder* Categories = nullptr;
  PickerDataController* DirectorThemesPicker = nullptr;
  PickerDataController* SupportThemesPicker = nullptr;
  engine::ScrollRect* scrollReset = nullptr;

  engine::Event<std::string> OnOpenPlay;
  engine::Event<std::string> OnOpenStoryGroups;

  void OnInit();
  void ForceReload();
  void UpdateAllawRegister();
  void OpenNextStories(const std::string& id);

  // The reply handling, in its order (the respond handler calls it for `home_page` replies).
  void ProcessReply(const Json& reply);
  // Rebuilds the panels from the holders with the given adverts.
  void BuildCatalogue(std::vector<Json> ads);
  // True once every panel of the last build has loaded its pictures.
  bool AllPanelsLoaded() const;
  // A load was sent and its reply has not come yet.
  bool Loading() const { return awaitingReply_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Load();
  void ClearPage();
  void FillThemes(const Json& reply);
  void BuildStories(const Json& reply);
  PlaysPanel* NewPanel(size_t index);
  void DropPanel(PlaysPanel* panel);
  void StartImageWalk();
  engine::Routine ImageWalk();
  engine::TaskId walk_ = 0;
  bool awaitingReply_ = false;
};

}  // namespace lumora
