// The home page, my plays and the partners' plays.
#include "engine/core/log.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/home_builders.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/play_lists.h"
#include "plays/plays_data.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;
using engine::Node;

}  // namespace

// Puts one PlaysData component on the services node and wires three pages to its holders by
// pointer or reference, so a record loaded by the home page is what My Plays and the partner list
// read. The handlers registered here run long after this function returns: they capture links and
// theme by reference, so both must outlive the pages.
void BuildHomeScene(SceneParts& parts) {
  auto& data = parts.services.AddComponent<PlaysData>();
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  auto openPlay = [&links](const std::string& id) { links.openPlay(id); };

  {
    PageWithSubPages& page = parts.Page(ScreenType::MeinMenu, "Розыгрыши");
    HomePageParts built = BuildHomePage(page.GetNode(), data.allPlays, data.myPlays, data.categories, theme);
    if (HomePageRequest* request = built.request) {
      // OnInit goes first: if it starts a load, the panels are cleared and the second call has no
      // cards to visit; if it keeps the page, the second call refreshes the marks on the existing
      // cards.
      auto onShow = request->Guard([request] {
        request->OnInit();
        request->UpdateAllawRegister();
      });
      page.OnShow.Listen(onShow);
      page.OnShowFromBack.Listen(onShow);
      request->OnOpenPlay.Listen(request->Guard(openPlay));
      request->OnOpenStoryGroups.Listen(
          request->Guard([&links](const std::string& id) { links.openStoryGroup(id); }));
      // An id arriving through this link makes the request fire OnOpenStoryGroups with the
      // following group, which leaves again through openStoryGroup above.
      links.Keep(links.openNextStoryGroup.Provide(
          request->Guard([request](const std::string& id) { request->OpenNextStories(id); })));
    }
  }

  HomeLayout layout;
  {
    PageWithSubPages& page = parts.Page(ScreenType::MyPlays, "Мои розыгрыши");
    if (Node* content = page.GetNode().Find("Scroll/Content")) {
      auto& helper = page.GetNode().AddComponent<MyPlaysPageHelper>();
      // The field names mislead here: AllPLays gets the user's own plays and MainPlaysHolder the
      // full catalogue. On the partner page below, AllPLays is the full catalogue.
      helper.AllPLays = &data.myPlays;
      helper.MainPlaysHolder = &data.allPlays;
      helper.lineHeight = layout.listLineHeight;
      helper.wonContainer = &BuildPlayList(*content, "Won", "Мои победы", theme);
      helper.waitingContainer = &BuildPlayList(*content, "Waiting", "Жду розыгрыша", theme);
      // The layout is a local of this function, so the template keeps a copy; the theme belongs to
      // the scene parts and is held by reference.
      helper.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& {
        return BuildListCard(c, theme, layout);
      };
      helper.OnOpenPlay.Listen(helper.Guard(openPlay));
      // Unlike the home page there is no time window: the lists are initialised on every show.
      auto onShow = helper.Guard([&helper] { helper.Init(); });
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
      list.container = &BuildPlayList(*content, "PartnerPlays", "Розыгрыши партнёра", theme);
      list.cardTemplate = [&theme, layout](Node& c) -> HomePagePlay& {
        return BuildListCard(c, theme, layout);
      };
      list.OnOpenPlay.Listen(list.Guard(openPlay));
      // This page listens to no show event. Its list is initialised when a partner id comes
      // through the link.
      links.Keep(links.showPartnerPlays.Provide(
          list.Guard([&list](const std::string& partnerId) { list.Init(partnerId); })));
    }
  }
}

}  // namespace lumora
