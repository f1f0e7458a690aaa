#include "plays/home_builders.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/home_reloader.h"
#include "plays/plays_holder.h"
#include "plays/plays_panel.h"
#include "plays/row_scroll.h"
#include "ui/builders.h"

namespace lumora {
namespace {

using engine::Node;
using engine::RectTransform;

// A box of the given size whose top-left corner is at (x, y) inside its parent.
RectTransform At(float x, float y, float w, float h) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {x, y};
  r.sizeDelta = {w, h};
  return r;
}

// Full width of the parent, `h` high, `y` below its top.
RectTransform Band(float y, float h, float inset = 0) {
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, y};
  r.sizeDelta = {-2 * inset, h};
  return r;
}

void AddFrames(Node& card, HomePagePlay& play, const ui::Theme& theme) {
  auto& first = ui::AddPanel(card, "FrameFirst", RectTransform::Fill(), theme.surface, theme.cornerRadius);
  first.GetComponent<engine::Image>()->SetBorder(theme.secondary, 2);
  auto& violet = ui::AddPanel(card, "FrameViolet", RectTransform::Fill(), theme.surface, theme.cornerRadius);
  violet.GetComponent<engine::Image>()->SetBorder(theme.primary, 5);
  violet.SetActive(false);
  play.FrameFirst = &first;
  play.FrameViolet = &violet;
}

ImageLoader& AddPicture(Node& parent, const RectTransform& rect, const ui::Theme& theme, float radius) {
  ui::AddPanel(parent, "PicBack", rect, theme.secondary, radius);
  auto& pic = parent.CreateChild("Pic");
  pic.Rect() = rect;
  pic.AddComponent<engine::Image>().SetCornerRadius(radius);
  auto& loader = pic.AddComponent<ImageLoader>();
  loader.preserveAspect = false;
  return loader;
}

Node& AddSelectMark(Node& parent, const RectTransform& rect, const ui::Theme& theme) {
  auto& mark = ui::AddPanel(parent, "Select", rect, theme.primary, theme.cornerRadius);
  ui::AddLabel(mark, "Text", "Вы участвуете", theme.captionSize, theme.onPrimary).SetBold(true);
  mark.SetActive(false);
  return mark;
}

void MakeTappable(Node& node, HomePagePlay& play) {
  auto& button = node.AddComponent<engine::Button>();
  button.onClick.Listen(play.Guard([&play] { play.OnClick(); }));
}

}  // namespace

HomePagePlay& BuildPlayCard(Node& row, const ui::Theme& theme, const HomeLayout& layout) {
  auto& card = row.CreateChild("Play");
  card.Rect() = At(0, 0, layout.playWidth, layout.cardHeight);
  auto& play = card.AddComponent<HomePagePlay>();
  AddFrames(card, play, theme);
  const float pad = 16;
  const float picW = layout.playWidth - 2 * pad;
  RectTransform picRect = Band(pad, layout.pictureHeight - pad, pad);
  play.Pic = &AddPicture(card, picRect, theme, theme.cornerRadius - 6);
  (void)picW;
  RectTransform markRect;
  markRect.anchorMin = markRect.anchorMax = {1, 0};
  markRect.pivot = {1, 0};
  markRect.anchoredPosition = {-pad - 12, pad + 12};
  markRect.sizeDelta = {200, 44};
  play.Select = &AddSelectMark(card, markRect, theme);
  const float textTop = layout.pictureHeight + 8;
  auto& title = ui::AddLabel(card, "Title", "", theme.bodySize - 2, theme.text, engine::HAlign::Left,
                             engine::VAlign::Top, Band(textTop, 70, pad + 4));
  title.SetBold(true);
  title.SetWrap(true);
  title.SetMaxLines(2);
  play.Title = &title;
  auto& desc = ui::AddLabel(card, "Desc", "", theme.captionSize, theme.textMuted, engine::HAlign::Left,
                            engine::VAlign::Top, Band(textTop + 72, layout.cardHeight - textTop - 72 - pad, pad + 4));
  desc.SetWrap(true);
  desc.SetTruncateVertically(true);
  play.Desc = &desc;
  MakeTappable(card, play);
  return play;
}

Node& BuildAdCell(Node& row, const ui::Theme& theme, const HomeLayout& layout) {
  auto& cell = ui::AddPanel(row, "Ad", At(0, 0, layout.playWidth, layout.cardHeight), theme.surface,
                            theme.cornerRadius);
  cell.GetComponent<engine::Image>()->SetBorder(theme.secondary, 2);
  return cell;
}

PlaysPanel& BuildPlaysPanel(Node& conteiner, const ui::Theme& theme, const HomeLayout& layout) {
  auto& node = conteiner.CreateChild("Panel");
  node.Rect() = Band(0, layout.panelHeight);
  auto& panel = node.AddComponent<PlaysPanel>();
  panel.PlayWidth = layout.playWidth;
  panel.Distance = layout.cardDistance;
  auto& title = ui::AddLabel(node, "Title", "", theme.titleSize - 4, theme.text, engine::HAlign::Left,
                             engine::VAlign::Middle, Band(0, layout.panelTitleHeight, theme.padding));
  title.SetBold(true);
  panel.CategoryName = &title;
  auto& view = node.CreateChild("Row");
  view.Rect() = RectTransform::Fill(0, layout.panelTitleHeight, 0, 0);
  view.AddComponent<engine::Image>().SetFillHidden(true);
  view.AddComponent<engine::RectMask>();
  auto& content = view.CreateChild("Content");
  content.Rect() = At(0, 0, layout.playWidth, layout.cardHeight);
  auto& group = content.AddComponent<engine::HorizontalLayoutGroup>();
  group.SetPadding({theme.padding, theme.padding, 0, 0});
  group.SetSpacing(layout.cardDistance);
  group.SetChildControlWidth(false);
  group.SetChildControlHeight(false);
  group.SetChildForceExpandWidth(false);
  group.SetChildForceExpandHeight(false);
  auto& scroll = view.AddComponent<RowScroll>();
  scroll.SetContent(&content);
  scroll.SetVertical(false);
  panel.PlayConteiner = &content;
  panel.playTemplate = [&theme, layout](Node& row) -> HomePagePlay& { return BuildPlayCard(row, theme, layout); };
  panel.adTemplate = [&theme, layout](Node& row) -> Node& { return BuildAdCell(row, theme, layout); };
  return panel;
}

Node& BuildStoryTile(Node& container, const Json& group, const ui::Theme& theme, const HomeLayout& layout) {
  const std::string id = TextFormAt(group, "group_id").value_or("");
  auto& tile = container.CreateChild("Story" + id);
  tile.Rect() = At(0, 0, layout.storyTileWidth, layout.storiesHeight - 20);
  tile.AddComponent<engine::Image>().SetFillHidden(true);
  const float side = layout.storyTileWidth - 24;
  auto& ring = ui::AddPanel(tile, "Ring", At(8, 0, side + 8, side + 8), theme.primary, (side + 8) / 2);
  (void)ring;
  auto& loader = AddPicture(tile, At(12, 4, side, side), theme, side / 2);
  loader.LoadImage(AsTextAt(group, "image").value_or(""));
  auto& title = ui::AddLabel(tile, "Title", AsTextAt(group, "title").value_or(""), theme.captionSize - 4, theme.text,
                             engine::HAlign::Center, engine::VAlign::Top, At(0, side + 14, layout.storyTileWidth, 44));
  title.SetWrap(true);
  title.SetMaxLines(2);
  tile.AddComponent<engine::Button>();
  return tile;
}

HomePagePlay& BuildListCard(Node& container, const ui::Theme& theme, const HomeLayout& layout) {
  auto& card = container.CreateChild("Play");
  card.Rect() = Band(0, layout.listLineHeight);
  auto& play = card.AddComponent<HomePagePlay>();
  auto& inner = card.CreateChild("Inner");
  inner.Rect() = RectTransform::Fill(theme.padding, 8, theme.padding, 8);
  AddFrames(inner, play, theme);
  const float h = layout.listLineHeight - 16 - 24;
  play.Pic = &AddPicture(inner, At(12, 12, h * 16 / 9, h), theme, 10);
  const float textX = 12 + h * 16 / 9 + 16;
  auto& title = ui::AddLabel(inner, "Title", "", theme.captionSize + 2, theme.text, engine::HAlign::Left,
                             engine::VAlign::Top, RectTransform::Fill(textX, 12, 12, h - 50));
  title.SetBold(true);
  title.SetWrap(true);
  title.SetMaxLines(2);
  play.Title = &title;
  auto& desc = ui::AddLabel(inner, "Desc", "", theme.captionSize - 2, theme.textMuted, engine::HAlign::Left,
                            engine::VAlign::Top, RectTransform::Fill(textX, 76, 12, 8));
  desc.SetWrap(true);
  desc.SetTruncateVertically(true);
  play.Desc = &desc;
  RectTransform markRect;
  markRect.anchorMin = markRect.anchorMax = {1, 1};
  markRect.pivot = {1, 1};
  markRect.anchoredPosition = {-12, -12};
  markRect.sizeDelta = {190, 40};
  play.Select = &AddSelectMark(inner, markRect, theme);
  MakeTappable(card, play);
  return play;
}

HomePageParts BuildHomePage(Node& page, PlaysHolder& allPlays, PlaysHolder& myPlays, CategoriesHolder& categories,
                            const ui::Theme& theme, const HomeLayout& layout) {
  HomePageParts parts;
  Node* scrollNode = page.Find("Scroll");
  Node* content = page.Find("Scroll/Content");
  auto* scroll = scrollNode ? scrollNode->GetComponent<engine::ScrollRect>() : nullptr;
  if (!content || !scroll) {
    engine::Log("[PLAY] home page without Scroll/Content");
    return parts;
  }
  if (auto* group = content->GetComponent<engine::VerticalLayoutGroup>()) {
    group->SetPadding({0, 0, theme.padding / 2, theme.padding * 2});
    group->SetSpacing(theme.spacing);
  }

  auto& stories = content->CreateChild("Stories");
  stories.AddComponent<engine::LayoutElement>().SetPreferredHeight(layout.storiesHeight);
  auto& storyRow = stories.CreateChild("Row");
  storyRow.Rect() = RectTransform::Fill();
  auto& storyGroup = storyRow.AddComponent<engine::HorizontalLayoutGroup>();
  storyGroup.SetPadding({theme.padding, theme.padding, 10, 10});
  storyGroup.SetSpacing(8);
  storyGroup.SetChildControlWidth(false);
  storyGroup.SetChildControlHeight(false);
  storyGroup.SetChildForceExpandWidth(false);
  storyGroup.SetChildForceExpandHeight(false);
  stories.SetActive(false);

  auto& catalogue = content->CreateChild("Catalogue");
  catalogue.AddComponent<engine::LayoutElement>().SetPreferredHeight(0);
  auto& column = catalogue.AddComponent<engine::VerticalLayoutGroup>();
  column.SetSpacing(layout.panelDistance);
  column.SetChildControlHeight(false);
  column.SetChildForceExpandHeight(false);

  auto& request = page.AddComponent<HomePageRequest>();
  request.PanelHeight = layout.panelHeight;
  request.PlayPanelDistance = layout.panelDistance;
  request.Conteiner = &catalogue;
  request.panelTemplate = [&theme, layout](Node& c) -> PlaysPanel& { return BuildPlaysPanel(c, theme, layout); };
  request.storyGroupContainer = &storyRow;
  request.StoriesBlock = &stories;
  request.storyGroupTemplate = [&theme, layout](Node& c, const Json& g) -> Node& {
    return BuildStoryTile(c, g, theme, layout);
  };
  request.AllPlays = &allPlays;
  request.MyPlays = &myPlays;
  request.Categories = &categories;
  request.scrollReset = scroll;

  // The indicator sits just below the top of the list, over it; its ring follows the pull.
  auto& anchor = page.CreateChild("PullIndicator");
  RectTransform ir;
  ir.anchorMin = ir.anchorMax = {0.5f, 0};
  ir.pivot = {0.5f, 0.5f};
  ir.sizeDelta = {80, 80};
  ir.anchoredPosition = {0, scrollNode->Rect().anchorMin.y == 0 ? theme.titleSize * 2 + 50 : 50};
  anchor.Rect() = ir;
  auto& ring = anchor.CreateChild("Ring");
  ring.Rect() = RectTransform::Fill();
  ring.SetOpacity(0);
  auto& spin = ring.AddComponent<PullIndicator>();
  for (int i = 0; i < 8; ++i) {
    RectTransform d;
    d.sizeDelta = {14.0f - i, 14.0f - i};
    auto& dot = ui::AddPanel(ring, "Dot" + std::to_string(i), d, theme.primary, 7);
    dot.GetComponent<engine::Image>()->SetRaycastTarget(false);
    spin.dots.push_back(&dot);
  }
  spin.SetAngle(0);
  auto& reloader = page.AddComponent<HomeReloader>();
  reloader.scroll = scroll;
  reloader.indicator = &ring;
  reloader.animation = &spin;
  reloader.homePage = &request;
  scroll->onValueChanged.Listen(reloader.Guard([&reloader](engine::Vec2) { reloader.UpadateAlpha(); }));

  parts.request = &request;
  parts.reloader = &reloader;
  parts.catalogue = &catalogue;
  parts.stories = &stories;
  return parts;
}

}  // namespace lumora
