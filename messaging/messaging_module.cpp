// Chats, messages, the support form, news and the notifications poll.
#include "core/premium_controller.h"
#include "core/scene_links.h"
#include "core/server.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/widgets.h"
#include "media/media_hub.h"
#include "messaging/chats.h"
#include "messaging/messages_page.h"
#include "messaging/messaging_builders.h"
#include "messaging/news.h"
#include "messaging/notifications_request.h"
#include "messaging/writers.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using ScreenType = PageBase::ScreenType;
using engine::Node;

// Searches depth first and includes the root itself. The first match wins: a node nested under the
// first child is returned before a second child of the same name. Returns null when nothing
// matches. It serves where the depth of a node is unknown and a fixed path cannot be given.
Node* FindNamed(Node& root, std::string_view name) {
  if (root.Name() == name) return &root;
  for (auto& child : root.Children())
    if (auto* found = FindNamed(*child, name)) return found;
  return nullptr;
}

// Null when the page has no such column; the callers then leave out that page's content.
Node* Column(PageWithSubPages& page) { return page.GetNode().Find("Scroll/Content"); }

// Turns theme items into the pairs the picker takes, text first and id second: id "3" with text
// "A" becomes {"A", "3"}. The order of the items is kept.
std::vector<std::pair<std::string, std::string>> Themes(const std::vector<ThemeItem>& items) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& t : items) out.emplace_back(t.text, t.id);
  return out;
}

// Connects the chat page and the chat list with the rest of the scene. Other screens open a chat
// through links.openChat and never touch the controller, and the list takes the same route for its
// own lines.
void BuildChats(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;

  PageWithSubPages& chatPage = parts.Page(ScreenType::Chat, "Чат");
  UserChatController& chat = messaging_ui::BuildChat(chatPage.GetNode(), theme);
  UserChatController* c = &chat;
  links.Keep(links.openChat.Provide(chat.Guard([c, hub](const std::string& userId) {
    // Checked before the page changes, so a call without a user leaves the current page in place
    // and does not open an empty chat.
    if (userId.empty()) {
      engine::Log("[LOG][CHATS] no user to open a chat with");
      return;
    }
    hub->ShowPage(ScreenType::Chat, false);
    c->RequestInfo(userId);
  })));
  // This handler has to return a result, so it checks the chat's lifetime by itself. The expired
  // test must come first, as c may not be used once the chat is gone. False tells the caller that
  // no active chat took the refresh.
  links.Keep(links.refreshUserChat.Provide([c, life = chat.Life()] {
    if (life.expired() || !c->IsActiveAndEnabled()) return false;
    c->DeleteMessage();
    return true;
  }));
  chat.OnOpenProfile.Listen(chat.Guard([&links](const std::string& id) { links.openProfile(id); }));
  // A deleted chat has nothing left to show, so the user goes back to the list whichever chat it
  // was.
  chat.OnChatDeleted.Listen(
      chat.Guard([hub](const std::string&) { hub->ShowPage(ScreenType::ChatList, false); }));
  // Lines of the chat open the play at their comment.
  auto openComment = [&links](const std::string& playId, const std::string& commentId) {
    links.openPlayToAnswer(playId, commentId);
  };
  // The builder's template is copied before the field is overwritten, and the wrapper holds that
  // copy. Calling chat.lineTemplate from inside the wrapper would call the wrapper itself without
  // end.
  auto template_ = chat.lineTemplate;
  chat.lineTemplate = [template_, openComment](Node& container, bool link,
                                               bool own) -> MessageLineController& {
    auto& line = template_(container, link, own);
    line.openComment = openComment;
    return line;
  };
  if (auto* scroll = chatPage.GetNode().Find("Scroll"))
    if (auto* rect = scroll->GetComponent<engine::ScrollRect>())
      rect->onValueChanged.Listen(chat.Guard([c](engine::Vec2) { c->OnScrolled(); }));

  PageWithSubPages& listPage = parts.Page(ScreenType::ChatList, "Чаты");
  if (Node* content = Column(listPage)) {
    ChatListController& list = messaging_ui::BuildChatList(*content, theme);
    // Init runs both when the page is opened and when the user returns to it with back, since the
    // chats may have changed in between.
    listPage.OnShow.Listen(list.Guard([l = &list] { l->Init(); }));
    listPage.OnShowFromBack.Listen(list.Guard([l = &list] { l->Init(); }));
    list.OnOpenChatEvent.Listen(list.Guard([&links](const std::string& id) { links.openChat(id); }));
    if (auto* scroll = listPage.GetNode().Find("Scroll"))
      if (auto* rect = scroll->GetComponent<engine::ScrollRect>())
        rect->onValueChanged.Listen(list.Guard([l = &list](engine::Vec2) { l->CheckVisibleContent(); }));
  }
}

// Wires the popup for private messages and the messages, support and news pages. The poll must
// already exist, because it and the messages page listen to each other.
void BuildMessagesAndWriters(SceneParts& parts, NotificationsRequest& poll) {
  const ui::Theme& theme = parts.theme;
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;

  auto& popup = messaging_ui::BuildSendMessagePopup(*parts.shell.popups, theme);
  popup.checkRegistration = [hub] { return hub->CheckRegistration(); };
  // A private message sent while its chat is open shows up there.
  popup.OnSent.Listen(popup.Guard([&links] { links.refreshUserChat(); }));
  // The single entry for writing to a user: the answer button on a message card and the one in the
  // message viewer both end up in this popup.
  links.Keep(links.writeMessage.Provide(
      popup.Guard([p = &popup](const std::string& id, const std::string& name, const std::string& quote) {
        p->WriteMessage(id, name, quote);
      })));
  // The message viewer's answer button writes through the scene that is current.
  MessagePopup::OpenComposer = [](const std::string& id, const std::string& fio, const std::string& quote) {
    // OpenComposer is static and can outlive this scene, so it captures nothing and looks up the
    // hub and its links at each call. With no hub or no links it does nothing.
    if (auto* l = UIController::instance ? SceneLinks::Of(*UIController::instance) : nullptr)
      l->writeMessage(id, fio, quote);
  };

  PageWithSubPages& page = parts.Page(ScreenType::Messages, "Сообщения");
  if (Node* content = Column(page)) {
    MessagesPage& messages = messaging_ui::BuildMessages(page.GetNode(), *content, theme);
    auto itemTemplate = messages.itemTemplate;
    messages.itemTemplate = [itemTemplate, &links](Node& container) -> MessageItem& {
      auto& item = itemTemplate(container);
      item.answer = [&links](const std::string& id, const std::string& name, const std::string& quote) {
        links.writeMessage(id, name, quote);
      };
      item.openComment = [&links](const std::string& playId, const std::string& commentId) {
        links.openPlayToAnswer(playId, commentId);
      };
      return item;
    };
    messages.openBlackList = [hub] { hub->OpenBalckList(); };
    engine::ScrollRect* scroll = nullptr;
    if (auto* s = page.GetNode().Find("Scroll")) scroll = s->GetComponent<engine::ScrollRect>();
    // The pointer may be null when the page has no scroll area, so it is tested at the call.
    // Position 0 is the bottom end of the scroll.
    messages.scrollToBottom = [scroll] {
      if (scroll) scroll->SetVerticalNormalizedPosition(0);
    };
    page.OnShow.Listen(messages.Guard([m = &messages] { m->Fetch(); }));
    // Reading or removing changes the counters: the poll asks again at once.
    messages.OnMessageReadedOrRemoved.Listen(poll.Guard([p = &poll](const std::string&) { p->TryCheck(); }));
    // A closed page is left alone, because its next OnShow fetches anyway. The messages controller
    // sits on the page's own node, so its Guard covers the page pointer too.
    poll.OnNewMessage.Listen(messages.Guard([m = &messages, pg = &page] {
      if (pg->IsOpened()) m->Fetch();
    }));
  }

  PageWithSubPages& support = parts.Page(ScreenType::Support, "Поддержка");
  if (Node* content = Column(support)) {
    auto& supportForm = messaging_ui::BuildSupportForm(*content, support.GetNode(), "SupportForm",
                                                       "Вопрос в службу поддержки", theme);
    auto& directorForm = messaging_ui::BuildSupportForm(*content, support.GetNode(), "DirectorForm",
                                                        "Письмо директору", theme);
    // Both forms ask the hub at the moment of sending and hold no registration state of their own.
    for (auto* form : {&supportForm, &directorForm})
      form->checkRegistration = [hub] { return hub->CheckRegistration(); };
    // The themes are not known while the page is being built. They arrive later through two
    // separate links, one for each form, and are converted for the picker on arrival.
    links.Keep(links.setSupportThemes.Provide(supportForm.Guard(
        [f = &supportForm](std::vector<ThemeItem> themes) { f->SetThemes(Themes(themes)); })));
    links.Keep(links.setDirectorThemes.Provide(directorForm.Guard(
        [f = &directorForm](std::vector<ThemeItem> themes) { f->SetThemes(Themes(themes)); })));
  }

  PageWithSubPages& newsPage = parts.Page(ScreenType::News, "Новости");
  if (Node* content = Column(newsPage)) {
    NewsRequest& news = messaging_ui::BuildNews(*content, theme);
    newsPage.OnShow.Listen(news.Guard([n = &news] { n->Fetch(); }));
  }
}

// Gives the poll the badges it updates and the callbacks it uses to reach other screens. The menus
// must already be in the scene, since the badges are attached to nodes found by name. A menu that
// is not found just goes without its badge.
void BuildPoll(SceneParts& parts, NotificationsRequest& poll) {
  SceneLinks& links = parts.links;
  UIController* hub = &parts.hub;
  Node& root = parts.ctx.scene.Root();
  const ui::Theme& theme = parts.theme;
  // Unread news on the menu button and on the side menu's news entry, unread messages on the
  // chats entry of the bottom menu.
  Node* top = FindNamed(root, "TopPanel");
  if (Node* menu = top ? top->Find("Content/MenuBtn") : nullptr) {
    poll.TopPanelBadge = &messaging_ui::AddBadge(*menu, theme, messaging_ui::BadgePlace::Corner);
    // Used without a null check because AddBadge creates the "Text" child with its label every
    // time; renaming that child there would break this line.
    poll.TopPanelCounterText = poll.TopPanelBadge->Find("Text")->GetComponent<engine::Label>();
  }
  // The news entry is found by its visible caption, so a changed caption in the side menu would
  // leave it without a badge.
  if (Node* side = FindNamed(root, "SideMenu"))
    if (Node* news = side->Find("Panel/Items/Новости")) {
      poll.NewsBadge = &messaging_ui::AddBadge(*news, theme);
      poll.NewsCounterText = poll.NewsBadge->Find("Text")->GetComponent<engine::Label>();
    }
  // The entry is found by its numbered name, so reordering the bottom menu can move the badge to
  // another entry. Only the badge node is passed on here, with no counter label.
  if (Node* bottom = FindNamed(root, "BottomMenu"))
    if (Node* chats = bottom->Find("Content/Item3"))
      poll.BottomPanelBadge = &messaging_ui::AddBadge(*chats, theme, messaging_ui::BadgePlace::BesideIcon);

  poll.checkWheel = [&links] { links.checkWheel(); };
  // The panel is looked up at each call, so this also works if the hub gets its TopPanel later.
  poll.checkLiveStream = [hub] {
    if (hub->TopPanel) hub->TopPanel->UpdateLiveIndicator();
  };
  poll.refreshPremium = [] {
    // A background refresh: no loading indicator to swallow the user's touches.
    if (auto* premium = PremiumController::Get()) {
      premium->needPreloder = false;
      premium->GetPremiumUntil();
    }
  };
  // The page pointer is tested first, so having no current page simply gives false. A play page
  // that is current but not opened does not count either.
  poll.playPageActive = [hub] {
    return hub->CurPage() && hub->CurPage()->screenType == ScreenType::PlayInfo && hub->CurPage()->IsOpened();
  };
  poll.shownPlayId = [&links] { return links.shownPlayId(); };
  poll.reloadPlay = [&links](const std::string& id) { links.reloadPlay(id); };
  // Unlike the live indicator above, the panel is tested once and its pointer kept, so a panel set
  // later would not get this event.
  if (hub->TopPanel)
    poll.OnOpenStream.Listen(poll.Guard([top = hub->TopPanel](const std::string&) { top->OpenStream(); }));
}

}  // namespace

// The poll is created first because the pages and the badges are both wired to it. It lives on the
// services node and not on a page, so it does not depend on which page is open.
void BuildMessagingModule(SceneParts& parts) {
  auto& poll = parts.services.AddComponent<NotificationsRequest>();
  poll.CoinsPopupImage = kCoinsPopupImage;
  poll.autoStart = true;
  BuildChats(parts);
  BuildMessagesAndWriters(parts, poll);
  BuildPoll(parts, poll);
  // The first tick after start-up finds nobody signed in yet: a sign-in restarts the poll, so
  // the counters come within a second of reaching the home page.
  if (PageWithSubPages* home = parts.FindPage(ScreenType::MeinMenu)) {
    // The lambda keeps the last seen sign-in state between visits and acts only on a change. The
    // first visit after signing in starts the poll, and further visits return at once. A visit
    // after signing out only stores false, so the next sign-in starts the poll again.
    home->OnShow.Listen(poll.Guard([p = &poll, signedIn = false]() mutable {
      if (signedIn == Server::IsUserLogined()) return;
      signedIn = Server::IsUserLogined();
      if (signedIn) p->StartGetMesages();
    }));
  }
}

}  // namespace lumora
