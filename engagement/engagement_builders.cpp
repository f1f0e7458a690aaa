/*
 * Builds the node trees of the partner, about, bonus card, rating and tutorial screens in code and
 * ties them to their controllers. Each public builder adds the controller component, creates the
 * widgets, stores pointers to them in the controller's fields and routes clicks to its methods
 * through Guard. Page builders work inside the page's scroll content, popup builders add a
 * full-size node under the given parent. Parts that depend on data or on a step start inactive.
 * The partner list also gets templates, functions that make a category button or a card later, and
 * these hold the theme by reference, so the theme must outlive the page.
 */
#include "engagement/engagement_builders.h"

#include <string>

#include "engagement/partners.h"
#include "engagement/qr_code.h"
#include "engagement/rate_us.h"
#include "engagement/tutorial.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "ui/builders.h"
#include "ui/popup_base.h"
#include "ui/state_machine.h"

namespace lumora {
namespace {

using engine::HAlign;
using engine::Node;
using engine::RectTransform;

// Pages with a scroll area are filled inside it; a page without one takes the widgets directly.
Node& ContentOf(Node& page) {
  if (Node* c = page.Find("Scroll/Content")) return *c;
  return page;
}

// A picture in a layout group: fixed height, full width unless a width is given.
engine::Image& PictureBox(Node& parent, std::string name, float width, float height, const ui::Theme& theme) {
  auto& node = parent.CreateChild(std::move(name));
  node.Rect() = RectTransform::Fill();
  ui::SetLayoutSize(node, width, height);
  // A given width becomes both preferred and minimum width with no flexible share, so the picture
  // neither stretches nor gets squeezed by a long text beside it. Callers pass -1 to leave the
  // width to the layout.
  if (width > 0) ui::SetLayoutSize(node, width, height, 0).SetMinWidth(width);
  auto& image = node.AddComponent<engine::Image>(theme.surface);
  image.SetPreserveAspect(true);
  return image;
}

engine::Label& RichText(Node& parent, std::string name, const ui::TextStyle& style) {
  auto& label = ui::AddText(parent, std::move(name), "", style);
  // Markup in the text is interpreted instead of shown, so use this for texts that are meant to
  // carry it.
  label.SetRichText(true);
  return label;
}

// A card of a column: the theme's surface, corners and padding; its children stack.
Node& Card(Node& parent, std::string name, const ui::Theme& theme) {
  // The column's padding is the same on its four sides, in the order the layout takes them, so
  // content keeps clear of the rounded corners.
  auto& card = ui::AddColumn(parent, std::move(name), theme, theme.spacing,
                             {theme.padding, theme.padding, theme.padding, theme.padding});
  card.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  return card;
}

// A button whose height follows its caption, so a long caption wraps inside it.
engine::Button& GrowWithCaption(engine::Button& b, const ui::Theme& theme) {
  Node& n = b.GetNode();
  // -1 withdraws the button's fixed height, so that the layout group added next decides it from
  // the caption.
  if (auto* element = n.GetComponent<engine::LayoutElement>()) element->SetPreferredHeight(-1);
  auto& column = n.AddComponent<engine::VerticalLayoutGroup>();
  // Takes a line of text as 1.3 times its size and splits the rest of the normal height above and
  // below it. With a height of 100 and text size 40 that is (100 - 52) / 2 = 24, so a one-line
  // caption still gives 100 and two lines give 152.
  const float vertical = (theme.buttonHeight - theme.buttonTextSize * 1.3f) / 2;
  column.SetPadding({theme.padding, theme.padding, vertical, vertical});
  column.SetChildControlWidth(true);
  column.SetChildControlHeight(true);
  // Without this the group would stretch the caption over spare height; now it keeps its own
  // height and is centred.
  column.SetChildForceExpandHeight(false);
  column.SetChildAlignment(engine::ChildAlignment::MiddleCenter);
  if (Node* text = n.Find("Text"))
    if (auto* label = text->GetComponent<engine::Label>()) label->SetWrap(true);
  return b;
}

}  // namespace

// Lays out the category buttons above the partner cards. The first button is made here, the others
// and the cards by the two templates, which PartnersRequest can call once it has data.
PartnersRequest& BuildPartnersPage(Node& page, const ui::Theme& theme) {
  Node& content = ContentOf(page);
  auto& request = page.AddComponent<PartnersRequest>();
  auto& categories = ui::AddColumn(content, "Categories", theme);
  auto& firstRow = ui::AddRow(categories, "Row0", theme);
  // Captures nothing but the theme, so it can be copied into categoryTemplate and used after this
  // function has returned.
  auto makeButton = [&theme](Node& row, const std::string& name,
                             const std::string& title) -> engine::Button& {
    auto& b = GrowWithCaption(ui::AddButton(row, name, title, theme, false), theme);
    // Both buttons of a row take half of it, whatever their captions.
    ui::SetLayoutSize(b.GetNode(), 0, -1, 1).SetMinHeight(theme.buttonHeight);
    // The chosen category is marked by a bar under its caption.
    auto& hover = ui::AddPanel(b.GetNode(), "Hover", ui::BottomBar(6), theme.primary, 3);
    hover.AddComponent<engine::LayoutElement>().SetIgnoreLayout(true);
    hover.SetActive(false);
    return b;
  };
  request.AllPartnersBtn = &makeButton(firstRow, "All", "Все партнёры");
  request.AllPartnersBtn->onClick.Listen(request.Guard([r = &request] { r->ShowAllPartners(); }));
  request.CategoryConteiner = &categories;
  // Two buttons a row, so long category titles keep a readable width.
  request.categoryTemplate = [makeButton, &theme](Node& column, const std::string& title) -> engine::Button& {
    Node* row = nullptr;
    size_t rows = 0;
    for (const auto& child : column.Children()) {
      // Rows being destroyed or switched off may still be among the children; counting them would
      // put a button into a row that is about to vanish.
      if (child->IsDestroyPending() || !child->ActiveSelf()) continue;
      ++rows;
      row = child.get();
    }
    size_t inRow = 0;
    if (row)
      for (const auto& b : row->Children())
        if (!b->IsDestroyPending()) ++inRow;
    // rows is the number of live rows, so it is also the index for the new row's name.
    if (!row || inRow >= 2) row = &ui::AddRow(column, "Row" + std::to_string(rows), theme);
    return makeButton(*row, "Category", title);
  };

  auto& cards = ui::AddColumn(content, "Cards", theme);
  request.Conteiner = &cards;
  // Lives in the same column as the cards, so it takes their place when shown; code that clears
  // the column must spare it.
  ui::AddEmptyState(cards, "Empty", "Загляните позже или выберите другую категорию", theme,
                    "Партнёров пока нет")
      .SetActive(false);
  // Makes one card: the logo on the left at a fixed 160, the texts beside it. The caller gets the
  // PartnersField with its pointers set and its texts still empty.
  request.cardTemplate = [&theme](Node& container) -> PartnersField& {
    auto& row = ui::AddRow(container, "Partner", theme, theme.spacing,
                           {theme.padding, theme.padding, theme.padding, theme.padding});
    row.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
    auto& field = row.AddComponent<PartnersField>();
    // The button sits on the row itself, so a tap anywhere on the card counts, not just on the
    // logo.
    auto& tap = row.AddComponent<engine::Button>();
    tap.onClick.Listen(field.Guard([f = &field] { f->OnClick(); }));
    auto& logo = PictureBox(row, "Logo", 160, 160, theme);

    field.Pic = &logo.GetNode().AddComponent<ImageLoader>();
    field.Pic->keepOnDisable = true;
    auto& texts = ui::AddColumn(row, "Texts", theme, theme.spacing / 2);
    // The flexible share of 1 gives the texts the width that the fixed logo leaves over.
    ui::SetLayoutSize(texts, -1, -1, 1);
    field.descField = &RichText(texts, "Description", ui::BodyStyle(theme));
    field.discountField = &ui::AddText(texts, "Discount", "", ui::TitleStyle(theme).Color(theme.primary));
    return field;
  };
  return request;
}

// Builds the details of one partner as a single card that starts hidden. The labels are empty;
// PartnerInfo gets pointers to them and to the two buttons.
PartnerInfo& BuildPartnerInfo(Node& page, const ui::Theme& theme) {
  Node& content = ContentOf(page);
  auto& info = page.AddComponent<PartnerInfo>();
  auto& card = Card(content, "Partner", theme);
  // Moves the card above whatever the page's content already holds.
  card.SetAsFirstSibling();
  info.Content = &card;
  auto& logo = PictureBox(card, "Logo", -1, 360, theme);
  info.PartnerImage = &logo.GetNode().AddComponent<ImageLoader>();
  info.PartnerNameText = &ui::AddText(card, "Name", "", ui::TitleStyle(theme).Align(HAlign::Center));
  info.InfoText = &ui::AddText(card, "Info", "", ui::BodyStyle(theme));
  info.DateText = &ui::AddText(card, "Dates", "", ui::CaptionStyle(theme));
  auto& site = GrowWithCaption(ui::AddButton(card, "SiteBtn", "Сайт партнёра", theme, false), theme);
  site.onClick.Listen(info.Guard([i = &info] { i->OnClickSite(); }));
  // Despite its name this field holds the button's node and not a label, so switching it off
  // removes the whole button, as with GalleryBtn.
  info.SiteText = &site.GetNode();
  auto& gallery =
      GrowWithCaption(ui::AddButton(card, "GalleryBtn", "Фотографии партнёра", theme, false), theme);
  gallery.onClick.Listen(info.Guard([i = &info] { i->OpenGallery(); }));
  info.GalleryBtn = &gallery.GetNode();
  info.AdressText = &ui::AddText(card, "Address", "", ui::BodyStyle(theme));
  info.PhoneText = &ui::AddText(card, "Phone", "", ui::BodyStyle(theme));
  card.SetActive(false);
  return info;
}

// Builds the about page as one column of text cards, link buttons, a video picture and small
// print. The text cards and link captions start empty and are reached through the label pointers
// kept in AboutUsRequest.
AboutUsRequest& BuildAboutPage(Node& page, const ui::Theme& theme) {
  Node& content = ContentOf(page);
  auto& about = page.AddComponent<AboutUsRequest>();
  auto& body = ui::AddColumn(content, "Body", theme);
  about.Body = &body;
  // Returns the label for the text; the heading is fixed and needs no pointer.
  auto section = [&](const char* name, const char* heading) -> engine::Label& {
    auto& card = Card(body, name, theme);
    ui::AddText(card, "Heading", heading, ui::TitleStyle(theme));
    return ui::AddText(card, "Text", "", ui::BodyStyle(theme));
  };
  about.MissionText = &section("Mission", "Наша миссия");
  about.GoalText = &section("Goal", "Наша цель");
  about.AboutProjectText = &section("AboutProject", "О проекте");
  // Takes the click's action as a member function pointer. The outer lambda's references are used
  // only while the page is built; the click handler copies the controller's pointer and fn, so it
  // stays valid afterwards.
  auto button = [&](Node& parent, const char* name, const char* caption, void (AboutUsRequest::*fn)(),
                    bool primary = false) -> Node& {
    auto& b = GrowWithCaption(ui::AddButton(parent, name, caption, theme, primary), theme);
    b.onClick.Listen(about.Guard([a = &about, fn] { (a->*fn)(); }));
    return b.GetNode();
  };
  about.SiteBtn = &button(body, "SiteBtn", "", &AboutUsRequest::OpenUrl, true);
  // The caption is the button's child named "Text", the same one GrowWithCaption looks for.
  // Renaming it would break both, and the links below in the same way.
  about.UrlText = about.SiteBtn->Find("Text")->GetComponent<engine::Label>();
  // The three social links have a column of their own, so they can be addressed as a group.
  auto& social = ui::AddColumn(body, "Social", theme);
  about.YoutubeBtn = &button(social, "Youtube", "", &AboutUsRequest::OpenUrl_Y);
  about.YoutubeText = about.YoutubeBtn->Find("Text")->GetComponent<engine::Label>();
  about.TelegramBtn = &button(social, "Telegram", "", &AboutUsRequest::OpenUrl_T);
  about.TelegrammText = about.TelegramBtn->Find("Text")->GetComponent<engine::Label>();
  about.InstagramBtn = &button(social, "Instagram", "", &AboutUsRequest::OpenUrl_I);
  about.InstagramText = about.InstagramBtn->Find("Text")->GetComponent<engine::Label>();
  auto& video = PictureBox(body, "Video", -1, 360, theme);
  about.video = &video.GetNode().AddComponent<ImageLoader>();
  // The picture's node starts hidden on its own, independently of the video button below it.
  video.GetNode().SetActive(false);
  about.VideoBtn = &button(body, "VideoBtn", "Смотреть видео о проекте", &AboutUsRequest::PlayVideo);
  about.PrivacyBtn = &button(body, "PrivacyBtn", "Политика конфиденциальности", &AboutUsRequest::OpenPrivacy);
  about.AgreementBtn =
      &button(body, "AgreementBtn", "Пользовательское соглашение", &AboutUsRequest::OpenAgreement);
  about.UserAgreementText = &ui::AddText(body, "UserAgreement", "", ui::CaptionStyle(theme));
  about.AppVersion = &ui::AddText(body, "Version", "", ui::CaptionStyle(theme).Align(HAlign::Center));
  // Nothing but the loading indicator until the reply has filled the page.
  body.SetActive(false);
  return about;
}

// Builds the card with a QR code, a bar code, the code as text and a notice. The renderer is kept
// as a pointer, so it must outlive the page.
BonusCardPage& BuildBonusCardPage(Node& page, engine::Renderer& renderer, const ui::Theme& theme) {
  Node& content = ContentOf(page);
  auto& bonus = page.AddComponent<BonusCardPage>();
  bonus.renderer = &renderer;
  auto& card = Card(content, "Card", theme);
  ui::AddText(card, "Heading", "Покажите карту на кассе партнёра",
              ui::BodyStyle(theme).Align(HAlign::Center));
  bonus.QRCodeImage = &PictureBox(card, "QR", -1, 480, theme);
  bonus.BarCodeImage = &PictureBox(card, "BarCode", -1, 240, theme);
  // The bar code may be stretched to the width of its box, since its information lies in the
  // relative widths of the bars. The QR code above keeps its proportions, because its modules must
  // stay square.
  bonus.BarCodeImage->SetPreserveAspect(false);
  // The field is a list, so the label is appended and not assigned.
  bonus.BarCodeText.push_back(
      &ui::AddText(card, "BarCodeText", "", ui::TitleStyle(theme).Align(HAlign::Center)));
  bonus.notice = &ui::AddText(card, "Notice", "Коды карты появятся после загрузки главной страницы.",
                              ui::CaptionStyle(theme).Align(HAlign::Center));
  return bonus;
}

// Builds the rating popup: five stars, a feedback form that starts hidden, and a row with the
// close and rate buttons. PopupBase and RateUsPopup sit on the same node; the events at the end
// switch between the rating view and the feedback view.
RateUsPopup& BuildRateUsPopup(Node& popups, const ui::Theme& theme) {
  auto& node = popups.CreateChild("RateUsPopup");
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& popup = node.AddComponent<PopupBase>(PopupBase::PopupType::RateUs);
  auto& rate = node.AddComponent<RateUsPopup>();
  rate.popup = &popup;
  auto& body = ui::AddCard(node, theme);
  ui::AddText(body, "Title", "Оцените нас", ui::TitleStyle(theme).Align(HAlign::Center));
  ui::AddText(body, "Text", "Нравится приложение? Поставьте оценку",
              ui::BodyStyle(theme).Align(HAlign::Center));
  auto& stars = ui::AddRow(body, "Stars", theme);
  const ui::TextStyle starStyle{
      .size = 88, .color = theme.secondary, .wrap = false, .h = HAlign::Center, .v = engine::VAlign::Middle};
  for (int i = 0; i < 5; ++i) {
    auto& star = stars.CreateChild("Star" + std::to_string(i));
    star.Rect() = RectTransform::Fill();
    // Equal flexible shares divide the row's width evenly among the stars.
    ui::SetLayoutSize(star, -1, 110, 1);
    star.AddComponent<engine::Image>(theme.surface);
    // i is captured by value, so each star reports its own index, 0 to 4; capturing a reference
    // would leave it dangling after the loop.
    star.AddComponent<engine::Button>().onClick.Listen(rate.Guard([r = &rate, i] { r->OnStarClicked(i); }));
    ui::AddLabel(star, "Off", "★", starStyle);
    // The same glyph twice, muted and gold. Only the gold one goes into allStars, so lighting a
    // star means switching that node on, and the muted one stays underneath.
    auto& lit = ui::AddLabel(star, "On", "★", starStyle.Color({245, 180, 0, 255}));
    rate.allStars[static_cast<size_t>(i)] = &lit.GetNode();
  }
  auto& feedback = ui::AddColumn(body, "Feedback", theme);
  ui::AddText(feedback, "Prompt", "Расскажите, что нам улучшить:", ui::BodyStyle(theme));
  auto& fieldNode = feedback.CreateChild("Field");
  fieldNode.Rect() = RectTransform::Fill();
  ui::SetLayoutSize(fieldNode, -1, theme.buttonHeight * 2);
  fieldNode.AddComponent<engine::Image>(theme.background).SetCornerRadius(theme.cornerRadius);
  auto& field = fieldNode.AddComponent<engine::InputField>();
  const ui::TextStyle fieldStyle{.size = theme.bodySize, .color = theme.text};
  // Text and placeholder have the same insets, so the hint stands exactly where typing begins.
  auto& text = ui::AddLabel(fieldNode, "Text", "", fieldStyle,
                            RectTransform::Fill(theme.padding, 12, theme.padding, 12));
  auto& hint = ui::AddLabel(fieldNode, "Placeholder", "Ваш отзыв", fieldStyle.Color(theme.textMuted),
                            RectTransform::Fill(theme.padding, 12, theme.padding, 12));
  field.SetTextComponent(&text);
  field.SetPlaceholder(&hint.GetNode());
  field.SetLineType(engine::InputField::LineType::MultiLineNewline);
  // Longer feedback cannot be typed: the field stops at 1000 characters.
  field.SetCharacterLimit(1000);
  rate.TextMessage = &field;
  auto& send = ui::AddButton(feedback, "SendBtn", "Отправить отзыв", theme);
  send.onClick.Listen(rate.Guard([r = &rate] { r->SendFeedback(); }));
  feedback.SetActive(false);

  auto& buttons = ui::AddButtonRow(body, theme);
  auto& close = ui::AddButton(buttons, "CloseBtn", "Закрыть", theme, false);
  close.onClick.Listen(rate.Guard([r = &rate] { r->OnCloseClicked(); }));
  auto& rateBtn = ui::AddButton(buttons, "RateBtn", "Оценить", theme);
  rateBtn.onClick.Listen(rate.Guard([r = &rate] { r->OnRateUsClicked(); }));
  // The form replaces the rate button while the close button stays. The row lost a child, so its
  // layout is marked to be worked out again.
  rate.OnShowFeedback.Listen(rate.Guard([f = &feedback, b = &buttons, rb = &rateBtn.GetNode()] {
    f->SetActive(true);
    rb->SetActive(false);
    b->MarkLayoutDirty();
  }));
  // The popup is one node that is shown again and again, so each showing must undo the feedback
  // view left from the last time before Init runs.
  popup.OnShow.Listen(rate.Guard([r = &rate, f = &feedback, rb = &rateBtn.GetNode()] {
    f->SetActive(false);
    rb->SetActive(true);
    r->Init();
  }));
  // Last, once the tree and its events are complete: the popup waits hidden until it is shown.
  node.SetActive(false);
  return rate;
}

namespace {

// Mr. Orrin: a round purple head with two eyes and a smile, drawn from discs.
void BuildMascot(Node& parent, const ui::Theme& theme) {
  auto& holder = parent.CreateChild("Orrin");
  holder.Rect() = RectTransform::Fill();
  ui::SetLayoutSize(holder, 160, 160);
  // Anchors and pivot share one corner, so x and y are the disc's offsets from that corner of the
  // holder. A corner radius of half the side turns the square panel into a circle.
  auto disc = [&holder](const char* name, float x, float y, float side, engine::Color c) {
    RectTransform r;
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = {x, y};
    r.sizeDelta = {side, side};
    ui::AddPanel(holder, name, r, c, side / 2);
  };
  // The head comes first so that the rest lies on it. Within its 160 the eyes span 36 to 72 and 88
  // to 124, leaving 36 on either side, and the last disc is centred at 68 + 12 = 80.
  disc("Head", 0, 0, 160, theme.primary);
  disc("EyeL", 36, 44, 36, theme.onPrimary);
  disc("EyeR", 88, 44, 36, theme.onPrimary);
  disc("PupilL", 48, 56, 14, theme.panel);
  disc("PupilR", 100, 56, 14, theme.panel);
  disc("Beak", 68, 92, 24, {245, 180, 0, 255});
}

// One hint. state names the node and the state in the machine and is what onNext receives; next is
// the caption of the button that moves on.
struct HintStep {
  const char* state;
  const char* text;
  const char* next;
};

// Builds one hidden view with a full-size node for each hint and registers the nodes with a
// StateMachine, which is written to machine, a pointer field of the controller. The skip button
// does the same in each hint, the next button passes on its hint's name.
Node& BuildHintView(Node& parent, const char* name, const std::vector<HintStep>& hints,
                    const ui::Theme& theme, StateMachine*& machine, TutorialController& tutorial,
                    const std::function<void(const std::string& state)>& onNext,
                    const std::function<void()>& onSkip) {
  auto& view = parent.CreateChild(name);
  view.Rect() = RectTransform::Fill();
  machine = &view.AddComponent<StateMachine>();
  for (const auto& h : hints) {
    auto& state = view.CreateChild(h.state);
    state.Rect() = RectTransform::Fill();
    state.AddComponent<engine::Image>(theme.scrim);
    // The hint sits in the lower half, above the bottom menu, the mascot on top of its card.
    auto& column = ui::AddColumn(state, "Hint", theme, theme.spacing,
                                 {theme.padding, theme.padding, theme.padding, theme.padding});
    RectTransform r = ui::BottomBar(0);
    // Raises the card by the menu's height and one padding, and the width below loses a padding on
    // each side. With a menu of 120 and a padding of 24 the card ends 144 above the bottom and is
    // 48 narrower than the view.
    r.anchoredPosition.y = -(theme.bottomMenuHeight + theme.padding);
    column.Rect() = r;
    column.Rect().sizeDelta.x = -2 * theme.padding;
    column.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
    BuildMascot(column, theme);
    ui::AddText(column, "Title", "Mr. Orrin", ui::TitleStyle(theme).Color(theme.primary));
    ui::AddText(column, "Text", h.text, ui::BodyStyle(theme));
    auto& buttons = ui::AddButtonRow(column, theme);
    auto& skip = ui::AddButton(buttons, "SkipBtn", "Пропустить обучение", theme, false);
    skip.onClick.Listen(tutorial.Guard(onSkip));
    auto& next = ui::AddButton(buttons, "NextBtn", h.next, theme);
    // The name is copied into a string, so the handler does not depend on the list of hints, which
    // is gone after building.
    next.onClick.Listen(tutorial.Guard([onNext, s = std::string(h.state)] { onNext(s); }));
    // Registered under the same text that onNext receives, so the two cannot drift apart.
    machine->AddState(h.state, state);
  }
  view.SetActive(false);
  return view;
}

}  // namespace

// Builds three hint views under one root: the general tour and one hint each for team and donation
// plays. They share one TutorialController, which holds a separate machine pointer for each view.
TutorialController& BuildTutorial(Node& popups, const ui::Theme& theme) {
  auto& root = popups.CreateChild("Tutorial");
  root.Rect() = RectTransform::Fill();
  auto& tutorial = root.AddComponent<TutorialController>();
  TutorialController* t = &tutorial;
  // The names are compared as text in the handler below, so a change here needs the same change
  // there. The odd spelling "registred" is part of the key.
  const std::vector<HintStep> start = {
      {"first",
       "Привет! Я Mr. Orrin и помогу освоиться. Здесь собраны розыгрыши призов: выберите любой и откройте "
       "его.",
       "Понятно"},
      {"play", "Чтобы участвовать в розыгрышах, завершите регистрацию в личном кабинете.", "Понятно"},
      {"join", "Нажмите «УЧАСТВОВАТЬ», чтобы принять участие в этом розыгрыше.", "Понятно"},
      {"registred", "Отлично, вы участвуете! Следите за таймером: победителей объявят, когда он закончится.",
       "Далее"},
      {"back_btn", "Кнопка вверху слева возвращает на предыдущую страницу.", "Далее"},
      {"menu_btn", "Кнопка меню вверху слева открывает все разделы приложения.", "Далее"},
      {"menu", "В меню — победители, партнёры, бонусная карта и приглашение друзей. Удачи!", "Готово"},
  };
  BuildHintView(
      root, "StartTutorial", start, theme, tutorial.StartTutorialUI, tutorial,
      [t](const std::string& state) {
        // "first" is recorded as viewed and then hidden. From "registred" the handler goes on to a
        // TryShow call, as it does for "back_btn" and "menu_btn", and "menu" completes the tour.
        // "play" and "join" fall to the last branch and are just hidden.
        if (state == "first") {
          t->SetFirstAsViewed();
          // The pointer is read through t at the click, after BuildHintView has set it; a copy
          // made here would be taken too early.
          t->HideHint(t->StartTutorialUI);
        } else if (state == "registred") {
          t->TryShowRullesBack();
        } else if (state == "back_btn") {
          t->TryShowBtnMenu();
        } else if (state == "menu_btn") {
          t->TryShowSideMenu();
        } else if (state == "menu") {
          t->Complete();
        } else {
          t->HideHint(t->StartTutorialUI);
        }
      },
      [t] { t->CloseForever(); });
  // A view with a single hint, so the handler ignores the state's name. Skipping and completing
  // have their own methods here, separate from those of the tour.
  BuildHintView(
      root, "MultyPlayTutorial",
      {{"first",
        "Это командный розыгрыш: создайте команду или вступите в неё по коду, а полоса прогресса "
        "покажет, сколько участников уже собралось.",
        "Понятно"}},
      theme, tutorial.MultyPlayTutorialUI, tutorial,
      [t](const std::string&) { t->CompletePregressPlayTutorial(); }, [t] { t->CloseProgressForever(); });
  // Built like the team hint, with its own machine and its own pair of methods, so ending one does
  // not go through the other's.
  BuildHintView(
      root, "DonatePlayTutorial",
      {{"first",
        "Это розыгрыш с пожертвованиями: каждая регистрация приближает общую цель, прогресс "
        "виден на полосе.",
        "Понятно"}},
      theme, tutorial.DonatePlayTutorialUI, tutorial,
      [t](const std::string&) { t->CompleteDonatePlayTutorial(); }, [t] { t->CloseDonateForever(); });
  return tutorial;
}

}  // namespace lumora
