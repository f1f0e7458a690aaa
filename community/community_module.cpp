// Comments on plays, profiles and photos.
#include "community/add_comment_popup.h"
#include "community/comment_widgets.h"
#include "community/comments_page.h"
#include "community/user_comment_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

// The header and the lines of an object's comments at the end of a page's column.
ObjectComments* AttachComments(engine::Node& pageNode, const std::string& commentType,
                               const ui::Theme& theme) {
  engine::Node* content = pageNode.Find("Scroll/Content");
  engine::Node* scroll = pageNode.Find("Scroll");
  if (!content || !scroll) {
    engine::Logf("[LOG][COMMENTS] the page {} has no list for comments", pageNode.Name());
    return nullptr;
  }
  auto& header = comments_ui::BuildCommentsHeader(*content, theme);
  // Room under the last line, so the bottom menu does not cover it.
  auto& end = content->CreateChild("CommentsEnd");
  end.AddComponent<engine::LayoutElement>().SetPreferredHeight(theme.bottomMenuHeight);
  auto& page = pageNode.AddComponent<CommentsPageController>(commentType);
  page.HeaderText = header.Find("Text")->GetComponent<engine::Label>();
  page.HeaderAvatar = header.Find("Avatar")->GetComponent<ImageLoader>();
  page.ScrollView = scroll;
  page.scene.container = content;
  page.scene.CommentsBlock = &header;
  page.scene.end = &end;
  page.scene.rootLine = [&theme, scroll](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, false, false, scroll);
  };
  page.scene.answerLine = [&theme, scroll](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, true, false, scroll);
  };
  page.scene.moreButton = [&theme](engine::Node& c) -> engine::Button& {
    return comments_ui::BuildMoreButton(c, theme);
  };
  if (auto* write = header.Find("WriteBtn")) {
    if (auto* button = write->GetComponent<engine::Button>())
      button->onClick.Listen(page.Guard([&page] { page.SendComment(); }));
  }
  page.OnOpenProfileEvent.Listen(page.Guard([&page](const std::string& userId) {
    if (auto* links = SceneLinks::Of(page)) links->openProfile(userId);
  }));
  return &page;
}

}  // namespace

void BuildCommunityModule(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  comments_ui::BuildAddCommentPopup(*parts.shell.popups, theme);
  parts.links.Keep(parts.links.attachComments.Provide(
      [&theme](engine::Node& page, const std::string& type) { return AttachComments(page, type, theme); }));
}

}  // namespace lumora
