/*
 * Builds the interface in code: small helpers make boxes, text, buttons, rows, columns and cards,
 * and larger builders join these into the hub, panels, menus, popups and pickers, with
 * BuildShell() wiring a whole set in one pass. Nodes belong to their parents; controllers get
 * plain pointers to them. Layout groups and fitters decide many sizes, so rects are often passed
 * with a zero side. Two orders of sides are in use: RectTransform::Fill takes left, top, right,
 * bottom, while Padding takes left, right, top, bottom. The sub-menu and the multi-select list
 * keep a pointer to the theme, which has to outlive them.
 */
#include "ui/builders.h"

#include <cmath>

#include "engine/ui/widgets.h"
#include "ui/animator.h"
#include "ui/icons.h"
#include "ui/info_popup.h"
#include "ui/menus.h"
#include "ui/scene_parts.h"
#include "ui/scroll_snap.h"
#include "ui/shell_widgets.h"
#include "ui/small_widgets.h"
#include "ui/ui_controller.h"

namespace lumora::ui {

using engine::Node;
using engine::RectTransform;

// Y grows downwards from the top edge, so both y anchors at 0 pin the box to the top, and x
// anchors from 0 to 1 stretch it across the parent. On a stretched axis sizeDelta is added to the
// parent's size: 0 is the full width, a negative value insets the box.
engine::RectTransform TopBar(float height) {
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.sizeDelta = {0, height};
  return r;
}

// The mirror of TopBar: anchors and pivot sit on the bottom edge, so the box grows upwards. A
// positive anchoredPosition.y pushes it below the edge, which is how the picker panels are hidden.
engine::RectTransform BottomBar(float height) {
  RectTransform r;
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 1};
  r.sizeDelta = {0, height};
  return r;
}

// The width is the parent's less the inset on both sides. In a parent 720 wide an inset of 24
// gives 720 - 48 = 672, and the centred pivot leaves 24 on the left and on the right.
engine::RectTransform TopBox(float top, float height, float inset) {
  RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, top};
  r.sizeDelta = {-2 * inset, height};
  return r;
}

// Sets the size alone and leaves RectTransform's default anchors and pivot, which place the box in
// the middle of the parent. Callers pass 0 for a side that a layout group or a fitter will work
// out.
engine::RectTransform Centered(float width, float height) {
  RectTransform r;
  r.sizeDelta = {width, height};
  return r;
}

// Panels are raycast targets: a press on one stops there and reaches nothing below it.
Node& AddPanel(Node& parent, std::string name, const RectTransform& rect, engine::Color color,
               float cornerRadius) {
  auto& n = parent.CreateChild(std::move(name));
  n.Rect() = rect;
  auto& image = n.AddComponent<engine::Image>(color);
  image.SetCornerRadius(cornerRadius);
  return n;
}

// For text in a box the caller has worked out, such as a caption inside a button. Text that a row
// or column is to place goes through AddText() instead.
engine::Label& AddLabel(Node& parent, std::string name, std::string text, const TextStyle& style,
                        const RectTransform& rect) {
  auto& n = parent.CreateChild(std::move(name));
  n.Rect() = rect;
  auto& label = n.AddComponent<engine::Label>(std::move(text), style.size, style.color);
  label.SetAlignment(style.h, style.v);
  label.SetWrap(style.wrap);
  if (style.bold) label.SetBold(true);
  return label;
}

TextStyle TitleStyle(const Theme& theme) {
  TextStyle t;
  t.size = theme.titleSize;
  t.color = theme.text;
  t.bold = true;
  return t;
}

TextStyle BodyStyle(const Theme& theme) {
  TextStyle t;
  t.size = theme.bodySize;
  t.color = theme.text;
  return t;
}

TextStyle CaptionStyle(const Theme& theme) {
  TextStyle t;
  t.size = theme.captionSize;
  t.color = theme.textMuted;
  return t;
}

// For text placed by a layout group: the rect is pinned to the parent's top left corner and the
// group gives it position and size. The label is no raycast target, so a press on the words
// reaches the row or button they lie on.
engine::Label& AddText(Node& parent, std::string name, std::string text, const TextStyle& style) {
  auto& n = parent.CreateChild(std::move(name));
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  n.Rect() = r;
  auto& label = n.AddComponent<engine::Label>(std::move(text), style.size, style.color);
  label.SetAlignment(style.h, style.v);
  label.SetWrap(style.wrap);
  label.SetBold(style.bold);
  label.SetRaycastTarget(false);
  return label;
}

namespace {
// Shared by AddColumn() and AddRow(), which differ in the group type and in the column flag. The
// group controls both sides of its children, so a child's own rect size does not count; to hold a
// size it needs a LayoutElement.
template <class Group>
Node& AddGroup(Node& parent, std::string name, const Theme& theme, float spacing, engine::Padding padding,
               bool column) {
  auto& n = parent.CreateChild(std::move(name));
  RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  n.Rect() = r;
  auto& g = n.AddComponent<Group>();
  // A negative spacing asks for the theme's value, which keeps 0 free to mean no gap at all.
  g.SetSpacing(spacing < 0 ? theme.spacing : spacing);
  g.SetPadding(padding);
  g.SetChildControlWidth(true);
  g.SetChildControlHeight(true);
  // A column stretches its children over its width and lets them keep their heights; a row does
  // the opposite.
  g.SetChildForceExpandWidth(column);
  g.SetChildForceExpandHeight(!column);
  // A column takes its height from its content through this fitter. A row gets none, as its size
  // is meant to come from the group it sits in.
  if (column)
    n.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
        engine::ContentSizeFitter::FitMode::PreferredSize);
  return n;
}
}  // namespace

Node& AddColumn(Node& parent, std::string name, const Theme& theme, float spacing, engine::Padding padding) {
  return AddGroup<engine::VerticalLayoutGroup>(parent, std::move(name), theme, spacing, padding, true);
}

Node& AddRow(Node& parent, std::string name, const Theme& theme, float spacing, engine::Padding padding) {
  return AddGroup<engine::HorizontalLayoutGroup>(parent, std::move(name), theme, spacing, padding, false);
}

// Gives the node a LayoutElement or reuses the one it has, so it can follow AddButton() without
// adding a second. The three values are overwritten on each call. A size of -1 leaves that side to
// the content; the common 0, -1, 1 means no width of its own, height by content, and a share of
// the free width. The element is returned so that a minimum can be chained on.
engine::LayoutElement& SetLayoutSize(Node& node, float preferredWidth, float preferredHeight,
                                     float flexibleWidth) {
  auto* e = node.GetComponent<engine::LayoutElement>();
  if (!e) e = &node.AddComponent<engine::LayoutElement>();
  e->SetPreferredWidth(preferredWidth);
  e->SetPreferredHeight(preferredHeight);
  e->SetFlexibleWidth(flexibleWidth);
  return *e;
}

// The typed text and the hint share one style and one inset, so the text appears exactly where the
// hint stood; the colour is all that differs. Both stay on one line. The field takes the text as a
// label but the hint as a node.
engine::InputField& AddFieldLabels(engine::InputField& field, Node& box, std::string placeholder,
                                   const Theme& theme) {
  const TextStyle style{.size = theme.bodySize,
                        .color = theme.text,
                        .wrap = false,
                        .h = engine::HAlign::Left,
                        .v = engine::VAlign::Middle};
  const auto inset = RectTransform::Fill(theme.padding, 0, theme.padding, 0);
  auto& text = AddLabel(box, "Text", "", style, inset);
  auto& hint = AddLabel(box, "Placeholder", std::move(placeholder), style.Color(theme.textMuted), inset);
  field.SetTextComponent(&text);
  field.SetPlaceholder(&hint.GetNode());
  return field;
}

// Puts together the parts a button needs: a rounded panel, a LayoutElement, the Button, a bold
// caption and the sound feedback. The caption's node must keep the name "Text", since
// BuildInfoPopup() finds it by that name.
engine::Button& AddButton(Node& parent, std::string name, std::string caption, const Theme& theme,
                          ButtonRole role) {
  engine::Color fill = theme.primary, ink = theme.onPrimary;
  if (role == ButtonRole::Secondary) fill = theme.secondary, ink = theme.onSecondary;
  if (role == ButtonRole::Destructive) fill = theme.danger, ink = theme.onDanger;
  // The width is what a card leaves between its paddings, for a button placed freely; in a row or
  // column the group sets the width.
  auto& n =
      AddPanel(parent, std::move(name), Centered(theme.popupWidth - 2 * theme.padding, theme.buttonHeight),
               fill, theme.cornerRadius);
  auto& element = n.AddComponent<engine::LayoutElement>();
  element.SetPreferredHeight(theme.buttonHeight);
  // The minimum equals the preferred height, so a card at its height limit takes the room from its
  // text or picture and not from the button.
  element.SetMinHeight(theme.buttonHeight);
  auto& button = n.AddComponent<engine::Button>();
  auto& label = AddLabel(n, "Text", std::move(caption),
                         ui::TextStyle{.size = theme.buttonTextSize,
                                       .color = ink,
                                       .h = engine::HAlign::Center,
                                       .v = engine::VAlign::Middle},
                         RectTransform::Fill(theme.spacing, 0, theme.spacing, 0));
  label.SetBold(true);
  n.AddComponent<ButtonFeedbackUI>();
  return button;
}

// Lets a button grow with a caption that wraps. The added group measures the label plus padding,
// while buttonHeight stays as the least height, so short captions look as before. The group is
// added without looking for an existing one, so call this once per button.
engine::Button& FitButtonToCaption(engine::Button& button, const Theme& theme) {
  auto& n = button.GetNode();
  auto& group = n.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding({theme.spacing, theme.spacing, theme.spacing, theme.spacing});
  auto* element = n.GetComponent<engine::LayoutElement>();
  if (!element) element = &n.AddComponent<engine::LayoutElement>();
  element->SetMinHeight(theme.buttonHeight);
  element->SetMinHeightAtLeastContent(true);  // a squeezed column never cuts the caption
  // Drops the fixed preferred height that AddButton() set, so that the group's measure of the
  // caption counts.
  element->SetPreferredHeight(-1);
  // The width stays the row's to give: a caption's length must not share it out.
  element->SetMinWidth(0);
  element->SetPreferredWidth(0);
  element->SetFlexibleWidth(0);
  return button;
}

// A shorter form for places with just two kinds of button; a destructive one needs the overload
// that takes a role.
engine::Button& AddButton(Node& parent, std::string name, std::string caption, const Theme& theme,
                          bool primary) {
  return AddButton(parent, std::move(name), std::move(caption), theme,
                   primary ? ButtonRole::Primary : ButtonRole::Secondary);
}

// An icon is a text glyph, so it goes through AddText() and lets presses pass to whatever it lies
// on.
engine::Label& AddIcon(Node& parent, std::string name, std::string_view glyph, float size,
                       engine::Color color) {
  auto& label = AddText(parent, std::move(name), std::string(glyph),
                        TextStyle{.size = size, .color = color, .wrap = false}.Align(engine::HAlign::Center,
                                                                                     engine::VAlign::Middle));
  // The glyph's width, whatever the font says of its advance, and the font's line height, so that
  // the line box is not cut.
  const float height = std::ceil(size * 1.2f);
  // For a size of 36 this reserves 36 by 44, as 43.2 is rounded up. The height is also the
  // minimum, so a tight column cannot squeeze the glyph.
  SetLayoutSize(label.GetNode(), size, height).SetMinHeight(height);
  // The same size on the rect itself, for a parent that has no layout group.
  label.GetNode().Rect().sizeDelta = {size, height};
  return label;
}

// A column with a large muted icon, a title and a hint, centred. The hint comes before the theme
// in the parameters and the title last, though the title is shown above the hint.
engine::Node& AddEmptyState(Node& parent, std::string name, std::string hint, const Theme& theme,
                            std::string title) {
  auto& column = AddColumn(parent, std::move(name), theme, theme.spacing / 2,
                           {theme.padding, theme.padding, 2 * theme.padding, 2 * theme.padding});
  column.GetComponent<engine::VerticalLayoutGroup>()->SetChildAlignment(engine::ChildAlignment::UpperCenter);
  AddIcon(column, "Icon", icon::kInbox, 2 * theme.iconSize, theme.textMuted);
  AddText(column, "Title", std::move(title), TitleStyle(theme).Align(engine::HAlign::Center));
  AddText(column, "Text", std::move(hint), CaptionStyle(theme).Align(engine::HAlign::Center));
  return column;
}

// Looks like the empty state but in the danger colour and with a button to try again. The column
// is returned, so the caller can hide or destroy it when a retry succeeds.
engine::Node& AddErrorState(Node& parent, std::string name, std::string message, std::function<void()> retry,
                            const Theme& theme) {
  auto& column = AddColumn(parent, std::move(name), theme, theme.spacing,
                           {theme.padding, theme.padding, 2 * theme.padding, 2 * theme.padding});
  column.GetComponent<engine::VerticalLayoutGroup>()->SetChildAlignment(engine::ChildAlignment::UpperCenter);
  AddIcon(column, "Icon", icon::kAlert, 2 * theme.iconSize, theme.danger);
  AddText(column, "Title", "Не удалось загрузить", TitleStyle(theme).Align(engine::HAlign::Center));
  AddText(column, "Text", std::move(message), BodyStyle(theme).Align(engine::HAlign::Center));
  auto& button = AddButton(column, "RetryBtn", "Попробовать снова", theme, ButtonRole::Primary);
  // Connected as given, with no guard added: a retry that uses a component has to be guarded by
  // the caller. Without one the button is still shown but does nothing beyond its feedback.
  if (retry) button.onClick.Listen(std::move(retry));
  return column;
}

namespace {
// A full-screen dark layer that takes presses (and closes what it belongs to, when given).
Node& AddScrim(Node& parent, const Theme& theme, std::function<void()> onPress = {}) {
  // The panel alone swallows presses; a button only where a tap on the scrim closes something.
  auto& scrim = AddPanel(parent, "Scrim", RectTransform::Fill(), theme.scrim);
  // The handler is moved into the button, so callers pass one that is already guarded.
  if (onPress) scrim.AddComponent<engine::Button>().onClick.Listen(std::move(onPress));
  return scrim;
}

// A vertical scroll view whose content grows with its children: returns the content.
Node& AddScrollList(Node& parent, std::string name, const RectTransform& rect, const Theme& theme,
                    engine::ScrollRect** scrollOut = nullptr) {
  // Two nodes work together here: the view has the fixed rect, the mask and the ScrollRect, and
  // the content inside it grows with its children. The content is returned because that is where
  // callers add rows.
  auto& view = parent.CreateChild(std::move(name));
  view.Rect() = rect;
  // The image is not drawn but still takes presses, so a drag that starts between two children
  // scrolls the list.
  view.AddComponent<engine::Image>().SetFillHidden(true);
  view.AddComponent<engine::RectMask>();
  auto& content = view.CreateChild("Content");
  // Full width and no height: the fitter below sets the height from the children.
  content.Rect() = TopBar(0);
  auto& group = content.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  group.SetSpacing(theme.spacing);
  group.SetChildForceExpandHeight(false);
  content.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  // For a caller that needs the view as well, as BuildPicker() does to set its height and add the
  // snap.
  if (scrollOut) *scrollOut = &scroll;
  return content;
}

// A panel that slides over its parent: a layout group there must not place it.
void KeepOutOfLayout(Node& node) {
  // An element already on the node is reused, so sizes set on it earlier are kept.
  auto* e = node.GetComponent<engine::LayoutElement>();
  if (!e) e = &node.AddComponent<engine::LayoutElement>();
  e->SetIgnoreLayout(true);
}

// Dots centred in a row, for the pulsing of LoadingDots.
void AddDots(Node& row, LoadingDots& dots, float size, engine::Color color) {
  // A corner radius of half the size turns the square panels into circles. The dots belong to the
  // row; LoadingDots just points at them.
  for (int i = 0; i < 3; ++i)
    dots.dots.push_back(&AddPanel(row, "Dot" + std::to_string(i), Centered(size, size), color, size / 2));
}

// Control and expansion are off in both directions, so the children keep the sizes they were
// created with and the group merely places them around the middle.
engine::HorizontalLayoutGroup& CentredRow(Node& node, float spacing) {
  auto& row = node.AddComponent<engine::HorizontalLayoutGroup>();
  row.SetSpacing(spacing);
  row.SetChildAlignment(engine::ChildAlignment::MiddleCenter);
  row.SetChildControlWidth(false);
  row.SetChildControlHeight(false);
  row.SetChildForceExpandWidth(false);
  row.SetChildForceExpandHeight(false);
  return row;
}
}  // namespace

// Turns an existing panel into a card: surface look, a padded column, and a height that follows
// the content up to a limit. The panel keeps its width and anchors, so this serves centred popups
// and bottom sheets alike. It adds a group and a fitter without looking for existing ones, so it
// is meant to run once per panel.
void MakeCard(Node& panel, const Theme& theme, float maxHeight) {
  if (auto* image = panel.GetComponent<engine::Image>()) {
    image->SetColor(theme.surface);
    image->SetCornerRadius(theme.cornerRadius);
    image->SetBorder(theme.cardBorder, 2);
  }
  auto& group = panel.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  group.SetSpacing(theme.spacing);
  group.SetChildControlWidth(true);
  group.SetChildControlHeight(true);
  group.SetChildForceExpandWidth(true);
  group.SetChildForceExpandHeight(false);
  panel.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  // A negative limit stands for the theme's popup height.
  SetCardMaxHeight(panel, maxHeight < 0 ? theme.popupMaxHeight : maxHeight);
}

// Does nothing on a node without a ContentSizeFitter, so it has to follow MakeCard() and not come
// before it.
void SetCardMaxHeight(Node& card, float maxHeight) {
  if (auto* fit = card.GetComponent<engine::ContentSizeFitter>()) fit->SetMaxHeight(maxHeight);
}

// The height of 0 is a start value that the card's fitter replaces. As the card is anchored by its
// middle, it grows up and down equally and stays centred.
Node& AddCard(Node& popup, const Theme& theme, float maxHeight) {
  auto& card = AddPanel(popup, "Body", Centered(theme.popupWidth, 0), theme.surface, theme.cornerRadius);
  MakeCard(card, theme, maxHeight);
  return card;
}

// Text that scrolls once its card is at the height limit and the view gets less room than the text
// needs. The returned label is not the node called name: that one is the view, with "Content" and
// then the label below it. To reach the view, look it up by name in the parent.
engine::Label& AddScrollText(Node& parent, std::string name, std::string text, const TextStyle& style) {
  auto& view = parent.CreateChild(std::move(name));
  view.Rect() = TopBar(0);
  view.AddComponent<engine::Image>().SetFillHidden(true);  // takes the drags
  view.AddComponent<engine::RectMask>();
  auto& content = view.CreateChild("Content");
  content.Rect() = TopBar(0);
  auto& group = content.AddComponent<engine::VerticalLayoutGroup>();
  group.SetChildForceExpandHeight(false);
  // Room for glyphs that reach past their advance, which the mask would cut.
  group.SetPadding({4, 4, 0, 0});
  content.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(
      engine::ContentSizeFitter::FitMode::PreferredSize);
  auto& scroll = view.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&content);
  scroll.SetHorizontal(false);
  return AddText(content, "Text", std::move(text), style);
}

// Rows leave widths alone by default; expansion is switched on here so that the buttons fill the
// width of the card between them.
Node& AddButtonRow(Node& parent, const Theme& theme) {
  auto& row = AddRow(parent, "Buttons", theme);
  row.GetComponent<engine::HorizontalLayoutGroup>()->SetChildForceExpandWidth(true);
  return row;
}

UIController& BuildHub(Node& root, const Theme& theme) {
  // A parentless node stands for the whole canvas; the layout pass reads its rect, so say so.
  if (!root.Parent()) root.Rect() = RectTransform::Fill();
  // The root of everything shown, and the node other builders add their panels to. BuildShell()
  // finds "Pages" and "Popups" under it by name, so those names are fixed.
  auto& ui = root.CreateChild("UI");
  ui.Rect() = RectTransform::Fill();
  ui.AddComponent<engine::Image>(theme.background).SetRaycastTarget(false);
  auto& pages = ui.CreateChild("Pages");
  // Leaves out the bands of the top panel and the bottom menu, so a page can fill its parent
  // without lying under either.
  pages.Rect() = RectTransform::Fill(0, theme.topPanelHeight, 0, theme.bottomMenuHeight);
  auto& popups = ui.CreateChild("Popups");
  popups.Rect() = RectTransform::Fill();
  // Added after both containers exist. Its popups and panels are not known yet; BuildShell() fills
  // them in.
  return ui.AddComponent<UIController>();
}

// Builds a page with a title band and a scrolling list below it. The node's name is the type's
// name with "Page" added, the same form the tests use.
PageWithSubPages& BuildTitledPage(Node& pages, PageBase::ScreenType type, std::string title,
                                  const Theme& theme) {
  auto& node = pages.CreateChild(std::string(PageBase::ScreenTypeName(type)) + "Page");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.background);
  // The band keeps its height whatever the title: the pages' own steps are placed under it.
  const float band = theme.titleSize * 2;
  RectTransform titleRect = TopBar(band);
  // Stretched across the page but one padding short on either side, in line with the list's own
  // padding.
  titleRect.sizeDelta.x = -2 * theme.padding;
  AddLabel(node, "Title", std::move(title),
           ui::TextStyle{.size = theme.titleSize,
                         .color = theme.text,
                         .h = engine::HAlign::Left,
                         .v = engine::VAlign::Middle},
           titleRect)
      .SetBold(true);
  // UI/Pages already ends above the bottom menu, so the list's own padding is all it needs.
  AddScrollList(node, "Scroll", RectTransform::Fill(0, band, 0, 0), theme);
  auto& animator = node.AddComponent<Animator>();
  // A page slides in by 60 canvas pixels while it fades; the animator's "isNext" flag picks the
  // side it comes from.
  animator.slideDistance = 60;
  // The main page needs its own controller, which is returned as the general page type like the
  // rest.
  if (type == PageBase::ScreenType::MeinMenu) return node.AddComponent<MainPageController>();
  return node.AddComponent<PageWithSubPages>(type);
}

// The bar holds a "Content" node laid out as a row: a button on the left, then the title. The
// controller sits on the bar and is told about the content and the live marker; which button shows
// is switched through its two events.
TopPanelController& BuildTopPanel(Node& parent, const Theme& theme) {
  auto& bar = AddPanel(parent, "TopPanel", TopBar(theme.topPanelHeight), theme.panel);
  auto& content = bar.CreateChild("Content");
  // Placed for the status bar: the panel moves it down once at start.
  content.Rect() = RectTransform::Fill(0, 0, 0, 34);
  const float iconWidth = 140, iconHeight = 64;
  // The right padding mirrors the button on the left, so the title sits in the middle; the live
  // marker takes that room when it shows.
  auto& row = content.AddComponent<engine::HorizontalLayoutGroup>();
  // Left of the title lie padding, button and spacing. The same sum on the right gives the title
  // equal margins, which centres it on the bar.
  row.SetPadding({theme.padding, theme.padding + iconWidth + theme.spacing, 0, 0});
  row.SetSpacing(theme.spacing);
  row.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  row.SetChildControlWidth(true);
  // Heights are not controlled, so the buttons keep their 64 and the title the height from its
  // rect.
  row.SetChildControlHeight(false);
  row.SetChildForceExpandWidth(false);
  row.SetChildForceExpandHeight(false);
  auto& top = bar.AddComponent<TopPanelController>();
  top.ContentPart = &content;
  auto makeIcon = [&](const char* name, const char* caption) -> engine::Button& {
    auto& n = AddPanel(content, name, Centered(iconWidth, iconHeight), theme.secondary, theme.cornerRadius);
    // The row controls widths, so the width has to be stated here; the one in the rect would not
    // hold.
    SetLayoutSize(n, iconWidth, -1);
    auto& b = n.AddComponent<engine::Button>();
    AddLabel(n, "Text", caption,
             ui::TextStyle{.size = theme.captionSize,
                           .color = theme.onSecondary,
                           .h = engine::HAlign::Center,
                           .v = engine::VAlign::Middle});
    return b;
  };
  auto& menu = makeIcon("MenuBtn", "Меню");
  auto& back = makeIcon("BackBtn", "Назад");
  // Just one of the two buttons may be active: both stand before the title, and two together would
  // push it off centre.
  back.GetNode().SetActive(false);
  // The content ends 34 above the bar's lower edge, so the title is 34 less than the bar to match.
  RectTransform titleRect = Centered(0, theme.topPanelHeight - 34);
  auto& title = AddLabel(content, "Title", "Lumora",
                         ui::TextStyle{.size = theme.titleSize,
                                       .color = theme.onPanel,
                                       .h = engine::HAlign::Center,
                                       .v = engine::VAlign::Middle},
                         titleRect);
  title.SetBold(true);
  // No width of its own and the whole free share: the title gets what the button and the paddings
  // leave, however long its text.
  SetLayoutSize(title.GetNode(), 0, -1, 1);
  RectTransform liveRect;
  // Pinned to the right edge at half height. At 120 wide it fits into the 140 that the right
  // padding keeps free for it.
  liveRect.anchorMin = liveRect.anchorMax = {1, 0.5f};
  liveRect.pivot = {1, 0.5f};
  liveRect.anchoredPosition = {-theme.padding, 0};
  liveRect.sizeDelta = {iconWidth - 20, 56};
  auto& live = AddPanel(content, "Live", liveRect, theme.live, theme.cornerRadius);
  KeepOutOfLayout(live);
  auto& liveBtn = live.AddComponent<engine::Button>();
  AddLabel(live, "Text", "LIVE",
           ui::TextStyle{.size = theme.captionSize,
                         .color = theme.onPrimary,
                         .h = engine::HAlign::Center,
                         .v = engine::VAlign::Middle})
      .SetBold(true);
  live.SetActive(false);
  top.LiveStream = &live;

  Node* menuNode = &menu.GetNode();
  Node* backNode = &back.GetNode();
  // Each event sets both nodes, so the result does not depend on which button showed before. The
  // listeners hang on the controller of the same panel, so the captured nodes go when it goes.
  top.OnShowMenuBtn.Listen([menuNode, backNode] {
    menuNode->SetActive(true);
    backNode->SetActive(false);
  });
  top.OnShowBackBtn.Listen([menuNode, backNode] {
    menuNode->SetActive(false);
    backNode->SetActive(true);
  });
  TopPanelController* tp = &top;
  // The handlers capture a bare controller pointer, so each is wrapped by that controller's own
  // Guard().
  menu.onClick.Listen(top.Guard([tp] { tp->MainMenu(); }));
  back.onClick.Listen(top.Guard([tp] { tp->Back(); }));
  liveBtn.onClick.Listen(top.Guard([tp] { tp->OpenStream(); }));
  return top;
}

namespace {
// One row of the side menu: the entry's icon and caption on a faint tint that the press darkens.
engine::Button& AddMenuRow(Node& items, const std::string& caption, std::string_view glyph, engine::Color ink,
                           const Theme& theme) {
  auto& row = AddPanel(items, caption, Centered(0, theme.menuRowHeight), theme.panelRow, theme.cornerRadius);
  // The minimum equals the preferred height, so a long menu scrolls instead of squeezing its rows.
  SetLayoutSize(row, -1, theme.menuRowHeight).SetMinHeight(theme.menuRowHeight);
  auto& group = row.AddComponent<engine::HorizontalLayoutGroup>();
  group.SetPadding({theme.padding, theme.padding, 0, 0});
  group.SetSpacing(theme.padding);
  group.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  group.SetChildControlWidth(true);
  group.SetChildControlHeight(true);
  group.SetChildForceExpandWidth(false);
  group.SetChildForceExpandHeight(false);
  auto& button = row.AddComponent<engine::Button>();
  AddIcon(row, "Icon", glyph, theme.iconSize, ink);
  auto& text =
      AddText(row, "Text", caption,
              BodyStyle(theme).Color(ink).NoWrap().Align(engine::HAlign::Left, engine::VAlign::Middle));
  // The caption takes the width left beside the icon and counts for nothing in the sharing, so a
  // long one cannot push the icon aside.
  SetLayoutSize(text.GetNode(), 0, -1, 1);
  row.AddComponent<ButtonFeedbackUI>();
  return button;
}
}  // namespace

// The menu is a scrim beside a panel, and the panel holds a scrolling column: the user's header,
// the account entry, the caller's entries, a divider and sign-out. The controller is created
// before these parts, because their handlers are guarded by it. The menu is returned hidden.
SideMenuController& BuildSideMenu(Node& parent, const Theme& theme, std::vector<MenuItem> extraItems) {
  auto& root = parent.CreateChild("SideMenu");
  root.Rect() = RectTransform::Fill();
  auto& side = root.AddComponent<SideMenuController>();
  SideMenuController* sm = &side;
  AddScrim(root, theme, side.Guard([sm] { sm->Hide(); })).Rect() =
      RectTransform::Fill(theme.sideMenuWidth, 0, 0, 0);  // beside the panel
  // Under the top panel, which stays visible above the menu; the list scrolls when it is taller.
  RectTransform panelRect;
  panelRect.anchorMin = {0, 0};
  panelRect.anchorMax = {0, 1};
  panelRect.pivot = {0, 0};
  panelRect.anchoredPosition = {0, theme.topPanelHeight};
  // The panel spans the full height less the top panel, and is moved down by that same amount. On
  // a canvas 1280 high with a top panel of 100 it is 1180 high and runs from 100 to 1280.
  panelRect.sizeDelta = {theme.sideMenuWidth, -theme.topPanelHeight};
  auto& panel = AddPanel(root, "Panel", panelRect, theme.panel);
  panel.AddComponent<engine::RectMask>();
  auto& items = AddColumn(panel, "Items", theme, theme.spacing / 4,
                          {theme.spacing, theme.spacing, theme.padding, 2 * theme.padding});
  // Replaces the corner anchor that AddColumn() sets by one stretched over the panel's width; the
  // column's fitter still sets the height.
  items.Rect() = TopBar(0);
  auto& scroll = panel.AddComponent<engine::ScrollRect>();
  scroll.SetContent(&items);
  scroll.SetHorizontal(false);

  // The signed-in user, as the app knows them now; a tap opens the account.
  auto& header = AddRow(items, "Header", theme, theme.padding,
                        {theme.spacing, theme.spacing, theme.spacing, theme.padding});
  auto& headerRow = *header.GetComponent<engine::HorizontalLayoutGroup>();
  headerRow.SetChildAlignment(engine::ChildAlignment::MiddleLeft);
  // Rows stretch their children to the full height; here that would pull the round avatar out of
  // shape.
  headerRow.SetChildForceExpandHeight(false);
  header.AddComponent<engine::Image>().SetFillHidden(true);  // takes the tap
  header.AddComponent<engine::Button>().onClick.Listen(side.Guard([sm] {
    sm->OpenUserAccount();
    sm->Hide();
  }));
  auto& avatar = AddPanel(header, "Avatar", Centered(theme.avatarSize, theme.avatarSize), theme.secondary,
                          theme.avatarSize / 2);
  avatar.GetComponent<engine::Image>()->SetRaycastTarget(false);
  avatar.GetComponent<engine::Image>()->SetPreserveAspect(true);
  SetLayoutSize(avatar, theme.avatarSize, theme.avatarSize).SetMinHeight(theme.avatarSize);
  // Lies inside the avatar and starts empty, as do the name and the balance. The controller gets
  // pointers to them below, to fill them in.
  auto& initials = AddLabel(avatar, "Initials", "",
                            TitleStyle(theme)
                                .Color(theme.onSecondary)
                                .NoWrap()
                                .Align(engine::HAlign::Center, engine::VAlign::Middle));
  initials.SetRaycastTarget(false);
  auto& info = AddColumn(header, "Info", theme, theme.spacing / 4);
  SetLayoutSize(info, 0, -1, 1);
  auto& name = AddText(info, "Name", "", TitleStyle(theme).Color(theme.onPanel));
  auto& balance = AddText(info, "Balance", "", CaptionStyle(theme).Color(theme.onPanelMuted));
  side.Avatar = &avatar;
  side.AvatarInitials = &initials;
  side.UserNameText = &name;
  side.BalanceText = &balance;

  // The account entry is always first. The caller's entries are moved in behind it, so both kinds
  // get the same row and the same closing behaviour.
  std::vector<MenuItem> all{{"Личный кабинет", side.Guard([sm] { sm->OpenUserAccount(); })}};
  for (auto& item : extraItems) all.push_back(std::move(item));
  for (auto& item : all) {
    auto& b = AddMenuRow(items, item.caption, icon::ForMenuEntry(item.caption), theme.onPanel, theme);
    // An action may destroy the menu, so its life is captured separately and checked after the
    // action, before the pointer is used. An entry without an action simply closes the menu.
    b.onClick.Listen([sm, life = side.Life(), action = std::move(item.action)] {
      if (action) action();
      if (!life.expired()) sm->Hide();
    });
  }
  // Sign-out ends the session: set apart from the entries and in the destructive colour.
  auto& divider = AddPanel(items, "Divider", Centered(0, 2), theme.onPanelMuted);
  // The line is decoration: it takes no presses, so drags across it still reach the list.
  divider.GetComponent<engine::Image>()->SetRaycastTarget(false);
  divider.SetOpacity(0.35f);
  SetLayoutSize(divider, -1, 2).SetMinHeight(2);
  auto& logout = AddMenuRow(items, "Выйти", icon::kLogout, theme.dangerOnPanel, theme);
  // Goes straight to the controller; unlike the entries above, this handler does not hide the menu
  // itself.
  logout.onClick.Listen(side.Guard([sm] { sm->OnLogout(); }));
  root.SetActive(false);
  return side;
}

// Makes one equal-width button per item, with icon above caption. A press goes from the button to
// OnItemClick() with its index, and from there to the item's OnClick, where the caller's action is
// connected.
BottomMenuController& BuildBottomMenu(Node& parent, const Theme& theme, std::vector<MenuItem> items) {
  auto& bar = AddPanel(parent, "BottomMenu", BottomBar(theme.bottomMenuHeight), theme.surface);
  // A hairline above the bar parts it from the page over it.
  RectTransform lineRect = TopBar(2);
  auto& line = AddPanel(bar, "Line", lineRect, theme.divider);
  line.GetComponent<engine::Image>()->SetRaycastTarget(false);
  auto& content = bar.CreateChild("Content");
  // The panel moves its content 100 down once at start, into place.
  content.Rect() = RectTransform::Fill(0, -100, 0, 100);
  auto& group = content.AddComponent<engine::HorizontalLayoutGroup>();
  group.SetPadding({theme.spacing, theme.spacing, theme.spacing, theme.spacing});
  group.SetSpacing(theme.spacing);
  group.SetChildForceExpandWidth(true);
  group.SetChildForceExpandHeight(true);
  auto& panel = bar.AddComponent<BottomPanelController>();
  panel.ContentPart = &content;
  auto& menu = bar.AddComponent<BottomMenuController>();
  BottomMenuController* bm = &menu;
  for (size_t i = 0; i < items.size(); ++i) {
    auto& node = content.CreateChild("Item" + std::to_string(i));
    node.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
    // Equal shares, whatever the captions.
    SetLayoutSize(node, 0, -1, 1);
    // Items start dimmed, with nothing chosen. The menu dims through the CanvasGroup when a body
    // has one.
    node.AddComponent<engine::CanvasGroup>().SetAlpha(BottomMenuController::kUnselected);
    auto& column = node.AddComponent<engine::VerticalLayoutGroup>();
    column.SetChildAlignment(engine::ChildAlignment::MiddleCenter);
    column.SetChildControlWidth(true);
    column.SetChildControlHeight(true);
    column.SetChildForceExpandWidth(true);
    column.SetChildForceExpandHeight(false);
    auto& b = node.AddComponent<engine::Button>();
    AddIcon(node, "Icon", icon::ForMenuEntry(items[i].caption), theme.iconSize, theme.primary);
    AddText(node, "Text", items[i].caption,
            CaptionStyle(theme).Color(theme.primary).NoWrap().Align(engine::HAlign::Center));
    // The new entry's place in the list must equal i, since the button's handler finds it by that
    // number; so exactly one entry is added per round, in the order of the buttons.
    menu.items.push_back({});
    menu.items.back().body = &node;
    if (items[i].action) menu.items.back().OnClick.Listen(std::move(items[i].action));
    // Captures the index and not the entry: the list is still growing in later rounds.
    b.onClick.Listen(menu.Guard([bm, i] { bm->OnItemClick(static_cast<int>(i)); }));
  }
  return menu;
}

// A sheet at the bottom edge over a scrim that closes it. The buttons are not made here: the
// controller gets a container and a template to make them with. It is returned hidden.
SubMenuController& BuildSubMenu(Node& parent, const Theme& theme) {
  auto& root = parent.CreateChild("SubMenu");
  root.Rect() = RectTransform::Fill();
  root.AddComponent<Animator>();
  auto& sub = root.AddComponent<SubMenuController>();
  SubMenuController* sm = &sub;
  AddScrim(root, theme, sub.Guard([sm] { sm->Hide(); }));
  // Added after the scrim, so it lies above it and a press on the sheet does not close the menu.
  // Its height of 0 is replaced by the card's fitter.
  auto& sheet = AddPanel(root, "Sheet", BottomBar(0), theme.surface, theme.cornerRadius);
  MakeCard(sheet, theme);
  auto& buttons = AddColumn(sheet, "Buttons", theme);
  sub.ButtonsConteiner = &buttons;
  const Theme* th = &theme;
  // Runs whenever the controller needs a button, long after this function has returned, and so
  // holds the theme by pointer. Captions come from the data and may be long, so the button is
  // fitted to them.
  sub.buttonTemplate = [th](Node& container, const std::string& title) -> engine::Button& {
    return FitButtonToCaption(AddButton(container, title, title, *th, false), *th);
  };
  root.SetActive(false);
  return sub;
}

InfoPopup& BuildInfoPopup(Node& parent, const Theme& theme) {
  auto& root = parent.CreateChild("InfoPopup");
  root.Rect() = RectTransform::Fill();
  // No handler is passed: a tap beside the card is swallowed but closes nothing, so the user has
  // to answer with a button.
  AddScrim(root, theme);
  auto& body = AddCard(root, theme);
  auto& title = AddText(body, "Title", "", TitleStyle(theme).Align(engine::HAlign::Center));
  auto& text = AddScrollText(body, "Text", "", BodyStyle(theme).Align(engine::HAlign::Center));
  auto& picture = body.CreateChild("Picture");
  picture.AddComponent<engine::Image>().SetPreserveAspect(true);
  // Keeps its size in a capped card: the text gives way.
  SetLayoutSize(picture, -1, theme.popupWidth / 2).SetMinHeight(theme.popupWidth / 2);
  picture.SetActive(false);
  auto& row = AddButtonRow(body, theme);
  auto& second = AddButton(row, "SecondBtn", "Отмена", theme, false);
  auto& main = AddButton(row, "MainBtn", "OK", theme, true);
  auto& popup = root.AddComponent<InfoPopup>();
  popup.Body = &body;
  popup.Title = &title;
  popup.InfoText = &text;
  // The popup changes these captions itself, so it needs the labels inside the buttons;
  // AddButton() returns the button and names its label "Text".
  popup.MainBtnTitle = main.GetNode().Find("Text")->GetComponent<engine::Label>();
  popup.SecondBtnTitle = second.GetNode().Find("Text")->GetComponent<engine::Label>();
  popup.SecondBtn = &second.GetNode();
  popup.ContentImage = &picture;
  // The requests' sizes (900 by default) are for a 1920-high canvas.
  popup.bodyScale = 1280.0f / 1920.0f;
  popup.bodyMaxHeight = theme.popupMaxHeight;
  InfoPopup* p = &popup;
  main.onClick.Listen(popup.Guard([p] { p->PressMainBtn(); }));
  second.onClick.Listen(popup.Guard([p] { p->PressSecondBtn(); }));
  // Hidden once everything is wired, so the popup never shows with empty texts while it is built.
  root.SetActive(false);
  return popup;
}

// Title and scrolling text with buttons to close or answer. A tap beside the card closes it too,
// unlike the info popup, so the component is created before the scrim whose handler it guards.
MessagePopup& BuildMessagePopup(Node& parent, const Theme& theme) {
  auto& root = parent.CreateChild("MessagePopup");
  root.Rect() = RectTransform::Fill();
  auto& popup = root.AddComponent<MessagePopup>();
  MessagePopup* p = &popup;
  AddScrim(root, theme, popup.Guard([p] { p->Hide(); }));
  auto& body = AddCard(root, theme);
  auto& title = AddText(body, "Title", "", TitleStyle(theme).Align(engine::HAlign::Center));
  auto& text = AddScrollText(body, "Text", "", BodyStyle(theme));
  auto& row = AddButtonRow(body, theme);
  auto& close = AddButton(row, "CloseBtn", "Закрыть", theme, false);
  auto& answer = AddButton(row, "AnswerBtn", "Ответить", theme, true);
  popup.Body = &body;
  popup.Tittle = &title;
  popup.InfoText = &text;
  // The same reduction from a 1920-high canvas as in the info popup.
  popup.bodyScale = 1280.0f / 1920.0f;
  popup.bodyMaxHeight = theme.popupMaxHeight;
  close.onClick.Listen(popup.Guard([p] { p->Hide(); }));
  answer.onClick.Listen(popup.Guard([p] { p->Answer(); }));
  root.SetActive(false);
  return popup;
}

// A full-size layer that takes presses while it shows, so what lies under it cannot be used. It is
// kept out of its parent's layout and can be put over a page, a card or a column without moving
// their content.
engine::Node& BuildLoadingIndicator(Node& parent, const Theme& theme) {
  auto& root = AddPanel(parent, "Preloader", RectTransform::Fill(), theme.loaderScrim);
  KeepOutOfLayout(root);
  // A card and a row of their own sizes in the middle, so they stay centred over a parent of any
  // size (smaller ones included).
  const float dot = theme.loaderDot, gap = theme.loaderGap;
  // Three dots have two gaps between them: with dots of 20 and gaps of 10 the row is 80 wide. The
  // card adds one padding on each side of that.
  const float rowWidth = 3 * dot + 2 * gap;
  auto& card = AddPanel(root, "Card", Centered(rowWidth + 2 * theme.padding, dot + 2 * theme.padding),
                        theme.surface, theme.cornerRadius);
  card.GetComponent<engine::Image>()->SetRaycastTarget(false);
  auto& row = root.CreateChild("Dots");
  row.Rect() = Centered(rowWidth, dot);
  CentredRow(row, gap);
  AddDots(row, root.AddComponent<LoadingDots>(), dot, theme.primary);
  return root;
}

PopupBase& BuildInitAppPopup(Node& parent, const Theme& theme) {
  auto& root = AddPanel(parent, "InitAppPopup", RectTransform::Fill(), theme.panel);
  // The name stands above the middle, where the loading indicator is.
  const float below = 2 * (theme.loaderDot + 2 * theme.padding + 2 * theme.spacing);
  auto& column = root.AddComponent<engine::VerticalLayoutGroup>();
  // The column centres the name in what the bottom padding leaves, so the name rises by half of
  // that padding: loaderDot + 2 * padding + 2 * spacing. The loader's card reaches up just
  // loaderDot / 2 + padding from the middle, which leaves a gap for the name between the two.
  column.SetPadding({2 * theme.padding, 2 * theme.padding, 0, below});
  column.SetChildAlignment(engine::ChildAlignment::MiddleCenter);
  column.SetChildForceExpandHeight(false);
  // The indicator first, so its scrim dims nothing of the name drawn after it.
  BuildLoadingIndicator(root, theme);
  TextStyle name = TitleStyle(theme).Color(theme.onPanel).Align(engine::HAlign::Center);
  name.size = theme.brandSize;
  AddText(root, "Title", "Lumora", name);
  auto& popup = root.AddComponent<PopupBase>(PopupBase::PopupType::InitApp);
  root.SetActive(false);
  return popup;
}

// Picture, text and two buttons over a scrim. The scrim and the close button both go through
// PressClose(), so either way of leaving is handled alike.
BannerPopup& BuildBannerPopup(Node& parent, const Theme& theme) {
  auto& root = parent.CreateChild("BannerPopup");
  root.Rect() = RectTransform::Fill();
  auto& popup = root.AddComponent<BannerPopup>();
  BannerPopup* p = &popup;
  AddScrim(root, theme, popup.Guard([p] { p->PressClose(); }));
  auto& body = AddCard(root, theme);
  auto& picture = body.CreateChild("Picture");
  picture.AddComponent<engine::Image>().SetPreserveAspect(true);
  // Gives way to the text when the card is capped.
  SetLayoutSize(picture, -1, 480).SetMinHeight(0);
  auto& text = AddScrollText(body, "TextBlock", "", BodyStyle(theme).Align(engine::HAlign::Center));
  auto& row = AddButtonRow(body, theme);
  auto& close = AddButton(row, "CloseBtn", "Закрыть", theme, false);
  auto& action = AddButton(row, "ActionBtn", "Подробнее", theme, true);
  popup.Picture = &picture;
  popup.Text = &text;
  // The block is the scroll view around the text, while Text is the label inside it;
  // AddScrollText() returns just the label, so the view is looked up by its name.
  popup.TextBlock = body.Find("TextBlock");
  popup.ActionBtn = &action.GetNode();
  action.onClick.Listen(popup.Guard([p] { p->PressAction(); }));
  close.onClick.Listen(popup.Guard([p] { p->PressClose(); }));
  root.SetActive(false);
  return popup;
}

// Builds a sheet that slides up from the bottom edge with a roller of lines and a button to
// finish. Three components share the work: the panel controller moves the sheet, the snap stops
// the roller on a line, and the picker holds the data and points at both others.
PickerDataController& BuildPicker(Node& parent, std::string name, std::vector<PickerData> data,
                                  const Theme& theme) {
  // What the card's column comes to: padding, the roller, spacing, the button, padding.
  const float height = theme.pickerViewHeight + theme.buttonHeight + 2 * theme.padding + theme.spacing;
  // The name is copied here because "Panel" is added to it. The sheet starts with the computed
  // height, which the card's fitter should arrive at as well.
  auto& panelNode = AddPanel(parent, name + "Panel", BottomBar(height), theme.surface, theme.cornerRadius);
  KeepOutOfLayout(panelNode);
  MakeCard(panelNode, theme);
  auto& panel = panelNode.AddComponent<PickerPanelController>();
  panel.showY = 0;
  // With a view of 300, a button of 80, padding 24 and spacing 16 the height is 444. A part added
  // to the card must be added to that sum too, or the hidden sheet would show a strip at the
  // bottom edge.
  panel.hideY = height;  // below the bottom edge
  panelNode.Rect().anchoredPosition.y = panel.hideY;
  // The line under the centre of the roller, behind it.
  RectTransform markRect = TopBar(theme.pickerItemHeight);
  // Centres the mark on the roller, which starts one padding below the card's top. With padding
  // 24, a view of 300 and lines of 60 the mark starts at 24 + 120 = 144, and its middle at 174 is
  // that of the roller.
  markRect.anchoredPosition.y = theme.padding + (theme.pickerViewHeight - theme.pickerItemHeight) / 2;
  markRect.sizeDelta.x = -2 * theme.padding;
  auto& mark = AddPanel(panelNode, "Centre", markRect, theme.secondary, theme.cornerRadius);
  mark.GetComponent<engine::Image>()->SetRaycastTarget(false);
  // The card's column must not place the mark as another row; it lies behind the roller at a fixed
  // spot.
  KeepOutOfLayout(mark);
  engine::ScrollRect* scroll = nullptr;
  // The roller's height is known before the first layout: the lines' padding is read from it.
  auto& content = AddScrollList(panelNode, "Roller", TopBar(theme.pickerViewHeight), theme, &scroll);
  SetLayoutSize(scroll->GetNode(), -1, theme.pickerViewHeight).SetMinHeight(theme.pickerViewHeight);
  auto& lines = *content.GetComponent<engine::VerticalLayoutGroup>();
  // The lines must follow each other at exactly pickerItemHeight, the step the snap is given; the
  // list's usual spacing would make each step longer than that.
  lines.SetSpacing(0);
  lines.SetPadding({0, 0, 0, 0});
  // Sits on the view, next to the ScrollRect it works with; the same content node serves as what
  // is moved and as the holder of the lines.
  auto& snap = scroll->GetNode().AddComponent<ScrollSnap>();
  snap.scroll = scroll;
  snap.content = &content;
  snap.holder = &content;
  snap.itemSize = theme.pickerItemHeight;
  auto& done = AddButton(panelNode, "DoneBtn", "Готово", theme, true);
  PickerPanelController* pp = &panel;
  done.onClick.Listen(panel.Guard([pp] { pp->Hide(); }));

  auto& picker = panelNode.AddComponent<PickerDataController>();
  // The picker fills the same content the snap scrolls, and its line height must equal the snap's
  // itemSize.
  picker.conteiner = &content;
  picker.rooler = &snap;
  picker.panelController = &panel;
  picker.itemHeight = theme.pickerItemHeight;
  picker.grayColor = theme.textMuted;
  picker.darkColor = theme.text;
  picker.data = std::move(data);
  return picker;
}

// A bordered box that opens a picker and has room for the chosen text. It keeps a pointer to the
// picker, which therefore has to be built first and to live as long as the button.
PickerBtn& BuildPickerButton(Node& parent, std::string name, PickerDataController& picker,
                             const Theme& theme) {
  auto& node =
      AddPanel(parent, std::move(name), Centered(theme.popupWidth - 2 * theme.padding, theme.buttonHeight),
               theme.surface, theme.cornerRadius);
  node.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  auto& element = node.AddComponent<engine::LayoutElement>();
  element.SetPreferredHeight(theme.buttonHeight);
  node.AddComponent<engine::Button>();
  auto& label = AddLabel(node, "Text", "",
                         ui::TextStyle{.size = theme.bodySize,
                                       .color = theme.textMuted,
                                       .h = engine::HAlign::Left,
                                       .v = engine::VAlign::Middle},
                         RectTransform::Fill(theme.padding, 0, theme.padding, 0));
  auto& btn = node.AddComponent<PickerBtn>();
  btn.Text = &label;
  btn.Picker = &picker;
  return btn;
}

// A bottom sheet with a counter, a list of toggles and a button to finish. Unlike the picker its
// height is not fixed: it grows with the number of rows up to 60 percent of a 1280-high canvas,
// which is 768, and the list scrolls from there on.
MultiSelectPanel& BuildMultiSelect(Node& parent, std::string name, std::vector<PickerData> data,
                                   const Theme& theme) {
  const float maxHeight = 1280 * 0.6f;
  auto& panelNode = AddPanel(parent, name + "Panel", BottomBar(maxHeight), theme.surface, theme.cornerRadius);
  KeepOutOfLayout(panelNode);
  MakeCard(panelNode, theme, maxHeight);
  auto& panel = panelNode.AddComponent<PickerPanelController>();
  panel.showY = 0;
  // The real height may be less than the limit, so sliding by the full limit hides the sheet
  // whatever the number of rows.
  panel.hideY = maxHeight;  // never taller than that
  panelNode.Rect().anchoredPosition.y = maxHeight;
  auto& counter = AddText(panelNode, "Counter", "", BodyStyle(theme).Align(engine::HAlign::Center));
  // Given no size of its own, so the list can shrink when the card reaches its limit and the
  // counter and button keep their places.
  auto& content = AddScrollList(panelNode, "Scroll", TopBar(0), theme);
  content.GetComponent<engine::VerticalLayoutGroup>()->SetPadding({0, 0, 0, 0});
  auto& done = AddButton(panelNode, "DoneBtn", "Готово", theme, true);
  PickerPanelController* pp = &panel;
  done.onClick.Listen(panel.Guard([pp] { pp->Hide(); }));

  auto& list = panelNode.AddComponent<MultiSelectPanel>();
  list.SetPanel(&panel);
  list.conteiner = &content;
  list.selectedAmountField = &counter;
  const Theme* th = &theme;
  // Makes one row, named by the item's id, with the toggle on the row itself so that a press
  // anywhere on it counts. It holds the theme by pointer because rows can be made after this
  // function has returned.
  list.itemTemplate = [th](Node& container, const PickerData& item) -> MultiSelectListItem& {
    auto& node =
        AddPanel(container, item.id, Centered(0, th->multiItemHeight), th->secondary, th->cornerRadius);
    node.AddComponent<engine::LayoutElement>().SetPreferredHeight(th->multiItemHeight);
    auto& toggle = node.AddComponent<engine::Toggle>();
    RectTransform markRect;
    markRect.anchorMin = markRect.anchorMax = {1, 0.5f};
    markRect.pivot = {1, 0.5f};
    markRect.anchoredPosition = {-th->padding, 0};
    markRect.sizeDelta = {36, 36};
    // A radius of 18 on a box of 36 makes a circle. The label ends 80 before the right edge, which
    // clears the mark as long as the theme's padding is at most 44.
    auto& mark = AddPanel(node, "Check", markRect, th->primary, 18);
    toggle.SetCheckmark(&mark);
    auto& label = AddLabel(node, "Text", item.Text,
                           ui::TextStyle{.size = th->bodySize,
                                         .color = th->onSecondary,
                                         .h = engine::HAlign::Left,
                                         .v = engine::VAlign::Middle},
                           RectTransform::Fill(th->padding, 0, 80, 0));
    auto& li = node.AddComponent<MultiSelectListItem>();
    li.toggle = &toggle;
    li.Text = &label;
    return li;
  };
  // Has to come last: making the rows needs the template, the container and the counter set above.
  list.AddNewData(std::move(data));
  return list;
}

// Builds the hub first, then the panels, menus and popups inside it, and finally connects them.
// Pages are not built here; the caller adds them to parts.pages. Later siblings lie over earlier
// ones, so the order of these calls also decides what covers what.
ShellParts BuildShell(Node& root, const Theme& theme, std::vector<MenuItem> bottomItems,
                      std::vector<MenuItem> sideItems) {
  ShellParts parts;
  parts.hub = &BuildHub(root, theme);
  Node& ui = parts.hub->GetNode();
  parts.pages = ui.Find("Pages");
  parts.popups = ui.Find("Popups");
  parts.topPanel = &BuildTopPanel(ui, theme);
  parts.bottomMenu = &BuildBottomMenu(ui, theme, std::move(bottomItems));
  parts.sideMenu = &BuildSideMenu(ui, theme, std::move(sideItems));
  parts.subMenu = &BuildSubMenu(ui, theme);
  // BuildHub() made the popup layer before the panels and menus, so it is moved to the end to lie
  // over them.
  parts.popups->SetAsLastSibling();
  parts.messagePopup = &BuildMessagePopup(*parts.popups, theme);
  parts.bannerPopup = &BuildBannerPopup(*parts.popups, theme);
  parts.initPopup = &BuildInitAppPopup(*parts.popups, theme);
  // Built last of the popups, so a message or a question can appear above another open popup.
  parts.infoPopup = &BuildInfoPopup(*parts.popups, theme);
  parts.topPanel->SideMenu = parts.sideMenu;
  parts.hub->TopPanel = parts.topPanel;
  // The start-up popup is not entered in this list; the caller reaches it through parts.initPopup.
  parts.hub->popups = {parts.messagePopup, parts.bannerPopup, parts.infoPopup};
  parts.hub->infoPopup = parts.infoPopup;
  // Runs when the hub's panel and popups are set, so that it finds them complete.
  parts.hub->Collect();
  return parts;
}

}  // namespace lumora::ui

namespace lumora {

// A popup with fixed title and text and a button to close it. It is not registered with a hub
// here: the caller has to add the returned popup to the hub's list. It comes back hidden.
PopupBase& BuildSimplePopup(engine::Node& popups, PopupBase::PopupType type, const std::string& title,
                            const std::string& text, const ui::Theme& theme) {
  std::string name(PopupBase::PopupTypeName(type));
  // Keeps the ending from being doubled: "Help" would become "HelpPopup", while a name that
  // already ends in "Popup" stays as it is.
  if (!name.ends_with("Popup")) name += "Popup";
  auto& node = popups.CreateChild(name);
  node.Rect() = engine::RectTransform::Fill();
  // The node itself is the dark layer and takes presses beside the card without closing the popup.
  node.AddComponent<engine::Image>(theme.scrim);
  auto& body = ui::AddCard(node, theme);
  ui::AddText(body, "Title", title, ui::TitleStyle(theme).Align(engine::HAlign::Center));
  ui::AddScrollText(body, "Text", text, ui::BodyStyle(theme).Align(engine::HAlign::Center));
  auto& popup = node.AddComponent<PopupBase>(type);
  auto& close = ui::AddButton(body, "CloseBtn", "Закрыть", theme);
  // The reference is to the component, which outlives this function; the guard covers the time
  // after the component is gone.
  close.onClick.Listen(popup.Guard([&popup] { popup.Hide(); }));
  node.SetActive(false);
  return popup;
}

}  // namespace lumora
