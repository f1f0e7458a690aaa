// The photo wall: a search field over rows of tiles; a tile opens the photo large on a page of
// its own, a found user opens that user's profile.
#include "photos/wall_page.h"

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "photos/photo_wall.h"
#include "photos/user_search.h"
#include "photos/wall_photo_popup.h"
#include "ui/scene_parts.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// Builds the wall page with its user search and the page that shows one photo large, and wires
// both to their components. The builders hand PhotoWallRequest its nodes and a set of factories:
// addRow and addTile make the grid, loadTile fills a tile with its preview, and lineTemplate makes
// a search result. A tile press switches to the large page and passes it the author and the full
// picture. Profile and message requests leave through SceneLinks, which the callbacks reach by
// pointer or look up at the press.
constexpr float kLineAvatar = 96;

// Anchors and pivot all sit at x 0, y 1, so the size set afterwards extends right and down from
// the parent's top left corner.
RectTransform TopLeft() {
  RectTransform r;
  r.anchorMin = r.anchorMax = r.pivot = {0, 1};
  return r;
}

// A wall tile: the photo; a press opens it large.
Node& WallPhotoButton(Node& row, const ui::Theme& theme, std::function<void()> onClick) {
  auto& cell = ui::AddPanel(row, "Photo" + std::to_string(row.Children().size()), RectTransform{},
                            theme.secondary, theme.cornerRadius);
  ui::SetLayoutSize(cell, 0, 216, 1);
  cell.GetComponent<engine::Image>()->SetPreserveAspect(true);
  // The loader starts without a picture; LoadWallTile gives it the preview address later.
  cell.AddComponent<ImageLoader>().keepOnDisable = true;
  cell.AddComponent<engine::Button>().onClick.Listen(std::move(onClick));
  return cell;
}

// The address is taken by value because the coroutine outlives the call: a reference could dangle
// after the first suspension. `loaded` is written at the very end, so its target has to live until
// then.
engine::Routine LoadWallTile(ImageLoader* loader, std::string url, bool* loaded) {
  co_await loader->LoadImageRoutine(url);
  // A tile hidden meanwhile (a search over the wall) loads once shown again: it stays.
  *loaded = !loader->LoadedTexture().Empty() || !loader->IsActiveAndEnabled();
}

UserSearchLine& UserLine(Node& container, const ui::Theme& theme) {
  auto& line = ui::AddColumn(container, "Line", theme, theme.spacing,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  line.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  // Pointers to the widgets below are stored in this component, and SetData and SetSubscribed fill
  // them in.
  auto& c = line.AddComponent<UserSearchLine>();
  auto& row = ui::AddRow(line, "Row", theme);
  row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandHeight(false);
  auto& avatar = row.CreateChild("Avatar");
  avatar.Rect() = TopLeft();
  avatar.Rect().sizeDelta = {kLineAvatar, kLineAvatar};
  auto& el = ui::SetLayoutSize(avatar, kLineAvatar, kLineAvatar, 0);
  // The minimum equals the preferred size, so a long name beside it cannot squeeze the avatar.
  el.SetMinWidth(kLineAvatar);
  el.SetMinHeight(kLineAvatar);
  // A radius of half the side, 48 of 96, makes the square a circle.
  avatar.AddComponent<engine::Image>(theme.secondary).SetCornerRadius(kLineAvatar / 2);
  auto& loader = avatar.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;
  c.Avatar = &loader;
  auto& texts = ui::AddColumn(row, "Texts", theme, 4);
  // No width of its own but all the weight: the texts take what the avatar leaves.
  ui::SetLayoutSize(texts, 0, -1, 1);
  c.Name = &ui::AddText(texts, "Name", "", ui::BodyStyle(theme).Bold());
  // SetData wraps the id in a colour tag, which would show as plain characters without rich text.
  c.Name->SetRichText(true);
  c.City = &ui::AddText(texts, "City", "", ui::CaptionStyle(theme));
  auto& buttons = ui::AddRow(line, "Buttons", theme);
  auto& send = ui::AddButton(buttons, "SendMessageBtn", "Написать", theme, false);
  ui::SetLayoutSize(send.GetNode(), 0, theme.buttonHeight, 1);
  c.SendMessageBtn = &send.GetNode();
  send.onClick.Listen(c.Guard([l = &c] {
    // Id and name are read at the press, not here, as SetData fills them after the line is built.
    // With no links found the press does nothing.
    if (auto* links = SceneLinks::Of(*l)) links->writeMessage(l->Id, l->ShownName(), "");
  }));
  auto& sub = ui::AddButton(buttons, "SubscribeBtn", "Подписаться", theme, true);
  ui::SetLayoutSize(sub.GetNode(), 0, theme.buttonHeight, 1);
  // Goes through the component, whose onSubscribe may be set after this; until then a press has no
  // effect.
  sub.onClick.Listen(c.Guard([l = &c] { l->OnSubscribe(); }));
  c.SubscribeBtn = &sub.GetNode();
  // The text is a starting value that SetSubscribed replaces.
  auto& dist = ui::AddText(buttons, "Distance", "Вы подписаны",
                           ui::CaptionStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle));
  ui::SetLayoutSize(dist.GetNode(), 0, theme.buttonHeight, 1);
  c.distance = &dist.GetNode();
  c.distanceText = &dist;
  // The whole line is a button too, so a press outside the inner buttons opens the profile.
  line.AddComponent<engine::Button>().onClick.Listen(c.Guard([l = &c] { l->OnOpenProfile(); }));
  return c;
}

WallPhotoPopup& BuildWallPhotoPage(SceneParts& parts) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(PageBase::ScreenType::WallPhotoBig, "Фото со стены");
  Node& pageNode = page.GetNode();
  auto& popup = pageNode.AddComponent<WallPhotoPopup>();
  Node* content = pageNode.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][WALL PHOTO] the photo page has no column");
    // The component is returned even so, because the wall's tiles need a target; its widget
    // pointers are then left unset.
    return popup;
  }
  // The photo on a dark ground, whole: a square box with the picture fitted inside.
  const float side = 720 - 2 * theme.padding;
  auto& box = ui::AddPanel(*content, "PictureBox", RectTransform{}, engine::Color{20, 16, 30, 255},
                           theme.cornerRadius);
  // Both sides are equal, so tall and wide photos get the same box and the page below does not
  // shift between them.
  ui::SetLayoutSize(box, side, side, 0);
  auto& pic = box.CreateChild("Picture");
  pic.Rect() = RectTransform::Fill();
  pic.AddComponent<engine::Image>().SetPreserveAspect(true);
  // The loader sits on the inner picture, so the dark box stays visible around a photo that is not
  // square.
  auto& loader = pic.AddComponent<ImageLoader>();
  loader.keepOnDisable = true;
  popup.picture = &loader;
  popup.nameText = &ui::AddText(*content, "Name", "", ui::TitleStyle(theme));
  auto& buttons = ui::AddButtonRow(*content, theme);
  ui::AddButton(buttons, "ProfileBtn", "Профиль автора", theme).onClick.Listen(popup.Guard([p = &popup] {
    p->OpenProfile();
  }));
  auto& options = ui::AddButton(buttons, "OptionsBtn", "Пожаловаться", theme, false);
  options.onClick.Listen(popup.Guard([p = &popup] { p->ShowOptions(); }));
  popup.optionsButton = &options.GetNode();
  SceneLinks* links = &parts.links;
  // The popup reports the id and this listener does the navigation, which keeps the popup free of
  // SceneLinks here.
  popup.OnOpenProfile.Listen(popup.Guard([links](const std::string& id) { links->openProfile(id); }));
  return popup;
}

void BuildPhotoWallPage(SceneParts& parts, WallPhotoPopup& photoPage) {
  const ui::Theme& theme = parts.theme;
  PageWithSubPages& page = parts.Page(PageBase::ScreenType::PhotoWall, "Фотостена");
  Node& pageNode = page.GetNode();
  Node* content = pageNode.Find("Scroll/Content");
  // The large photo page has been built by now and stays, but the wall gets no component and no
  // handlers.
  if (!content) return;
  auto& wall = pageNode.AddComponent<PhotoWallRequest>();
  SceneLinks* links = &parts.links;
  UIController* hub = &parts.hub;
  const ui::Theme* th = &theme;

  // ---- the search
  auto& search = ui::AddRow(*content, "Search", theme);
  // Without forced expansion the button keeps its 160 and the field, with weight 1, takes the rest
  // of the row.
  search.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandWidth(false);
  auto& entry = ui::AddPanel(search, "Field", RectTransform{}, theme.surface, theme.cornerRadius);
  entry.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  ui::SetLayoutSize(entry, -1, theme.buttonHeight, 1);
  auto& field =
      ui::AddFieldLabels(entry.AddComponent<engine::InputField>(), entry, "Имя пользователя", theme);
  field.SetCharacterLimit(64);
  wall.searchField = &field;
  auto& find = ui::AddButton(search, "SearchBtn", "Найти", theme);
  ui::SetLayoutSize(find.GetNode(), 160, theme.buttonHeight, 0);
  find.onClick.Listen(wall.Guard([w = &wall] { w->Search(); }));
  // Enter in the field and the button start the same search; the submitted text is ignored because
  // Search takes no argument.
  field.onSubmit.Listen(wall.Guard([w = &wall](const std::string&) { w->Search(); }));
  // Emptying the field is the way back to the wall.
  field.onValueChanged.Listen(wall.Guard([w = &wall](const std::string& text) {
    if (text.empty()) w->Search();
  }));

  auto& loading =
      ui::AddText(*content, "Loading", "Загрузка…", ui::CaptionStyle(theme).Align(engine::HAlign::Center));
  // The loading line, the two notices, the empty state and the more button start hidden; the wall
  // component gets their nodes to switch.
  loading.GetNode().SetActive(false);
  wall.loading = &loading.GetNode();

  auto& noUsers =
      ui::AddText(*content, "NoUsers", "Здесь пока никого нет. Попробуйте другое имя", ui::BodyStyle(theme));
  noUsers.GetNode().SetActive(false);
  wall.noUsers = &noUsers.GetNode();
  auto& failed =
      ui::AddText(*content, "SearchFailed", "Не удалось показать результаты поиска. Попробуйте ещё раз",
                  ui::BodyStyle(theme));
  failed.GetNode().SetActive(false);
  wall.searchFailed = &failed.GetNode();
  // Children are added in reading order: search results come under the field and notices, ahead of
  // the photos.
  wall.usersContainer = &ui::AddColumn(*content, "Users", theme, theme.spacing);
  // A factory instead of a stored node: a call builds a fresh line in the given container and
  // returns its component.
  wall.lineTemplate = [th](Node& container) -> UserSearchLine& { return UserLine(container, *th); };
  wall.OnOpenProfileEvent.Listen(wall.Guard([links](const std::string& id) { links->openProfile(id); }));

  // ---- the photos
  Node& block = *content;
  auto& empty =
      ui::AddEmptyState(block, "Empty", "Добавьте фото в личном кабинете", theme, "Фотографий пока нет");
  empty.SetActive(false);
  wall.emptyText = &empty;
  auto& tiles = ui::AddColumn(block, "Photos", theme);
  wall.container = &tiles;
  wall.addRow = [th](Node& container, const std::string& rowName) -> Node& {
    return ui::AddRow(container, rowName, *th);
  };
  WallPhotoPopup* big = &photoPage;
  wall.addTile = [th, hub, big](Node& row, const std::string& userId, const std::string& name,
                                const std::string& full) -> Node& {
    // The strings are copied into the press handler, since the references end with this call. The
    // page is brought up first, then Show gives it the author and the full picture.
    return WallPhotoButton(row, *th, [hub, big, userId, name, full] {
      hub->ShowPage(PageBase::ScreenType::WallPhotoBig, false);
      big->Show(userId, name, full);
    });
  };
  // Not a coroutine itself: it passes on the routine of LoadWallTile, which copies `preview`
  // before this call returns. The tile must come from addTile, where the loader is attached.
  wall.loadTile = [](Node& tile, const std::string& preview, bool* loaded) -> engine::Routine {
    return LoadWallTile(tile.GetComponent<ImageLoader>(), preview, loaded);
  };
  auto& more = ui::AddButton(block, "MoreBtn", "Показать ещё", theme, false);
  more.GetNode().SetActive(false);
  wall.moreButton = &more.GetNode();
  // The button calls GetPhoto(true) directly, while showing the page goes through Init.
  more.onClick.Listen(wall.Guard([w = &wall] { w->GetPhoto(true); }));
  page.OnShow.Listen(wall.Guard([w = &wall] { w->Init(); }));
}

}  // namespace

void BuildWallPages(SceneParts& parts) {
  // Built first because the wall's tiles keep a pointer to this component, so it has to live as
  // long as they do.
  WallPhotoPopup& photoPage = BuildWallPhotoPage(parts);
  BuildPhotoWallPage(parts, photoPage);
}

}  // namespace lumora
