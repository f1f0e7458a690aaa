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
using engine::Padding;
using engine::RectTransform;

// The node lays out its children top to bottom, each as wide as the column.
Node& MakeColumn(Node& node, float spacing, Padding padding,
                 engine::ChildAlignment align = engine::ChildAlignment::UpperLeft) {
  auto& group = node.AddComponent<engine::VerticalLayoutGroup>();
  group.SetSpacing(spacing);
  group.SetPadding(padding);
  group.SetChildAlignment(align);
  group.SetChildControlWidth(true);
  group.SetChildControlHeight(true);
  group.SetChildForceExpandWidth(true);
  group.SetChildForceExpandHeight(false);
  return node;
}

// Left to right, each child as wide as it asks and as high as the row.
Node& MakeRow(Node& node, float spacing, Padding padding, bool controlWidth = true) {
  auto& group = node.AddComponent<engine::HorizontalLayoutGroup>();
  group.SetSpacing(spacing);
  group.SetPadding(padding);
  group.SetChildControlWidth(controlWidth);
  group.SetChildControlHeight(true);
  group.SetChildForceExpandWidth(false);
  group.SetChildForceExpandHeight(true);
  return node;
}

// A top-left box whose size the layout gives it.
RectTransform Free(float w = 0, float h = 0) {
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  r.sizeDelta = {w, h};
  return r;
}

// Out of the group's flow: frames, backdrops and marks drawn over or behind what it places.
Node& Overlay(Node& node) {
  node.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  return node;
}

// Where a column with this padding puts its first child of the given height, grown by `grow` on
// every side: the backdrop or ring of a picture, which must not be a flow item itself (the
// picture's node path is the one the driver knows).
RectTransform AroundFirst(const Padding& p, float height, float grow = 0) {
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {(p.left - p.right) / 2, p.top - grow};
  r.sizeDelta = {2 * grow - (p.left + p.right), height + 2 * grow};
  return r;
}

void AddFrames(Node& card, HomePagePlay& play, const ui::Theme& theme) {
  auto& first =
      Overlay(ui::AddPanel(card, "FrameFirst", RectTransform::Fill(), theme.surface, theme.cornerRadius));
  first.GetComponent<engine::Image>()->SetBorder(theme.secondary, 2);
  auto& violet =
      Overlay(ui::AddPanel(card, "FrameViolet", RectTransform::Fill(), theme.surface, theme.cornerRadius));
  violet.GetComponent<engine::Image>()->SetBorder(theme.primary, 5);
  violet.SetActive(false);
  play.FrameFirst = &first;
  play.FrameViolet = &violet;
}

ImageLoader& AddLoader(Node& pic, float radius) {
  pic.AddComponent<engine::Image>().SetCornerRadius(radius);
  auto& loader = pic.AddComponent<ImageLoader>();
  loader.preserveAspect = false;
  return loader;
}

// "PicBack" behind "Pic", the column's first flow item, `height` high.
ImageLoader& AddColumnPicture(Node& column, const Padding& padding, float height, const ui::Theme& theme,
                              float radius) {
  Overlay(ui::AddPanel(column, "PicBack", AroundFirst(padding, height), theme.secondary, radius));
  auto& pic = column.CreateChild("Pic");
  pic.Rect() = Free();
  auto& element = ui::SetLayoutSize(pic, -1, height);
  element.SetMinHeight(height);
  return AddLoader(pic, radius);
}

// "Вы участвуете" on a plate as large as the text and its margins; hidden until Init shows it.
Node& AddSelectMark(Node& parent, const ui::Theme& theme) {
  auto& mark = ui::AddPanel(parent, "Select", Free(), theme.primary, theme.cornerRadius);
  MakeRow(mark, 0, {16, 16, 8, 8});
  ui::AddText(mark, "Text", "Вы участвуете", ui::CaptionStyle(theme).Bold().Color(theme.onPrimary).NoWrap());
  mark.SetActive(false);
  return mark;
}

void MakeTappable(Node& node, HomePagePlay& play) {
  auto& button = node.AddComponent<engine::Button>();
  button.onClick.Listen(play.Guard([&play] { play.OnClick(); }));
}

}  // namespace

HomePagePlay& BuildBarePlayCard(Node& row, const HomeLayout& layout) {
  auto& card = row.CreateChild("Play");
  card.Rect() = Free(layout.playWidth);
  return card.AddComponent<HomePagePlay>(true);
}

void FillPlayCard(HomePagePlay& play, const ui::Theme& theme, const HomeLayout& layout) {
  Node& card = play.GetNode();
  const float pad = 16;
  const Padding padding{pad, pad, pad, pad};
  MakeColumn(card, 8, padding);
  ui::SetLayoutSize(card, -1, -1).SetMinHeight(layout.cardHeight);
  AddFrames(card, play, theme);
  play.Pic = &AddColumnPicture(card, padding, layout.pictureHeight - pad, theme, theme.cornerRadius - 6);
  // Over the picture's top right corner, growing to the left with its text.
  auto& mark = Overlay(AddSelectMark(card, theme));
  RectTransform& r = mark.Rect();
  r.anchorMin = r.anchorMax = {1, 0};
  r.pivot = {1, 0};
  r.anchoredPosition = {-pad - 12, pad + 12};
  auto& fit = mark.AddComponent<engine::ContentSizeFitter>();
  fit.SetHorizontalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  fit.SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  play.Select = &mark;
  play.Title = &ui::AddText(card, "Title", "", ui::BodyStyle(theme).Bold());
  play.Title->SetFontSize(theme.bodySize - 2);
  play.Desc = &ui::AddText(card, "Desc", "", ui::CaptionStyle(theme));
  MakeTappable(card, play);
}

HomePagePlay& BuildPlayCard(Node& row, const ui::Theme& theme, const HomeLayout& layout) {
  auto& play = BuildBarePlayCard(row, layout);
  FillPlayCard(play, theme, layout);
  play.Build();
  return play;
}

Node& BuildAdCell(Node& row, const ui::Theme& theme, const HomeLayout& layout) {
  // As high as the row (the row sizes it), as wide as a play card.
  auto& cell =
      ui::AddPanel(row, "Ad", Free(layout.playWidth, layout.cardHeight), theme.surface, theme.cornerRadius);
  cell.GetComponent<engine::Image>()->SetBorder(theme.secondary, 2);
  return cell;
}

PlaysPanel& BuildPlaysPanel(Node& conteiner, const ui::Theme& theme, const HomeLayout& layout) {
  auto& node = conteiner.CreateChild("Panel");
  node.Rect() = Free(0, layout.panelHeight);
  MakeColumn(node, 0, {theme.padding, theme.padding, 0, 0});
  ui::SetLayoutSize(node, -1, -1).SetMinHeight(layout.panelHeight);
  // The cards run to the screen's edges, past the row's inset; off screen the whole panel is skipped.
  node.AddComponent<engine::RectMask>();
  auto& panel = node.AddComponent<PlaysPanel>();
  panel.PlayWidth = layout.playWidth;
  panel.Distance = layout.cardDistance;
  auto& title = ui::AddText(node, "Title", "",
                            ui::TitleStyle(theme).Align(engine::HAlign::Left, engine::VAlign::Middle));
  title.SetFontSize(theme.titleSize - 4);
  ui::SetLayoutSize(title.GetNode(), -1, -1).SetMinHeight(layout.panelTitleHeight);
  panel.CategoryName = &title;
  // The view is the row's inset box, so the first card rests at the inset and the last one
  // scrolls fully into view; its height follows the tallest card (PlaysPanel keeps it).
  auto& view = node.CreateChild("Row");
  view.Rect() = RectTransform::Fill();
  ui::SetLayoutSize(view, -1, layout.cardHeight);
  view.AddComponent<engine::Image>().SetFillHidden(true);
  auto& content = view.CreateChild("Content");
  content.Rect() = Free(layout.playWidth, layout.cardHeight);
  MakeRow(content, layout.cardDistance, {}, false);
  content.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  auto& scroll = view.AddComponent<RowScroll>();
  scroll.SetContent(&content);
  scroll.SetVertical(false);
  scroll.stride = layout.playWidth + layout.cardDistance;
  panel.PlayConteiner = &content;
  panel.playTemplate = [layout](Node& row) -> HomePagePlay& { return BuildBarePlayCard(row, layout); };
  panel.cardContent = [&theme, layout](HomePagePlay& card) { FillPlayCard(card, theme, layout); };
  panel.adTemplate = [&theme, layout](Node& row) -> Node& { return BuildAdCell(row, theme, layout); };
  return panel;
}

Node& BuildStoryTile(Node& container, const Json& group, const ui::Theme& theme, const HomeLayout& layout) {
  const std::string id = TextFormAt(group, "group_id").value_or("");
  auto& tile = container.CreateChild("Story" + id);
  tile.Rect() = Free(layout.storyTileWidth);
  tile.AddComponent<engine::Image>().SetFillHidden(true);
  const float inset = 12, ring = 4;
  const float side = layout.storyTileWidth - 2 * inset;
  const Padding padding{inset, inset, ring, 0};
  MakeColumn(tile, 6 + ring, padding);
  Overlay(ui::AddPanel(tile, "Ring", AroundFirst(padding, side, ring), theme.primary, side / 2 + ring));
  auto& loader = AddColumnPicture(tile, padding, side, theme, side / 2);
  loader.roundCrop = true;  // inside its ring
  loader.LoadImage(AsTextAt(group, "image").value_or(""));
  auto& title = ui::AddText(tile, "Title", AsTextAt(group, "title").value_or(""),
                            ui::CaptionStyle(theme).Color(theme.text).Align(engine::HAlign::Center));
  title.SetFontSize(theme.captionSize - 4);
  tile.AddComponent<engine::Button>();
  return tile;
}

HomePagePlay& BuildListCard(Node& container, const ui::Theme& theme, const HomeLayout& layout) {
  auto& card = container.CreateChild("Play");
  card.Rect() = Free();
  MakeColumn(card, 0, {0, 0, 8, 8});
  ui::SetLayoutSize(card, -1, -1).SetMinHeight(layout.listLineHeight);
  auto& play = card.AddComponent<HomePagePlay>();
  auto& inner = card.CreateChild("Inner");
  inner.Rect() = Free();
  ui::SetLayoutSize(inner, -1, -1).SetFlexibleHeight(1);  // the frame fills the line
  auto& row = inner.AddComponent<engine::HorizontalLayoutGroup>();
  row.SetPadding({12, 12, 12, 12});
  row.SetSpacing(16);
  row.SetChildForceExpandWidth(false);
  row.SetChildForceExpandHeight(false);
  AddFrames(inner, play, theme);
  // A 16:9 picture as high as a line of the least height leaves inside its frame.
  const float h = layout.listLineHeight - 16 - 24;
  auto& back = ui::AddPanel(inner, "PicBack", Free(), theme.secondary, 10);
  auto& size = ui::SetLayoutSize(back, h * 16 / 9, h);
  size.SetMinWidth(h * 16 / 9);
  size.SetMinHeight(h);
  auto& pic = back.CreateChild("Pic");
  pic.Rect() = RectTransform::Fill();
  play.Pic = &AddLoader(pic, 10);
  auto& texts = ui::AddColumn(inner, "Texts", theme, 8);
  ui::SetLayoutSize(texts, -1, -1, 1);
  play.Title = &ui::AddText(texts, "Title", "", ui::BodyStyle(theme).Bold());
  play.Title->SetFontSize(theme.captionSize + 2);
  play.Desc = &ui::AddText(texts, "Desc", "", ui::CaptionStyle(theme));
  play.Desc->SetFontSize(theme.captionSize - 2);
  // The mark ends the texts, at their right.
  auto& markRow = ui::AddRow(texts, "Mark", theme, 0);
  markRow.GetComponent<engine::HorizontalLayoutGroup>()->SetChildAlignment(
      engine::ChildAlignment::UpperRight);
  play.Select = &AddSelectMark(markRow, theme);
  MakeTappable(card, play);
  return play;
}

Node& BuildPlayList(Node& content, const std::string& name, const std::string& title,
                    const ui::Theme& theme) {
  auto& caption =
      ui::AddText(content, name + "Title", title,
                  ui::BodyStyle(theme).Bold().Align(engine::HAlign::Left, engine::VAlign::Middle));
  ui::SetLayoutSize(caption.GetNode(), -1, -1).SetMinHeight(56);
  auto& wrapper = content.CreateChild(name + "View");
  wrapper.Rect() = Free();
  MakeColumn(wrapper, 0, {});
  auto& list = wrapper.CreateChild(name);
  list.Rect() = Free();
  MakeColumn(list, 0, {});
  list.AddComponent<engine::LayoutElement>();
  return list;
}

HomePageParts BuildHomePage(Node& page, PlaysHolder& allPlays, PlaysHolder& myPlays,
                            CategoriesHolder& categories, const ui::Theme& theme, const HomeLayout& layout) {
  HomePageParts parts;
  Node* scrollNode = page.Find("Scroll");
  Node* content = page.Find("Scroll/Content");
  auto* scroll = scrollNode ? scrollNode->GetComponent<engine::ScrollRect>() : nullptr;
  if (!content || !scroll) {
    engine::Log("[PLAY] home page without Scroll/Content");
    return parts;
  }
  if (auto* group = content->GetComponent<engine::VerticalLayoutGroup>()) {
    group->SetPadding({0, 0, theme.padding / 2, layout.miniWheelRoom});
    group->SetSpacing(theme.spacing);
  }

  // As high as its tallest tile.
  auto& stories = content->CreateChild("Stories");
  stories.Rect() = Free();
  MakeColumn(stories, 0, {});
  auto& storyRow = stories.CreateChild("Row");
  storyRow.Rect() = Free();
  MakeRow(storyRow, 8, {theme.padding, theme.padding, 10, 10}, false);
  stories.SetActive(false);

  // Panels of at least the panel height, one under the other; BuildCatalogue sets the least
  // height the panels take, a taller panel makes it grow.
  auto& catalogue = content->CreateChild("Catalogue");
  catalogue.Rect() = Free();
  ui::SetLayoutSize(catalogue, -1, -1).SetMinHeight(0);
  MakeColumn(catalogue, layout.panelDistance, {});

  auto& request = page.AddComponent<HomePageRequest>();
  request.PanelHeight = layout.panelHeight;
  request.PlayPanelDistance = layout.panelDistance;
  request.Conteiner = &catalogue;
  request.panelTemplate = [&theme, layout](Node& c) -> PlaysPanel& {
    return BuildPlaysPanel(c, theme, layout);
  };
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
  // A round chip under the dots, so they read over pictures as well as over the page.
  auto& chip = ui::AddPanel(ring, "Chip", RectTransform::Fill(), theme.surface, 40);
  chip.GetComponent<engine::Image>()->SetBorder(theme.secondary, 2);
  chip.GetComponent<engine::Image>()->SetRaycastTarget(false);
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
