// The home page, my plays and the partners' plays.
#include "app/scene_parts.h"

#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/home_builders.h"
#include "plays/home_hooks.h"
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
  // sizeDelta.y is the list's full height only because AddListBlock gives both anchors the same y.
  // A list 640 high makes its wrapper 640. Call it again after each refill, as nothing updates the
  // wrapper by itself.
  if (auto* e = wrapper.GetComponent<engine::LayoutElement>()) e->SetPreferredHeight(list.Rect().sizeDelta.y);
}

// "<name>View/<name>": a wrapper in the page's column and the list inside it.
Node& AddListBlock(Node& content, const std::string& name, const std::string& title, const ui::Theme& theme) {
  auto& caption = ui::AddLabel(content, name + "Title", title, theme.bodySize, theme.text, engine::HAlign::Left);
  caption.SetBold(true);
  caption.GetNode().AddComponent<engine::LayoutElement>().SetPreferredHeight(56);
  auto& wrapper = content.CreateChild(name + "View");
  // Starts at zero, so the block takes no room below its caption until FitWrapper runs.
  wrapper.AddComponent<engine::LayoutElement>().SetPreferredHeight(0);
  auto& list = wrapper.CreateChild(name);
  RectTransform r;
  // The anchors span the parent's whole width but share one y, so a zero sizeDelta.x means full
  // width and sizeDelta.y is a plain height.
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.sizeDelta = {0, 0};
  list.Rect() = r;
  list.AddComponent<engine::LayoutElement>();
  return list;
}

// Asks for the play before showing the page, so the page opens on the requested play and not on
// the one before. reloadPlay is empty if the comments scene did not set it, and then the page is
// just shown.
void OpenPlay(const std::string& playId) {
  auto* hub = UIController::instance;
  if (!hub) return;
  if (hub->reloadPlay) hub->reloadPlay(playId);
  hub->ShowPlayInfoPage(false);
}

// Until the coins subsystem attaches its advert card: the advert's picture and text.
void DefaultAdCell(Node& cell, const Json& ad, const ui::Theme& theme) {
  // The "video" field may hold a picture as well, so IsVideo decides below whether to play it. A
  // missing field becomes an empty string.
  const std::string media = AsTextAt(ad, "video").value_or("");
  RectTransform pic = RectTransform::Fill(16, 16, 16, 170);
  // Has the same rectangle as the picture and is added first, so it lies behind and fills the
  // space while no picture is there.
  ui::AddPanel(cell, "PicBack", pic, theme.secondary, 12);
  auto& picNode = cell.CreateChild("Pic");
  picNode.Rect() = pic;
  picNode.AddComponent<engine::Image>().SetCornerRadius(12);
  auto& loader = picNode.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;
  loader.LoadImage(media);
  if (ImageLoader::IsVideo(media)) loader.TryPlayVideo();
  ui::AddLabel(cell, "Caption", "Реклама", theme.captionSize, theme.textMuted, engine::HAlign::Left,
               engine::VAlign::Top, RectTransform::Fill(20, 316, 20, 120));
  auto& text = ui::AddLabel(cell, "Text", AsTextAt(ad, "description").value_or(""), theme.bodySize - 2, theme.text,
                            engine::HAlign::Left, engine::VAlign::Top, RectTransform::Fill(20, 350, 20, 16));
  text.SetWrap(true);
  text.SetBold(true);
}

}  // namespace

// Fills the home, my plays and partner pages, skipping any that is not in parts.pages. All three
// work on the lists of one PlaysData component, held by address, so it sits on the services node
// and not on a page.
void BuildHomeScene(SceneParts& parts) {
  auto& data = parts.services.AddComponent<PlaysData>();
  auto& hooks = HomeHooks::Get();
  const ui::Theme& theme = parts.theme;
  // HomeHooks is shared and outlives this call, so each scene rebuild replaces this hook.
  hooks.decorateAdCell = [&theme](Node& cell, const Json& ad) { DefaultAdCell(cell, ad, theme); };

  auto home = parts.pages.find(ScreenType::MeinMenu);
  if (home != parts.pages.end()) {
    PageWithSubPages& page = *home->second;
    HomePageParts built = BuildHomePage(page.GetNode(), data.allPlays, data.myPlays, data.categories, theme);
    if (HomePageRequest* request = built.request) {
      // One handler serves both ways of reaching the page, so coming back refreshes it just as a
      // first visit does.
      auto onShow = request->Guard([request] {
        request->OnInit();
        request->UpdateAllawRegister();
      });
      page.OnShow.Listen(onShow);
      page.OnShowFromBack.Listen(onShow);
      request->OnOpenPlay.Listen([](const std::string& id) { OpenPlay(id); });
      request->OnOpenStoryGroups.Listen([](const std::string& id) {
        // The hooks are looked up at the tap, not now, so a module built after this one can still
        // supply openStoryGroup. Without it the Stories page opens.
        auto& h = HomeHooks::Get();
        if (h.openStoryGroup) {
          h.openStoryGroup(id);
        } else if (UIController::instance) {
          engine::Log("[PLAY] story group " + id);
          UIController::instance->ShowPage(ScreenType::Stories, false);
        }
      });
    }
  }

  // A local, so the card templates below capture it by value; a reference would dangle once this
  // function returns.
  HomeLayout layout;
  auto myPlays = parts.pages.find(ScreenType::MyPlays);
  if (myPlays != parts.pages.end()) {
    PageWithSubPages& page = *myPlays->second;
    if (Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& helper = page.GetNode().AddComponent<MyPlaysPageHelper>();
      // Here AllPLays takes the user's own plays, and the full list goes to MainPlaysHolder.
      helper.AllPLays = &data.myPlays;
      helper.MainPlaysHolder = &data.allPlays;
      helper.lineHeight = layout.listLineHeight;
      helper.wonContainer = &AddListBlock(*content, "Won", "Мои победы", theme);
      helper.waitingContainer = &AddListBlock(*content, "Waiting", "Жду розыгрыша", theme);
      helper.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& { return BuildListCard(c, theme, layout); };
      helper.OnOpenPlay.Listen([](const std::string& id) { OpenPlay(id); });
      auto onShow = helper.Guard([&helper] {
        // Init comes first because the wrappers copy the heights the lists have after it. Each
        // list's parent is the wrapper made by AddListBlock.
        helper.Init();
        FitWrapper(*helper.wonContainer->Parent(), *helper.wonContainer);
        FitWrapper(*helper.waitingContainer->Parent(), *helper.waitingContainer);
      });
      page.OnShow.Listen(onShow);
      page.OnShowFromBack.Listen(onShow);
    }
  }

  auto partner = parts.pages.find(ScreenType::PartnerInfo);
  if (partner != parts.pages.end()) {
    PageWithSubPages& page = *partner->second;
    if (Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& list = page.GetNode().AddComponent<PartnersPlaysPage>();
      list.AllPLays = &data.allPlays;
      list.lineHeight = layout.listLineHeight;
      list.distance = 0;
      list.bottomdist = 24;
      list.container = &AddListBlock(*content, "PartnerPlays", "Розыгрыши партнёра", theme);
      list.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& { return BuildListCard(c, theme, layout); };
      list.OnOpenPlay.Listen([](const std::string& id) { OpenPlay(id); });
      // This page is filled through a hook and not on show, because Init needs the partner's id.
      // The caller has to pass it each time a partner is opened, and the wrapper is fitted again
      // after each fill.
      hooks.showPartnerPlays = list.Guard([&list](const std::string& partnerId) {
        list.Init(partnerId);
        FitWrapper(*list.container->Parent(), *list.container);
      });
    }
  }
}

}  // namespace lumora
