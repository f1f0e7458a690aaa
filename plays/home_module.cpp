// The home page, my plays and the partners' plays.
#include "ui/scene_parts.h"

#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/home_builders.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/play_lists.h"
#include "plays/plays_data.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;
using engine::Node;
using engine::RectTransform;

// Keeps a list's wrapper as high as the list it holds, so the page's column makes room for it.
void FitWrapper(Node& wrapper, Node& list) {
  if (auto* e = wrapper.GetComponent<engine::LayoutElement>()) e->SetPreferredHeight(list.Rect().sizeDelta.y);
}

// "<name>View/<name>": a wrapper in the page's column and the list inside it.
Node& AddListBlock(Node& content, const std::string& name, const std::string& title, const ui::Theme& theme) {
  auto& caption = ui::AddLabel(content, name + "Title", title, theme.bodySize, theme.text, engine::HAlign::Left);
  caption.SetBold(true);
  caption.GetNode().AddComponent<engine::LayoutElement>().SetPreferredHeight(56);
  auto& wrapper = content.CreateChild(name + "View");
  wrapper.AddComponent<engine::LayoutElement>().SetPreferredHeight(0);
  auto& list = wrapper.CreateChild(name);
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.sizeDelta = {0, 0};
  list.Rect() = r;
  list.AddComponent<engine::LayoutElement>();
  return list;
}

}  // namespace

void BuildHomeScene(SceneParts& parts) {
  auto& data = parts.services.AddComponent<PlaysData>();
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  auto openPlay = [&links](const std::string& id) { links.openPlay(id); };

  {
    PageWithSubPages& page = parts.Page(ScreenType::MeinMenu, "Розыгрыши");
    HomePageParts built = BuildHomePage(page.GetNode(), data.allPlays, data.myPlays, data.categories, theme);
    if (HomePageRequest* request = built.request) {
      auto onShow = request->Guard([request] {
        request->OnInit();
        request->UpdateAllawRegister();
      });
      page.OnShow.Listen(onShow);
      page.OnShowFromBack.Listen(onShow);
      request->OnOpenPlay.Listen(request->Guard(openPlay));
      request->OnOpenStoryGroups.Listen(request->Guard([&links](const std::string& id) { links.openStoryGroup(id); }));
    }
  }

  HomeLayout layout;
  {
    PageWithSubPages& page = parts.Page(ScreenType::MyPlays, "Мои розыгрыши");
    if (Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& helper = page.GetNode().AddComponent<MyPlaysPageHelper>();
      helper.AllPLays = &data.myPlays;
      helper.MainPlaysHolder = &data.allPlays;
      helper.lineHeight = layout.listLineHeight;
      helper.wonContainer = &AddListBlock(*content, "Won", "Мои победы", theme);
      helper.waitingContainer = &AddListBlock(*content, "Waiting", "Жду розыгрыша", theme);
      helper.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& { return BuildListCard(c, theme, layout); };
      helper.OnOpenPlay.Listen(helper.Guard(openPlay));
      auto onShow = helper.Guard([&helper] {
        helper.Init();
        FitWrapper(*helper.wonContainer->Parent(), *helper.wonContainer);
        FitWrapper(*helper.waitingContainer->Parent(), *helper.waitingContainer);
      });
      page.OnShow.Listen(onShow);
      page.OnShowFromBack.Listen(onShow);
    }
  }

  {
    PageWithSubPages& page = parts.Page(ScreenType::PartnerInfo, "Партнёр");
    if (Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& list = page.GetNode().AddComponent<PartnersPlaysPage>();
      list.AllPLays = &data.allPlays;
      list.lineHeight = layout.listLineHeight;
      list.distance = 0;
      list.bottomdist = 24;
      list.container = &AddListBlock(*content, "PartnerPlays", "Розыгрыши партнёра", theme);
      list.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& { return BuildListCard(c, theme, layout); };
      list.OnOpenPlay.Listen(list.Guard(openPlay));
      links.Keep(links.showPartnerPlays.Provide(list.Guard([&list](const std::string& partnerId) {
        list.Init(partnerId);
        FitWrapper(*list.container->Parent(), *list.container);
      })));
    }
  }
}

}  // namespace lumora
