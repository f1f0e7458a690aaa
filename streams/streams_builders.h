#pragma once
#include "ui/page_base.h"
#include "ui/theme.h"

namespace engine {
class Node;
}

// The screens of live streams and stories, built from the layout kit. Paths for the UI driver:
//   StreamsPage/Scroll/Content/{Current/{CurrentStream,PlayBtn},Live,Upcoming,Archive,Empty}
//     with tiles at <section>/Tiles/Stream<id>
//   StreamPage/Body/{Video/Picture,Info/{Avatar,Texts/{Name,Status/{Live,ViewersCaption,Viewers}}},
//     Actions/{WriteBtn,RefreshBtn},NoStream,Feed/Content/Line<n>} and StreamPage/CommentSheet/Body/
//     {Input,Buttons/{CancelBtn,SendBtn}}
//   StoriesPage/Body/{Timeline/Segment<i>,Stories/Story<id>/{Media/{Picture,PrevZone,NextZone},Overlay/
//     {ButtonBlock/LinkBtn,Quiz/{Question,Answers/{LeftBtn,RightBtn},Custom/{Input,SendBtn},Succeed}}}},
//     CloseBtn}
namespace lumora {

class StreamsPageRequest;
class StreamPageRequest;
class StoriesController;
class WebSocketsServer;

StreamsPageRequest& BuildStreamsPage(PageWithSubPages& page, const ui::Theme& theme);
StreamPageRequest& BuildStreamPage(PageWithSubPages& page, const ui::Theme& theme);
StoriesController& BuildStoriesPage(PageWithSubPages& page, const ui::Theme& theme);

}  // namespace lumora
