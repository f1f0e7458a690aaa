// Live streams and stories: the streams list, the stream page with its comment socket, and the
// story groups of the home page with their quizzes.
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "streams/stories_controller.h"
#include "streams/stream_page_request.h"
#include "streams/streams_builders.h"
#include "streams/streams_page_request.h"
#include "streams/websockets_server.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;

}  // namespace

// Builds three pages in turn and wires them through callbacks; the stream page comes first because
// the streams list and the top panel both need openStream. The lambdas hold raw pointers to the
// hub and the page controllers and a reference to links, so those objects must outlive the
// callbacks.
void BuildStreamsModule(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;

  PageWithSubPages& streamPage = parts.Page(ScreenType::Stream, "Трансляция");
  StreamPageRequest& stream = BuildStreamPage(streamPage, theme);
  const std::string caBundle = parts.ctx.config.caBundle;
  // Replaces the socket's default factory, which passes an empty CA bundle. The path is copied
  // into the lambda because sockets are made later, on each new connection.
  if (stream.socket)
    stream.socket->makeSocket = [caBundle](const std::string& url) { return MakeBeastSocket(url, caBundle); };
  auto openStream = [s = &stream, hub](const std::string& id) {
    // An empty id or "0" is refused before the page changes, so the user stays on the current
    // screen.
    if (id.empty() || id == "0") {
      engine::Log("[STREAM] no stream id to open");
      return;
    }
    hub->ShowPage(ScreenType::Stream, false);
    s->Init(id);
  };
  streamPage.OnShow.Listen(stream.Guard([s = &stream] { s->TurnOffSaveBattary(); }));
  streamPage.OnHide.Listen(stream.Guard([s = &stream] { s->TurnOnSaveBattary(); }));
  stream.SceneEventsGroup.ServerAnsweredWithError.Listen(stream.Guard([s = &stream] { s->OnNoStream(); }));

  PageWithSubPages& streamsPage = parts.Page(ScreenType::Streams, "Трансляции");
  StreamsPageRequest& streams = BuildStreamsPage(streamsPage, theme);
  // One loader serves both show events, so coming back to the page requests the list again.
  auto load = streams.Guard([s = &streams] { s->Init(); });
  streamsPage.OnShow.Listen(load);
  streamsPage.OnShowFromBack.Listen(load);
  streams.OnOpenLiveStream.Listen(stream.Guard(openStream));

  // The top panel's live marker opens the stream on air, or restarts its video when it is open.
  if (TopPanelController* top = parts.shell.topPanel) {
    top->OnOpenStream.Listen(stream.Guard(openStream));
    top->OnRefreshStream.Listen(stream.Guard([s = &stream](const std::string&) { s->Refresh(); }));
  }

  PageWithSubPages& storiesPage = parts.Page(ScreenType::Stories, "Истории");
  StoriesController& stories = BuildStoriesPage(storiesPage, theme);
  auto makeStory = stories.storyTemplate;
  // The wrapper calls the copy taken above; calling stories.storyTemplate from here would recurse
  // without end. Each story gets its link and page callbacks before it is handed back.
  stories.storyTemplate = [makeStory, &links, hub]() -> StoryController& {
    StoryController& story = makeStory();
    story.openUrl = [&links](const std::string& url) { links.openUrl(url); };
    story.openPage = [hub](const std::string& page, const std::string& param) {
      hub->ShowAnyPage(page, param);
    };
    return story;
  };
  stories.OpenNextStories = [&links](const std::string& groupId) { links.openNextStoryGroup(groupId); };
  if (engine::Node* close = storiesPage.GetNode().Find("Body/CloseBtn"))
    if (auto* button = close->GetComponent<engine::Button>())
      button->onClick.Listen(stories.Guard([hub] { hub->ShowMainPage(true); }));
  links.Keep(links.openStoryGroup.Provide(stories.Guard([s = &stories, hub](const std::string& groupId) {
    // An empty group id leaves the current page in place.
    if (groupId.empty()) return;
    hub->ShowPage(ScreenType::Stories, false);
    s->RequestInfo(groupId);
  })));
}

}  // namespace lumora
