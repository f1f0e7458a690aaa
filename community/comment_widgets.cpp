#include "community/comment_widgets.h"

#include "community/add_comment_popup.h"
#include "community/user_comment_controller.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/builders.h"

namespace lumora::comments_ui {

namespace {

constexpr float kAvatar = 72;
constexpr float kInset = 16;
// Text starts right of the avatar.
constexpr float kTextLeft = kInset + kAvatar + kInset;

engine::RectTransform TopLeft() {
  engine::RectTransform r;
  r.anchorMin = r.anchorMax = {0, 0};
  r.pivot = {0, 0};
  return r;
}

// A child that starts hidden: it is hidden before its components are added, so they never
// enable (and never register with the scene) until it is shown.
engine::Node& AddHidden(engine::Node& parent, std::string name) {
  auto& node = parent.CreateChild(std::move(name));
  node.SetActive(false);
  node.Rect() = TopLeft();
  return node;
}

// A background over the whole parent, outside its layout.
void FillBackground(engine::Node& node, engine::Color color, float radius) {
  node.Rect() = engine::RectTransform::Fill();
  node.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  node.AddComponent<engine::Image>(color).SetCornerRadius(radius);
}

// The line's hidden parts get their look when first shown (UserCommentController::buildPart).
void BuildPart(UserCommentController& c, engine::Node& part) {
  const ui::Theme& theme = c.theme ? *c.theme : ui::DefaultTheme();
  if (&part == c.AnswerBg) {
    FillBackground(part, engine::Color{246, 243, 252, 255}, theme.cornerRadius);
  } else if (&part == c.AdminBg) {
    FillBackground(part, engine::Color{255, 236, 179, 255}, theme.cornerRadius);
  } else if (&part == c.ViewAllBtn) {
    // A link under the text, shown when the text is cut.
    part.AddComponent<engine::Image>().SetFillHidden(true);
    part.AddComponent<engine::LayoutElement>().SetPreferredHeight(40);
    auto& text = part.AddComponent<engine::Label>("Показать полностью", theme.captionSize, theme.primary);
    text.SetAlignment(engine::HAlign::Left, engine::VAlign::Middle);
    text.SetBold(true);
    part.AddComponent<engine::Button>().onClick.Listen(c.Guard([&c] { c.ViewAll(); }));
  }
}

// The avatar in the top-left corner, in the room the column's left padding keeps free.
ImageLoader& AddAvatar(engine::Node& parent) {
  auto& node = parent.CreateChild("Avatar");
  engine::RectTransform r = TopLeft();
  r.anchoredPosition = {kInset, kInset};
  r.sizeDelta = {kAvatar, kAvatar};
  node.Rect() = r;
  node.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
  node.AddComponent<engine::Image>().SetCornerRadius(kAvatar / 2);
  return node.AddComponent<ImageLoader>();
}

engine::VerticalLayoutGroup& AddColumnGroup(engine::Node& node, engine::Padding padding, float spacing) {
  auto& group = node.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding(padding);
  group.SetSpacing(spacing);
  group.SetChildForceExpandHeight(false);
  return group;
}

}  // namespace

UserCommentController& BuildCommentLine(engine::Node& container, const ui::Theme& theme, bool answer,
                                        bool photo, engine::Node* viewport) {
  auto& line = container.CreateChild(answer ? "Answer" : "Comment");
  line.Rect() = TopLeft();
  // Built hidden and shown once at the end: every part enables in one pass, and the parts that
  // start hidden never enable at all.
  line.SetActive(false);
  AddColumnGroup(line, {answer ? kAnswerIndent : 0, 0, 0, 0}, 0);
  UserCommentController& c =
      photo ? line.AddComponent<UserPhotoCommentController>() : line.AddComponent<UserCommentController>();

  // The body's height follows its text; the avatar keeps a minimum.
  auto& body = line.CreateChild("Body");
  body.Rect() = TopLeft();
  body.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  AddColumnGroup(body, {kTextLeft, 12, 12, kInset}, 6);
  body.AddComponent<engine::LayoutElement>().SetMinHeight(kAvatar + 2 * kInset);
  auto& answerBg = AddHidden(body, "AnswerBg");
  auto& adminBg = AddHidden(body, "AdminBg");

  ImageLoader& avatar = AddAvatar(body);
  auto& avatarBtn = avatar.GetNode().AddComponent<engine::Button>();
  avatarBtn.onClick.Listen(c.Guard([&c] { c.OnOpenProfile(); }));

  // Name, date and the actions button share the first row; the name takes what is left.
  auto& head = ui::AddRow(body, "Head", theme, 8);
  auto& name = ui::AddText(head, "Name", "",
                           ui::BodyStyle(theme).Bold().Align(engine::HAlign::Left, engine::VAlign::Middle));
  name.SetFontSize(theme.bodySize - 2);
  name.SetMaxLines(1);
  name.SetRichText(false);
  name.SetRaycastTarget(true);
  ui::SetLayoutSize(name.GetNode(), 0, -1, 1);
  auto& nameBtn = name.GetNode().AddComponent<engine::Button>();
  nameBtn.onClick.Listen(c.Guard([&c] { c.OnOpenProfile(); }));
  auto& date = ui::AddText(
      head, "Date", "", ui::CaptionStyle(theme).NoWrap().Align(engine::HAlign::Left, engine::VAlign::Middle));
  date.SetFontSize(theme.captionSize - 2);
  date.SetMaxLines(1);
  // The caption is drawn by the button's own node: one node less in every line.
  auto& options = ui::AddPanel(head, "OptionsBtn", TopLeft(), theme.secondary, theme.cornerRadius);
  ui::SetLayoutSize(options, 76, 48);
  auto& dots = options.AddComponent<engine::Label>("•••", theme.captionSize, theme.onSecondary);
  dots.SetAlignment(engine::HAlign::Center, engine::VAlign::Middle);
  dots.SetBold(true);
  options.AddComponent<engine::Button>().onClick.Listen(c.Guard([&c] { c.OptionsClick(); }));

  auto& text = ui::AddText(body, "Text", "", ui::BodyStyle(theme));
  text.SetFontSize(theme.captionSize + 2);
  text.SetMaxLines(3);
  text.SetRichText(false);

  auto& viewAll = AddHidden(body, "ViewAllBtn");

  c.NameText = &name;
  c.CommentText = &text;
  c.DateText = &date;
  c.Avatar = &avatar;
  c.ViewAllBtn = &viewAll;
  c.AnswerBg = &answerBg;
  c.AdminBg = &adminBg;
  c.Body = &body;
  c.Viewport = viewport;
  c.needPreloder = false;
  c.buildPart = &BuildPart;
  c.theme = &theme;
  line.SetActive(true);
  return c;
}

engine::Node& BuildCommentsHeader(engine::Node& container, const ui::Theme& theme) {
  auto& header = ui::AddPanel(container, "CommentsBlock", TopLeft(), theme.surface, theme.cornerRadius);
  AddColumnGroup(header, {kTextLeft, kInset, kInset, kInset}, 12);
  header.AddComponent<engine::LayoutElement>().SetMinHeight(kAvatar + 2 * kInset);
  AddAvatar(header);
  auto& text = ui::AddText(header, "Text", "",
                           ui::BodyStyle(theme).Align(engine::HAlign::Left, engine::VAlign::Middle));
  text.SetFontSize(theme.captionSize + 2);
  text.SetRichText(true);
  // Beside the avatar even when the note is one line.
  text.GetNode().AddComponent<engine::LayoutElement>().SetMinHeight(kAvatar);
  ui::AddButton(header, "WriteBtn", "Написать комментарий", theme);
  return header;
}

engine::Button& BuildMoreButton(engine::Node& container, const ui::Theme& theme) {
  return ui::AddButton(container, "MoreBtn", "Показать ещё", theme, false);
}

AddCommentPopupController& BuildAddCommentPopup(engine::Node& popups, const ui::Theme& theme) {
  auto& node = popups.CreateChild("AddCommentPopup");
  node.Rect() = engine::RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& fade = node.AddComponent<engine::CanvasGroup>();
  auto& popup = node.AddComponent<AddCommentPopupController>();
  // A column in the middle of the screen that sizes itself to what it holds.
  auto& body = ui::AddColumn(node, "Body", theme, theme.spacing,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  body.Rect().anchorMin = body.Rect().anchorMax = {0.5f, 0.5f};
  body.Rect().pivot = {0.5f, 0.5f};
  body.Rect().sizeDelta = {theme.popupWidth, 0};
  body.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  auto& title = ui::AddText(body, "Title", "Оставьте комментарий",
                            ui::TitleStyle(theme).Align(engine::HAlign::Center, engine::VAlign::Middle));
  title.SetFontSize(theme.titleSize - 4);

  // A fixed box: a long text scrolls out of it rather than growing the popup off the screen.
  auto& inputNode =
      ui::AddPanel(body, "Input", engine::RectTransform::Fill(), theme.background, theme.cornerRadius / 2);
  ui::SetLayoutSize(inputNode, -1, 380);
  auto& input = inputNode.AddComponent<engine::InputField>();
  input.SetLineType(engine::InputField::LineType::MultiLineNewline);
  auto& inputText = ui::AddLabel(inputNode, "Text", "",
                                 ui::TextStyle{.size = theme.captionSize + 2,
                                               .color = theme.text,
                                               .h = engine::HAlign::Left,
                                               .v = engine::VAlign::Top},
                                 engine::RectTransform::Fill(16, 12, 16, 12));
  inputText.SetWrap(true);
  inputText.SetRichText(false);
  inputText.SetTruncateVertically(true);
  input.SetTextComponent(&inputText);
  auto& placeholder = ui::AddLabel(inputNode, "Placeholder", "Ваш комментарий",
                                   ui::TextStyle{.size = theme.captionSize + 2,
                                                 .color = theme.textMuted,
                                                 .h = engine::HAlign::Left,
                                                 .v = engine::VAlign::Top},
                                   engine::RectTransform::Fill(16, 12, 16, 12));
  input.SetPlaceholder(&placeholder.GetNode());

  auto& buttons = ui::AddRow(body, "Buttons", theme);
  auto& cancel = ui::AddButton(buttons, "CancelBtn", "Отмена", theme, false);
  auto& send = ui::AddButton(buttons, "SendBtn", "Отправить", theme);
  // The two share the row.
  ui::SetLayoutSize(cancel.GetNode(), 0, theme.buttonHeight, 1);
  ui::SetLayoutSize(send.GetNode(), 0, theme.buttonHeight, 1);
  cancel.onClick.Listen(popup.Guard([&popup] { popup.CancelMessage(); }));

  popup.Title = &title;
  popup.CommentMessage = &input;
  popup.SendBtn = &send;
  // Fade in and out; the popup deactivates itself when the fade-out ends.
  popup.OnShowEvent.Listen(popup.Guard([&popup, &fade, &node] {
    fade.SetAlpha(0);
    engine::TweenSpec spec;
    spec.duration = popup.hideDuration;
    spec.apply = [&fade](float a) { fade.SetAlpha(a); };
    popup.Tween(std::move(spec));
    node.SetAsLastSibling();
  }));
  popup.OnHideEvent.Listen(popup.Guard([&popup, &fade] {
    engine::TweenSpec spec;
    spec.duration = popup.hideDuration;
    spec.apply = [&fade, from = fade.Alpha()](float t) { fade.SetAlpha(from * (1 - t)); };
    popup.Tween(std::move(spec));
  }));
  popup.Init();
  node.SetActive(false);
  return popup;
}

}  // namespace lumora::comments_ui
