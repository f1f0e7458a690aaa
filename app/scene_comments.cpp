// Comments on plays, profiles and photos.
#include "app/scene_parts.h"

#include "community/add_comment_popup.h"
#include "community/comment_widgets.h"
#include "community/comments_page.h"
#include "community/user_comment_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/ui_controller.h"

namespace lumora {

// Puts a comments controller on the PlayInfo page, gives it the parts it fills and connects it to
// the hub. Without the page, or without its scroll list, only the popup is built and the hub's
// three hooks stay as they were.
void BuildCommentsScene(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  comments_ui::BuildAddCommentPopup(*parts.shell.popups, theme);

  // Until the play page has its own content, the play's comments fill the PlayInfo page.
  auto it = parts.pages.find(PageBase::ScreenType::PlayInfo);
  if (it == parts.pages.end()) return;
  auto& pageNode = it->second->GetNode();
  engine::Node* content = pageNode.Find("Scroll/Content");
  engine::Node* scroll = pageNode.Find("Scroll");
  if (!content || !scroll) {
    engine::Log("[LOG][COMMENTS] the PlayInfo page has no list for comments");
    return;
  }
  auto& header = comments_ui::BuildCommentsHeader(*content, theme);
  auto& page = pageNode.AddComponent<CommentsPageController>("play");
  // The header must have children named Text and Avatar, each with the component asked for.
  // WriteBtn below may be missing.
  page.HeaderText = header.Find("Text")->GetComponent<engine::Label>();
  page.HeaderAvatar = header.Find("Avatar")->GetComponent<ImageLoader>();
  page.ScrollView = scroll;
  page.scene.container = content;
  page.scene.CommentsBlock = &header;
  // The controller gets factories and makes its lines through them after this function has
  // returned. They hold the theme by reference, so it must outlive the page; BuildScene keeps its
  // theme static. Root and answer lines differ only in the first flag.
  page.scene.rootLine = [&theme, scroll](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, false, false, scroll);
  };
  page.scene.answerLine = [&theme, scroll](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, true, false, scroll);
  };
  page.scene.moreButton = [&theme](engine::Node& c) -> engine::Button& { return comments_ui::BuildMoreButton(c, theme); };
  if (auto* write = header.Find("WriteBtn")) {
    if (auto* button = write->GetComponent<engine::Button>())
      button->onClick.Listen(page.Guard([&page] { page.SendComment(); }));
  }
  page.OnOpenProfileEvent.Listen(page.Guard([](const std::string& userId) {
    // The public profile arrives with the profiles; until then the hub's page opens.
    engine::Logf("[LOG][COMMENTS] open profile {}", userId);
    if (UIController::instance) UIController::instance->ShowPage(PageBase::ScreenType::Profile, false);
  }));

  UIController& hub = parts.hub;
  // Other modules reach this page through the hub without knowing its controller: OpenPlay on the
  // home side calls reloadPlay and then shows the page. The guards tie these hooks to the
  // controller, because the hub keeps them after this call.
  hub.reloadPlay = page.Guard([&page](const std::string& playId) { page.ShowObject(playId); });
  hub.reloadPlayComments = page.Guard([&page] { page.GetComments(0, 1000); });
  hub.openPlayToAnswer = page.Guard(
      [&page](const std::string& playId, const std::string& commentId) { page.ShowObjectAtComment(playId, commentId); });
}

}  // namespace lumora
