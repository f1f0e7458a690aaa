// Comments on plays, profiles and photos.
#include "community/add_comment_popup.h"
#include "community/comment_widgets.h"
#include "community/comments_page.h"
#include "community/profile_builders.h"
#include "community/profile_screens.h"
#include "community/user_comment_controller.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

// The header and the lines of an object's comments at the end of a page's column (or of the
// column given).
ObjectComments* AttachComments(engine::Node& pageNode, const std::string& commentType, const ui::Theme& theme,
                               engine::Node* column = nullptr) {
  // The node Scroll is required even when a column is given, because the lines take it as their
  // viewport. Null means no comment block was made: BuildProfilePage stores it and its reload
  // handler tests for it.
  engine::Node* content = column ? column : pageNode.Find("Scroll/Content");
  engine::Node* scroll = pageNode.Find("Scroll");
  if (!content || !scroll) {
    engine::Logf("[LOG][COMMENTS] the page {} has no list for comments", pageNode.Name());
    return nullptr;
  }
  // The header and the end node are appended to the column in this order; the builder later puts
  // the lines between them and keeps end last.
  auto& header = comments_ui::BuildCommentsHeader(*content, theme);
  // Room under the last line, so the bottom menu does not cover it.
  auto& end = content->CreateChild("CommentsEnd");
  end.AddComponent<engine::LayoutElement>().SetPreferredHeight(theme.bottomMenuHeight);
  auto& page = pageNode.AddComponent<CommentsPageController>(commentType);
  // BuildCommentsHeader creates Text and Avatar under these very names and the results are used
  // unchecked, so a rename there must be made here too.
  page.HeaderText = header.Find("Text")->GetComponent<engine::Label>();
  page.HeaderAvatar = header.Find("Avatar")->GetComponent<ImageLoader>();
  page.ScrollView = scroll;
  page.scene.container = content;
  page.scene.CommentsBlock = &header;
  page.scene.end = &end;
  const bool photo = commentType == "user_photo";
  // The templates hold theme by reference, so it must outlive the page. Root and answer lines
  // differ in the answer flag, which indents an answer by kAnswerIndent.
  page.scene.rootLine = [&theme, scroll, photo](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, false, photo, scroll);
  };
  page.scene.answerLine = [&theme, scroll, photo](engine::Node& c) -> UserCommentController& {
    return comments_ui::BuildCommentLine(c, theme, true, photo, scroll);
  };
  page.scene.moreButton = [&theme](engine::Node& c) -> engine::Button& {
    return comments_ui::BuildMoreButton(c, theme);
  };
  if (auto* write = header.Find("WriteBtn")) {
    if (auto* button = write->GetComponent<engine::Button>())
      button->onClick.Listen(page.Guard([&page] { page.SendComment(); }));
  }
  // A press on the name or avatar of a line arrives here through the builder's openProfile
  // callback and OnOpenProfile. The links are looked up at the press; without them nothing
  // happens.
  page.OnOpenProfileEvent.Listen(page.Guard([&page](const std::string& userId) {
    if (auto* links = SceneLinks::Of(page)) links->openProfile(userId);
  }));
  // A comment written, changed or deleted here shows at once while the block is on screen.
  if (auto* links = SceneLinks::Of(pageNode)) {
    links->Keep(links->reloadComments.Provide(
        [p = &page, life = page.Life(), block = &header](const std::string& type) {
          // The lifetime is tested first, as p and block are raw pointers that may be gone by
          // then. A "play" change gets false from a "user" block, as does a change while the
          // header is hidden.
          if (life.expired() || type != p->commentType || !block->ActiveInHierarchy()) return false;
          p->GetComments(0, 1000);
          return true;
        }));
  }
  return &page;
}

using ScreenType = PageBase::ScreenType;

// The public profile and the viewer's subscriptions share the profile page: one view at a time.
void BuildProfilePage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  PageWithSubPages& page = parts.Page(ScreenType::Profile, "Профиль");
  engine::Node* content = page.GetNode().Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][PROFILE] the profile page has no list");
    return;
  }
  auto profile = profile_ui::BuildProfileView(*content, theme);
  // The profile view serves as the column, so hiding it for the subscriptions hides the comment
  // header and lines too.
  profile.request->comments = AttachComments(page.GetNode(), "user", theme, profile.view);
  auto subs = profile_ui::BuildSubscriptionsView(*content, theme);
  subs.view->SetActive(false);
  engine::Label* title = nullptr;
  if (auto* t = page.GetNode().Find("Title")) title = t->GetComponent<engine::Label>();
  UIController* hub = &parts.hub;
  engine::ScrollRect* scroll = nullptr;
  if (auto* s = page.GetNode().Find("Scroll")) scroll = s->GetComponent<engine::ScrollRect>();
  // Captures by value, since both link handlers below keep a copy. The views and their shared
  // scroll position are set before ShowPage, so the page comes up with the right content.
  auto showView = [title, profileView = profile.view, subsView = subs.view, hub, scroll](bool isProfile) {
    if (title) title->SetText(isProfile ? "Профиль" : "Подписки");
    profileView->SetActive(isProfile);
    subsView->SetActive(!isProfile);
    if (scroll) scroll->SetVerticalNormalizedPosition(1);
    hub->ShowPage(ScreenType::Profile, false);
  };
  ShowProfileRequest* request = profile.request;
  links.Keep(links.openProfile.Provide(request->Guard([request, showView](const std::string& userId) {
    // Refused before showView, so an empty or "0" id leaves the current page and view as they are.
    if (userId.empty() || userId == "0") {
      engine::Log("[LOG][PROFILE] no profile to open for user \"" + userId + "\"");
      return;
    }
    showView(true);
    request->RequestInfo(userId);
  })));
  GetSubscribtionsRequest* list = subs.request;
  links.Keep(links.openSubscriptions.Provide(list->Guard([list, showView] {
    showView(false);
    list->ShowSubscribtions();
  })));
  // A comment written or changed on the profile wall shows at once.
  links.Keep(links.reloadComments.Provide([request, life = request->Life(), pageNode = &page.GetNode(),
                                           view = profile.view](const std::string& type) {
    if (life.expired() || type != "user" || !request->comments) return false;
    // Both tests are needed: the view's own flag stays on while the whole page is hidden, and the
    // page stays active while the subscriptions are showing.
    if (!pageNode->ActiveInHierarchy() || !view->ActiveSelf()) return false;
    request->comments->GetComments(0, 1000);
    return true;
  }));
  // Going through the link gives presses inside this page the same id check and, from the
  // subscriptions, the switch back to the profile view. links is held by reference and must
  // outlive the handlers.
  auto open = [&links](const std::string& id) { links.openProfile(id); };
  request->OnOpenProfileEvent.Listen(request->Guard(open));
  list->OnOpenProfileEvent.Listen(list->Guard(open));
}

void BuildBlackListPage(SceneParts& parts) {
  PageWithSubPages& page = parts.Page(ScreenType::BlackList, "Чёрный список");
  engine::Node* content = page.GetNode().Find("Scroll/Content");
  if (!content) return;
  GetBunnedUsers& list = profile_ui::BuildBlackList(*content, parts.theme);
  // Requested on show rather than at build, so users blocked in the meantime appear in the list.
  page.OnShow.Listen(list.Guard([l = &list] { l->GetBannedUsers(); }));
  // After an unblock the list comes back fresh rather than closing under the user.
  list.OnClosed.Listen(list.Guard([l = &list] { l->GetBannedUsers(); }));
  UIController* hub = &parts.hub;
  hub->OnOpenBlackListPage.Listen(list.Guard([hub] { hub->ShowPage(ScreenType::BlackList, false); }));
}

}  // namespace

void BuildCommunityModule(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  comments_ui::BuildAddCommentPopup(*parts.shell.popups, theme);
  // Pages that use this link get their comments in their own Scroll/Content, as no column is
  // passed; the profile page calls AttachComments directly to name its view.
  parts.links.Keep(parts.links.attachComments.Provide(
      [&theme](engine::Node& page, const std::string& type) { return AttachComments(page, type, theme); }));
  BuildProfilePage(parts);
  BuildBlackListPage(parts);
  // The back key closes an open action sheet before it moves the page beneath.
  if (SubMenuController* sheet = parts.shell.subMenu) {
    parts.links.Keep(parts.links.tryCloseOverlay.Provide([sheet, life = sheet->Life()] {
      // False when no sheet is showing, so the key is left to the page; true once the sheet has
      // taken the press. The lifetime test comes first because sheet is a raw pointer.
      if (life.expired() || !sheet->IsShown()) return false;
      sheet->Hide();
      return true;
    }));
  }
}

}  // namespace lumora
