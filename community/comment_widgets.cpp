#include "community/comment_widgets.h"

#include "community/add_comment_popup.h"
#include "community/user_comment_controller.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/builders.h"

namespace lumora::comments_ui {

namespace {

engine::RectTransform Box(engine::Vec2 anchor, engine::Vec2 pos, engine::Vec2 size) {
  engine::RectTransform r;
  r.anchorMin = r.anchorMax = anchor;
  r.pivot = anchor;
  r.anchoredPosition = pos;
  r.sizeDelta = size;
  return r;
}

// A row across the parent at a distance from its top.
engine::RectTransform Row(float left, float top, float right, float height) {
  engine::RectTransform r;
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0, 0};
  r.anchoredPosition = {left, top};
  r.sizeDelta = {-left - right, height};
  return r;
}

ImageLoader& AddAvatar(engine::Node& parent, const engine::RectTransform& rect) {
  auto& node = parent.CreateChild("Avatar");
  node.Rect() = rect;
  auto& image = node.AddComponent<engine::Image>();
  image.SetCornerRadius(rect.sizeDelta.x / 2);
  return node.AddComponent<ImageLoader>();
}

}  // namespace

UserCommentController& BuildCommentLine(engine::Node& container, const ui::Theme& theme, bool answer, bool photo,
                                        engine::Node* viewport) {
  auto& line = container.CreateChild(answer ? "Answer" : "Comment");
  auto& element = line.AddComponent<engine::LayoutElement>();
  element.SetPreferredHeight(kLineHeight);
  element.SetMinHeight(kLineHeight);
  UserCommentController& c =
      photo ? line.AddComponent<UserPhotoCommentController>() : line.AddComponent<UserCommentController>();

  auto& body = line.CreateChild("Body");
  body.Rect() = engine::RectTransform::Fill(answer ? kAnswerIndent : 0, 0, 0, 0);
  body.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  auto& answerBg = ui::AddPanel(body, "AnswerBg", engine::RectTransform::Fill(), engine::Color{246, 243, 252, 255}, theme.cornerRadius);
  answerBg.SetActive(false);
  auto& adminBg =
      ui::AddPanel(body, "AdminBg", engine::RectTransform::Fill(), engine::Color{255, 236, 179, 255}, theme.cornerRadius);
  adminBg.SetActive(false);

  ImageLoader& avatar = AddAvatar(body, Box({0, 0}, {16, 16}, {72, 72}));
  auto& avatarBtn = avatar.GetNode().AddComponent<engine::Button>();
  avatarBtn.onClick.Listen(c.Guard([&c] { c.OnOpenProfile(); }));

  auto& name = ui::AddLabel(body, "Name", "", theme.bodySize - 2, theme.text, engine::HAlign::Left,
                            engine::VAlign::Middle, Row(104, 12, 96, 40));
  name.SetBold(true);
  name.SetMaxLines(1);
  name.SetRichText(false);
  auto& nameBtn = name.GetNode().AddComponent<engine::Button>();
  nameBtn.onClick.Listen(c.Guard([&c] { c.OnOpenProfile(); }));

  auto& options = ui::AddPanel(body, "OptionsBtn", Box({1, 0}, {-12, 10}, {76, 52}), theme.secondary, theme.cornerRadius);
  options.AddComponent<engine::Button>().onClick.Listen(c.Guard([&c] { c.OptionsClick(); }));
  ui::AddLabel(options, "Text", "•••", theme.captionSize, theme.onSecondary).SetBold(true);

  auto& text = ui::AddLabel(body, "Text", "", theme.captionSize + 2, theme.text, engine::HAlign::Left,
                            engine::VAlign::Top, engine::RectTransform::Fill(104, 58, 20, 54));
  text.SetWrap(true);
  text.SetMaxLines(3);
  text.SetRichText(false);
  text.SetTruncateVertically(true);

  auto& date = ui::AddLabel(body, "Date", "", theme.captionSize - 2, theme.textMuted, engine::HAlign::Left,
                            engine::VAlign::Middle, Box({0, 1}, {104, -10}, {300, 38}));
  date.SetMaxLines(1);

  auto& viewAll = ui::AddPanel(body, "ViewAllBtn", Box({1, 1}, {-12, -8}, {280, 42}), theme.secondary, theme.cornerRadius);
  viewAll.AddComponent<engine::Button>().onClick.Listen(c.Guard([&c] { c.ViewAll(); }));
  ui::AddLabel(viewAll, "Text", "Показать полностью", theme.captionSize - 2, theme.onSecondary);
  viewAll.SetActive(false);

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
  return c;
}

engine::Node& BuildCommentsHeader(engine::Node& container, const ui::Theme& theme) {
  auto& header = ui::AddPanel(container, "CommentsBlock", engine::RectTransform::Fill(), theme.surface, theme.cornerRadius);
  auto& element = header.AddComponent<engine::LayoutElement>();
  element.SetPreferredHeight(180);
  element.SetMinHeight(180);
  AddAvatar(header, Box({0, 0}, {16, 16}, {72, 72}));
  auto& text = ui::AddLabel(header, "Text", "", theme.captionSize + 2, theme.text, engine::HAlign::Left,
                            engine::VAlign::Middle, Row(104, 12, 16, 72));
  text.SetWrap(true);
  text.SetRichText(true);
  auto& write = ui::AddButton(header, "WriteBtn", "Написать комментарий", theme);
  write.GetNode().Rect() = Row(16, 100, 16, 66);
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
  auto& body = ui::AddPanel(node, "Body", ui::Centered(theme.popupWidth, 640), theme.surface, theme.cornerRadius);
  auto& title = ui::AddLabel(body, "Title", "Оставьте комментарий", theme.titleSize - 4, theme.text,
                             engine::HAlign::Center, engine::VAlign::Middle, Row(theme.padding, 20, theme.padding, 60));
  title.SetBold(true);

  auto& inputNode = ui::AddPanel(body, "Input", engine::RectTransform::Fill(theme.padding, 100, theme.padding, 140),
                                 theme.background, theme.cornerRadius / 2);
  auto& input = inputNode.AddComponent<engine::InputField>();
  input.SetLineType(engine::InputField::LineType::MultiLineNewline);
  auto& inputText = ui::AddLabel(inputNode, "Text", "", theme.captionSize + 2, theme.text, engine::HAlign::Left,
                                 engine::VAlign::Top, engine::RectTransform::Fill(16, 12, 16, 12));
  inputText.SetWrap(true);
  inputText.SetRichText(false);
  inputText.SetTruncateVertically(true);
  input.SetTextComponent(&inputText);
  auto& placeholder = ui::AddLabel(inputNode, "Placeholder", "Ваш комментарий", theme.captionSize + 2, theme.textMuted,
                                   engine::HAlign::Left, engine::VAlign::Top, engine::RectTransform::Fill(16, 12, 16, 12));
  input.SetPlaceholder(&placeholder.GetNode());

  auto& buttons = body.CreateChild("Buttons");
  buttons.Rect() = ui::BottomBar(theme.buttonHeight + 2 * theme.padding);
  auto& row = buttons.AddComponent<engine::HorizontalLayoutGroup>();
  row.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  row.SetSpacing(theme.spacing);
  auto& cancel = ui::AddButton(buttons, "CancelBtn", "Отмена", theme, false);
  auto& send = ui::AddButton(buttons, "SendBtn", "Отправить", theme);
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
