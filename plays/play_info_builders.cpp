/*
 * Builds the play page and its popups in code, connects their widgets to the request and its
 * flows, and switches the page between outcomes. BuildPlayInfoPage creates the widgets, stores
 * pointers to them in the view, the flows and the returned parts, and then wires the buttons.
 * BindOutcomes takes those parts and makes the request's outcome events call ShowOutcome, which
 * sets the status line and the action buttons. The build has to come first, since BindOutcomes
 * uses the request without a check.
 */
#include "plays/play_info_builders.h"

#include <algorithm>

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "media/image_loader.h"
#include "media/image_roller.h"
#include "media/media_builders.h"
#include "plays/agreement_request.h"
#include "plays/instagram_popup.h"
#include "plays/partner_block_request.h"
#include "plays/play_advert_flow.h"
#include "plays/play_helpers.h"
#include "plays/play_info_request.h"
#include "plays/play_info_view.h"
#include "plays/play_quiz_flow.h"
#include "plays/play_registration_flow.h"
#include "plays/play_rulles_ui.h"
#include "plays/play_team_flow.h"
#include "plays/progress_block.h"
#include "plays/register_btn.h"
#include "plays/team_info_block.h"
#include "plays/winners_block.h"
#include "ui/builders.h"
#include "ui/pickers.h"
#include "ui/popup_base.h"

namespace lumora {
namespace {

using engine::HAlign;
using engine::Node;
using engine::RectTransform;
using engine::VAlign;

// A card of the page's column: a surface behind a padded column as tall as what it holds.
Node& Card(Node& parent, const std::string& name, const ui::Theme& theme, float spacing = -1) {
  const float pad = theme.padding;
  Node& node = ui::AddColumn(parent, name, theme, spacing, {pad, pad, pad, pad});
  node.AddComponent<engine::Image>(theme.surface).SetCornerRadius(theme.cornerRadius);
  return node;
}

// The page's smaller texts: a little above the caption size, in the text colour.
ui::TextStyle Small(const ui::Theme& theme) {
  auto style = ui::CaptionStyle(theme).Color(theme.text);
  style.size = theme.captionSize + 2;
  return style;
}

engine::Label& Text(Node& parent, const std::string& name, const std::string& text,
                    const ui::TextStyle& style) {
  return ui::AddText(parent, name, text, style);
}

// Finds the caption by the child name "Text" and returns null when there is no such child or it
// holds no label. The callers store the result as it is.
engine::Label* CaptionOf(engine::Button& button) {
  Node* text = button.GetNode().Find("Text");
  return text ? text->GetComponent<engine::Label>() : nullptr;
}

// Buttons of one row share its width evenly.
engine::Button& RowButton(Node& row, const std::string& name, const std::string& caption,
                          const ui::Theme& theme, bool primary = false) {
  auto& button = ui::AddButton(row, name, caption, theme, primary);
  ui::SetLayoutSize(button.GetNode(), 0, theme.buttonHeight, 1);
  return button;
}

// Builds a bordered field in which the typed text and the hint fill the same inset area, so the
// hint stands where the typing will appear. The fixed layout height keeps the field as tall as a
// button inside a column.
engine::InputField& Input(Node& parent, const std::string& name, const std::string& hint,
                          const ui::Theme& theme) {
  auto& node =
      ui::AddPanel(parent, name, ui::TopBar(theme.buttonHeight), theme.background, theme.cornerRadius / 2);
  node.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  ui::SetLayoutSize(node, -1, theme.buttonHeight);
  auto& input = node.AddComponent<engine::InputField>();
  input.SetCharacterLimit(64);
  auto& text = ui::AddLabel(
      node, "Text", "",
      ui::TextStyle{
          .size = theme.bodySize, .color = theme.text, .wrap = false, .h = HAlign::Left, .v = VAlign::Middle},
      RectTransform::Fill(16, 0, 16, 0));
  // Typed tags must show as typed: with rich text on, an input such as <b> could be taken for
  // formatting.
  text.SetRichText(false);
  input.SetTextComponent(&text);
  auto& placeholder = ui::AddLabel(
      node, "Placeholder", hint,
      ui::TextStyle{.size = theme.bodySize, .color = theme.textMuted, .h = HAlign::Left, .v = VAlign::Middle},
      RectTransform::Fill(16, 0, 16, 0));
  input.SetPlaceholder(&placeholder.GetNode());
  return input;
}

// Builds the card shared by donation and multi-registration plays: a progress text, a bar and a
// join button of its own. With multi set it also gets a count box and a line about better chances,
// both hidden at first. The names given here matter, because BuildPlayInfoPage finds "X2Count" by
// its name.
ProgressBlock& BuildProgressBlock(Node& content, const std::string& name, bool multi,
                                  const ui::Theme& theme) {
  Node& node = Card(content, name, theme);
  auto& block = node.AddComponent<ProgressBlock>();
  const auto centred = ui::BodyStyle(theme).Bold().Align(HAlign::Center);
  auto& progress = Text(node, "Progress", "", centred);
  block.progressTexts.push_back(&progress);
  auto& sliderNode = ui::AddPanel(node, "Slider", ui::TopBar(24), theme.secondary, 12);
  ui::SetLayoutSize(sliderNode, -1, 24);
  auto& fill = ui::AddPanel(sliderNode, "Fill", RectTransform::Fill(), theme.primary, 12);
  auto& slider = sliderNode.AddComponent<engine::Slider>();
  slider.SetFillRect(&fill);
  // The slider only displays progress, so the user must not be able to drag it.
  slider.SetInteractable(false);
  block.progressslider = &slider;
  auto& join = ui::AddButton(node, "JoinBtn", "Участвовать", theme);
  block.joinBtn = &join;
  block.joinBtnText = CaptionOf(join);
  block.registerBtn = &join.GetNode().AddComponent<RegisterBtn>();
  if (multi) {
    Node& box = ui::AddColumn(node, "CountBox", theme, 0);
    const auto line = Small(theme).Align(HAlign::Center);
    block.multiRegisterText = &Text(box, "Count", "", line);
    box.SetActive(false);
    Text(node, "X2Count", "Каждая регистрация повышает шансы на победу!", line.Color(theme.primary).Bold())
        .GetNode()
        .SetActive(false);
  }
  // The card starts hidden. ShowOutcome reads this state to decide whether the page's general
  // register button is needed.
  node.SetActive(false);
  return block;
}

// A popup of the page: a scrim over the screen with a card in the middle, as tall as it holds.
Node& PopupCard(Node& popups, const std::string& name, const ui::Theme& theme, Node** cardOut) {
  // Returns the full-screen scrim and gives the card through cardOut. The popup component belongs
  // on the returned node, so that hiding it takes the scrim away together with the card; the
  // contents go into the card.
  auto& node = popups.CreateChild(name);
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  *cardOut = &ui::AddCard(node, theme);
  return node;
}

// Brings the list's child `name` to the top of the scroll view, within the list's bounds.
void ScrollToChild(Node& content, Node& view, const std::string& name) {
  Node* target = content.Find(name);
  if (!target || !target->ActiveInHierarchy()) {
    engine::Log("[LOG][PLAY] nothing named " + name + " to scroll to");
    return;
  }
  // The positions below are measured, so the layout has to be brought up to date first.
  engine::UiLayout::Rebuild(content);
  const engine::Rect line = engine::WorldRect(*target);
  const engine::Rect top = engine::WorldRect(content);
  const engine::Rect shown = engine::WorldRect(view);
  // Negative offsets move the list up. With the target 900 below the list's top, a list of 2000
  // and a view of 1200, the lower bound is -800, so -900 becomes -800 and the list stops at its
  // end. A list shorter than the view gets 0 for both bounds; the min also keeps the lower bound
  // from exceeding the upper one, which std::clamp requires.
  const float y = std::clamp(-(line.y - top.y), std::min(0.0f, shown.h - top.h), 0.0f);
  // Movement left over from a fling would otherwise carry the list away from the new position.
  if (auto* scroll = view.GetComponent<engine::ScrollRect>()) scroll->StopMovement();
  content.Rect().anchoredPosition.y = y;
  content.MarkLayoutDirty();
}

// This helper and the next accept null, so ShowOutcome can work with parts in which some nodes
// were not set.
void Hide(Node* node) {
  if (node) node->SetActive(false);
}
void ShowNode(Node* node, bool on) {
  if (node) node->SetActive(on);
}

}  // namespace

// Builds in a fixed order: components on the page, blocks in the list, popups, and last the
// wiring. A column shows its children in the order they are created, so moving a block in this
// code moves it on the page. The popups go under their own parent, outside the scrolled list.
PlayInfoPageParts BuildPlayInfoPage(Node& page, Node& popups, const ui::Theme& theme) {
  PlayInfoPageParts parts;
  Node* content = page.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][PLAY] the play page has no list");
    // A plain child stands in for the list, so everything below can use content without a null
    // check.
    content = &page.CreateChild("Content");
  }
  // Remembers how many children the list already had; what is added after this index is moved to
  // the front further down.
  const size_t before = content->Children().size();
  auto& request = page.AddComponent<GetPlayInfoRequest>();
  auto& view = page.AddComponent<PlayInfoView>();
  auto& registration = page.AddComponent<PlayRegistrationFlow>();
  auto& teamFlow = page.AddComponent<PlayTeamFlow>();
  auto& advert = page.AddComponent<PlayAdvertFlow>();
  auto& quizFlow = page.AddComponent<PlayQuizFlow>();
  parts.request = &request;
  parts.view = &view;
  parts.registration = &registration;
  parts.team = &teamFlow;
  parts.advert = &advert;
  parts.quiz = &quizFlow;
  // The gallery gets the width left between the side paddings: a padding of 20 gives 680.
  const float width = 720 - 2 * theme.padding;
  const ui::TextStyle small = Small(theme);
  const ui::TextStyle bold = ui::BodyStyle(theme).Bold();

  // Details: the gallery, the title and the outcome's status line.
  auto& galleryBox = content->CreateChild("GalleryBox");
  galleryBox.Rect() = ui::TopBar(420);
  ui::SetLayoutSize(galleryBox, -1, 420);
  view.gallery = &BuildImageRoller(galleryBox, "Gallery", RectTransform::Fill(), width, theme);

  view.InfoTitle = &Text(*content, "InfoTitle", "", ui::TitleStyle(theme));
  parts.status = &Text(*content, "Status", "", bold.Color(theme.primary));

  // Progress of donation and multi-registration plays.
  view.donateBlock = &BuildProgressBlock(*content, "DonateBlock", false, theme);
  view.multiRegisterBlock = &BuildProgressBlock(*content, "MultiRegisterBlock", true, theme);
  parts.donateBlock = &view.donateBlock->GetNode();
  parts.multiRegisterBlock = &view.multiRegisterBlock->GetNode();
  // Found by name, so the name has to match the one used in BuildProgressBlock.
  view.multiRegisterBlock2Xcount = view.multiRegisterBlock->GetNode().Find("X2Count");

  // Actions: one full-width button for what the outcome allows, then the rows of the rest.
  Node& actions = ui::AddColumn(*content, "Actions", theme);
  // This is the general way to register. The progress cards carry their own join buttons, and
  // ShowOutcome hides this one while such a card is active.
  auto& registerBtn = ui::AddButton(actions, "RegisterBtn", "Участвовать", theme);
  registration.registerBtn = &registerBtn;
  parts.registerBtn = &registerBtn.GetNode();
  Node& cancel = ui::AddRow(actions, "CancelBlock", theme);
  auto& optout = RowButton(cancel, "OptoutBtn", "Отказаться от участия", theme);
  view.cancelButtonBlock = &cancel;
  cancel.SetActive(false);
  auto& delivery = ui::AddButton(actions, "DeliveryBtn", "Оформить доставку", theme);
  parts.deliveryBtn = &delivery.GetNode();
  auto& promocode = ui::AddButton(actions, "PromocodeBtn", "Скопировать промокод", theme, false);
  view.promocodeBtn = &promocode;
  parts.promocodeBtn = &promocode.GetNode();
  auto& prize = ui::AddButton(actions, "PrizeBtn", "Получить приз", theme, false);
  view.prizeBtn = &prize;
  view.prizeBtnText = CaptionOf(prize);
  parts.prizeBtn = &prize.GetNode();
  auto& viewers = ui::AddButton(actions, "OnlineViewersBtn", "Смотреть трансляцию", theme, false);
  view.onlineViewersBtn = &viewers;
  Node& shareRow = ui::AddRow(actions, "ShareRow", theme);
  auto& share = RowButton(shareRow, "ShareBtn", "Поделиться", theme);
  auto& toComments = RowButton(shareRow, "CommentsBtn", "Комментарии", theme);
  // The comments button does something only on a page with a scroll view. The block is looked up
  // at the tap and not now, so it may be added to the list after this build.
  if (Node* scroll = page.Find("Scroll"))
    toComments.onClick.Listen(
        request.Guard([content, scroll] { ScrollToChild(*content, *scroll, "CommentsBlock"); }));
  // ShowOutcome later switches the first three of these by outcome. It does not touch the viewers
  // button, which is reached through the view.
  for (Node* n : {parts.deliveryBtn, parts.promocodeBtn, parts.prizeBtn, &viewers.GetNode()}) Hide(n);

  // The user's team.
  Node& codeBlock = Card(*content, "RegistredCodeBlock", theme);
  Text(codeBlock, "Caption", "Код-пароль Вашей команды:", small.Color(theme.textMuted));
  teamFlow.teamCodeFieldRegistred = &Text(codeBlock, "Code", "", ui::TitleStyle(theme).Align(HAlign::Center));
  auto& copy = ui::AddButton(codeBlock, "CopyBtn", "Скопировать код", theme, false);
  teamFlow.registredCodeBlock = &codeBlock;
  codeBlock.SetActive(false);
  Node& teamNode = Card(*content, "TeamBlock", theme);
  Text(teamNode, "Title", "Ваша команда", bold);
  Node& teamList = ui::AddColumn(teamNode, "List", theme, theme.spacing / 2);
  auto& team = teamNode.AddComponent<TeamInfoBlock>();
  team.ListConteiner = &teamList;
  // The template is kept and called after this function has returned, so the style is captured by
  // value; a reference to the local would dangle. Each line gets a button for taps and a
  // PlayerLineControl, and the returned Line points at all three parts of the same node.
  team.lineTemplate = [small](Node& list) {
    auto& line = ui::AddText(list, "Member", "", small);
    line.SetRaycastTarget(true);
    line.GetNode().AddComponent<engine::Button>();
    auto& control = line.GetNode().AddComponent<PlayerLineControl>();
    return TeamInfoBlock::Line{&line.GetNode(), &line, &control};
  };
  teamFlow.teamBlock = &team;
  teamNode.SetActive(false);

  // Instagram accounts of the play and the user's own.
  Node& instaNode = Card(*content, "InstaBlock", theme);
  Text(instaNode, "Title", "Подпишитесь на аккаунты:", bold);
  Node& instaList = ui::AddColumn(instaNode, "List", theme, theme.spacing / 2);
  auto& insta = instaNode.AddComponent<InstaBlock>();
  insta.list = &instaList;
  const ui::TextStyle body = ui::BodyStyle(theme);
  // The style is again copied into the lambda, which outlives this call. The return type is
  // spelled out because a deduced one would drop the reference and try to return the item by
  // value. InstaBlock::Init looks for the button on the item's node, so it must be added here.
  insta.itemTemplate = [body](Node& list) -> engine::TextTarget& {
    auto& item = ui::AddText(list, "Insta", "", body);
    item.SetRaycastTarget(true);
    item.GetNode().AddComponent<engine::Button>();
    return item;
  };
  view.instaBlock = &insta;
  // This field sits in the page's own block and belongs to the registration flow; the Instagram
  // popup further down has a separate input.
  registration.instagramInput = &Input(instaNode, "Input", "Ваш Instagram аккаунт", theme);
  instaNode.SetActive(false);

  ui::TextStyle description = ui::BodyStyle(theme);
  description.size = theme.bodySize - 2;
  view.InfoDesc = &Text(*content, "InfoDesc", "", description);

  // Rules and their summary.
  Node& rules = Card(*content, "RulesBlock", theme, theme.spacing / 2);
  Text(rules, "Title", "Правила", bold);
  view.Rulles = &Text(rules, "Rulles", "", small);
  auto& rulesLink = ui::AddButton(rules, "RulesLinkBtn", "Полные правила", theme, false);
  view.rulesLinkBtn = &rulesLink;
  rulesLink.GetNode().SetActive(false);
  auto& summary = rules.AddComponent<PlayRullesUI>();
  // Capturing by reference is fine here, since the helper is called only while this function runs.
  // The node lookups below repeat the names passed to it, so a name has to be changed in both
  // places.
  auto line = [&](const char* name) -> engine::Label& {
    return Text(rules, name, "", small.Color(theme.textMuted));
  };
  summary.playersCountText = &line("Players");
  summary.playersCountNode = rules.Find("Players");
  // Created between the players line and the teams line, because the order of creation is the
  // order in the column.
  auto& separator = ui::AddPanel(rules, "Separator", ui::TopBar(2), theme.secondary);
  ui::SetLayoutSize(separator, -1, 2);
  summary.separator = &separator;
  summary.playersInTeamText = &line("Teams");
  summary.playersInTeamNode = rules.Find("Teams");
  summary.roundsCountText = &line("Rounds");
  summary.roundsCountNode = rules.Find("Rounds");
  summary.winnersCountText = &line("Winners");
  summary.winnersCountNode = rules.Find("Winners");
  summary.startDateText = &line("StartDate");
  summary.startDateNode = rules.Find("StartDate");
  view.rulles = &summary;

  // The partner.
  Node& partnerNode = Card(*content, "PartnerBlock", theme);
  auto& imageNode = partnerNode.CreateChild("Image");
  imageNode.Rect() = ui::TopBar(220);
  ui::SetLayoutSize(imageNode, -1, 220);
  imageNode.AddComponent<engine::Image>().SetCornerRadius(12);
  auto& partnerImage = imageNode.AddComponent<ImageLoader>();
  partnerImage.keepOnDisable = true;
  auto& partnerText = Text(partnerNode, "InfoText", "", small);
  partnerText.SetRaycastTarget(true);
  auto& partnerTap = partnerText.GetNode().AddComponent<engine::Button>();
  view.DiscontTextField = &Text(partnerNode, "Slogan", "", description.Color(theme.primary).Bold());
  auto& slogan = ui::AddButton(partnerNode, "AdLinkBtn", "Подробнее", theme, false);
  view.sloganBtn = &slogan;
  view.AdLinkButtonText = CaptionOf(slogan);
  slogan.GetNode().SetActive(false);
  auto& partner = partnerNode.AddComponent<PlayInfoPartnerBlockRequest>();
  partner.needPreloder = false;
  partner.InfoText = &partnerText;
  partner.PartnerImage = &partnerImage;
  // A tap on the text goes through OnOpenDiscount, which raises the event with the current
  // PartnerID, and the listener below opens that partner through the scene's links. The id is read
  // at the tap, so it belongs to the partner shown last.
  partnerTap.onClick.Listen(partner.Guard([p = &partner] { p->OnOpenDiscount(); }));
  partner.OnOpenDiscountEvent.Listen(partner.Guard([p = &partner](const std::string& id) {
    if (auto* links = SceneLinks::Of(*p)) links->openPartner(id);
  }));
  view.partnerBlock = &partner;

  // Winners.
  auto& winners = BuildPlayInfoWinnersBlock(*content, theme);
  // The winners change their height as they are filled, and the request has to adjust the page's
  // size after them, as it does for the team and the Instagram block.
  winners.OnSizeChznged.Listen(request.Guard([r = &request] { r->UpdateSize(); }));
  winners.OnOpenProfileEvent.Listen(
      request.Guard([r = &request](const std::string& id) { r->OnOpenProfile(id); }));
  winners.GetNode().SetActive(false);
  view.winnersBlock = &winners;

  // Shown once the agreement's address is known.
  auto& agreementBtn = ui::AddButton(*content, "AgreementBtn", "Пользовательское соглашение", theme, false);
  auto& agreement = page.AddComponent<GetAgreementListRequest>();
  agreement.needPreloder = false;
  agreement.agreementBtn = &agreementBtn;
  agreementBtn.onClick.Listen(agreement.Guard([a = &agreement] { a->OpenAgreement(); }));
  agreementBtn.GetNode().SetActive(false);
  parts.agreement = &agreement;

  // The new blocks go above what the list held before (the comments).
  std::vector<Node*> added;
  // The pointers are collected first, because moving a child changes the very list this loop walks
  // through. With A and B there before and X, Y, Z added, the moves to 0, 1 and 2 give X, Y, Z, A,
  // B, so both groups keep their inner order.
  for (size_t i = before; i < content->Children().size(); ++i) added.push_back(content->Children()[i].get());
  for (size_t i = 0; i < added.size(); ++i) added[i]->SetSiblingIndex(static_cast<int>(i));

  const ui::TextStyle popupTitle = ui::TitleStyle(theme).Align(HAlign::Center);

  // Team popup.
  Node* card = nullptr;
  Node& teamPopupNode = PopupCard(popups, "TeamPopup", theme, &card);
  Text(*card, "Title", "Командный розыгрыш", popupTitle);
  Text(*card, "Text",
       "Создайте свою команду, придумав код-пароль, или присоединитесь к существующей команде по её "
       "коду-паролю.",
       small);
  teamFlow.teamTextField = &Input(*card, "Input", "Код-пароль команды", theme);
  auto& create = ui::AddButton(*card, "CreateBtn", "Создать команду", theme);
  auto& join = ui::AddButton(*card, "JoinBtn", "Присоединиться", theme);
  auto& closeTeam = ui::AddButton(*card, "CloseBtn", "Отмена", theme, false);
  auto& teamPopup = teamPopupNode.AddComponent<PopupBase>();
  // The flow and the returned parts share the same popup object, so either can show or hide it.
  teamFlow.teamPopup = &teamPopup;
  parts.teamPopup = &teamPopup;
  teamPopupNode.SetActive(false);

  // Instagram popup.
  Node& instaPopupNode = PopupCard(popups, "InstagramPopup", theme, &card);
  Text(*card, "Title", "Instagram розыгрыш", popupTitle);
  Text(*card, "Text", "Подпишитесь на аккаунты и укажите свой Instagram аккаунт:", small);
  Node& popupList = ui::AddColumn(*card, "List", theme, theme.spacing / 2);
  auto& popupInsta = card->AddComponent<InstaBlock>();
  popupInsta.list = &popupList;
  // The popup's list makes its rows with a copy of the page block's template, so both look alike
  // and open links in the same way.
  popupInsta.itemTemplate = insta.itemTemplate;
  auto& instaInput = Input(*card, "Input", "Ваш Instagram аккаунт", theme);
  auto& send = ui::AddButton(*card, "SendBtn", "Участвовать", theme);
  auto& cancelInsta = ui::AddButton(*card, "CancelBtn", "Отмена", theme, false);
  auto& instaPopup = instaPopupNode.AddComponent<InstagramPopupController>();
  instaPopup.input = &instaInput;
  instaPopup.instaBlock = &popupInsta;
  instaPopup.sendBtn = &send;
  parts.instagramPopup = &instaPopup;
  // Awake registers the popup too, but this call makes Instance() find it at once, without
  // depending on when a hidden node awakes.
  instaPopup.Init();
  instaPopupNode.SetActive(false);

  // Quiz popup.
  Node& quizNode = PopupCard(popups, "QuizPopup", theme, &card);
  // Built hidden: the picker button takes its picker when first shown.
  quizNode.SetActive(false);
  quizFlow.Amount = &Text(*card, "Amount", "", small.Color(theme.textMuted).Align(HAlign::Center));
  quizFlow.QuestionText = &Text(*card, "Question", "", bold.Align(HAlign::Center));
  // The picker is a child of the popup's node and not of the card, so it does not take part in the
  // card's column. The button in the card opens it and shows the chosen answer, which the quiz
  // flow reaches through AnswerText and answerPicker.
  auto& picker = ui::BuildPicker(quizNode, "Answers", {}, theme);
  auto& pickerBtn = ui::BuildPickerButton(*card, "AnswerBtn", picker, theme);
  quizFlow.AnswerText = pickerBtn.Text;
  quizFlow.answerPicker = &picker;
  auto& next = ui::AddButton(*card, "NextBtn", "ДАЛЕЕ", theme);
  quizFlow.NextBtnText = CaptionOf(next);
  auto& closeQuiz = ui::AddButton(*card, "CloseBtn", "Отмена", theme, false);
  auto& quiz = quizNode.AddComponent<PopupBase>();
  quizFlow.quizBlock = &quiz;
  parts.quizPopup = &quiz;
  quizNode.SetActive(false);

  // Attached after the widgets were stored in the view and the flows, so the request gets them
  // ready to use.
  request.Attach(&view, &registration, &teamFlow, &advert, &quizFlow);

  // Wiring.
  GetPlayInfoRequest* r = &request;
  // The register button and both join buttons start the same path, which deals with the Instagram
  // account before it registers.
  registerBtn.onClick.Listen(request.Guard([r] { r->CheckInstagramAndTryRegister(); }));
  for (ProgressBlock* block : {view.donateBlock, view.multiRegisterBlock})
    block->joinBtn->onClick.Listen(request.Guard([r] { r->CheckInstagramAndTryRegister(); }));
  optout.onClick.Listen(request.Guard([r] { r->Optout(); }));
  share.onClick.Listen(request.Guard([r] { r->Share(); }));
  slogan.onClick.Listen(request.Guard([r] { r->OpenDiscountLink(); }));
  copy.onClick.Listen(request.Guard([r] { r->CopyCode(); }));
  // playId is read at the tap, so the button orders delivery for the play the request holds then,
  // not the one at build time.
  delivery.onClick.Listen(request.Guard([r] {
    if (auto* links = SceneLinks::Of(*r)) links->openDelivery(r->playId);
  }));
  team.OnSizeChznged = request.Guard([r] { r->UpdateSize(); });
  team.OnOpenProfileEvent.Listen(request.Guard([r](const std::string& id) { r->OnOpenProfile(id); }));
  insta.OnSizeChznged = request.Guard([r] { r->UpdateSize(); });
  // The flag tells the two buttons apart: true creates a team with the typed code, false joins an
  // existing one.
  create.onClick.Listen(request.Guard([r] { r->RegisterToTeamPlay(true); }));
  join.onClick.Listen(request.Guard([r] { r->RegisterToTeamPlay(false); }));
  closeTeam.onClick.Listen(teamPopup.Guard([p = &teamPopup] { p->Hide(); }));
  // The send button does not register by itself: Send checks that the field is filled and raises
  // this event, and only then does the request register.
  instaPopup.OnRegisterClick.Listen(request.Guard([r] { r->TryRegisster(false); }));
  instaInput.onValueChanged.Listen(request.Guard([r](const std::string& text) { r->ChangeInstargam(text); }));
  send.onClick.Listen(instaPopup.Guard([p = &instaPopup] { p->Send(); }));
  cancelInsta.onClick.Listen(instaPopup.Guard([p = &instaPopup] { p->CancelMessage(); }));
  next.onClick.Listen(request.Guard([r] { r->Next(); }));
  closeQuiz.onClick.Listen(quizFlow.Guard([q = &quizFlow] { q->Close(); }));

  return parts;
}

// Connects the outcome events of the request to ShowOutcome. Call it with the parts that
// BuildPlayInfoPage returned.
void BindOutcomes(const PlayInfoPageParts& parts) {
  GetPlayInfoRequest& request = *parts.request;
  // Makes a listener for a fixed outcome. Both lambdas hold the parts by value, so the listeners
  // stay usable after the caller's struct is gone; what is copied is the pointers, not the
  // widgets.
  auto show = [parts](PlayOutcome outcome) { return [parts, outcome] { ShowOutcome(parts, outcome); }; };
  request.OnOpen.Listen(request.Guard(show(PlayOutcome::Open)));
  request.OnStarted.Listen(request.Guard(show(PlayOutcome::Started)));
  request.OnFinished.Listen(request.Guard(show(PlayOutcome::Finished)));
  request.OnWaitForResults.Listen(request.Guard(show(PlayOutcome::WaitForResults)));
  request.OnWin.Listen(request.Guard(show(PlayOutcome::Win)));
  request.OnDeliveryOrdered.Listen(request.Guard(show(PlayOutcome::DeliveryOrdered)));
  request.OnTeamWin.Listen(request.Guard(show(PlayOutcome::TeamWin)));
  request.OnLose.Listen(request.Guard(show(PlayOutcome::Lose)));
  // This event carries the prize text, so it needs a listener of its own that passes the text on
  // as the status.
  request.OnWinConsolationPrize.Listen(request.Guard(
      [parts](const std::string& text) { ShowOutcome(parts, PlayOutcome::Consolation, text); }));
}

// Works out the status line and button visibility for one outcome, then applies them in one go, so
// nothing of the buttons set here is left over from the outcome before. The text is used for the
// consolation prize alone.
void ShowOutcome(const PlayInfoPageParts& parts, PlayOutcome outcome, const std::string& text) {
  const GetPlayInfoRequest* r = parts.request;
  // The progress cards are read here and not set, so they must be shown or hidden before the
  // outcome is reported. Otherwise an open play could offer the general button next to a card's
  // join button, or neither of them.
  const bool progressShown = (parts.donateBlock && parts.donateBlock->ActiveSelf()) ||
                             (parts.multiRegisterBlock && parts.multiRegisterBlock->ActiveSelf());
  std::string status;
  bool canRegister = false;
  bool cancel = false;
  switch (outcome) {
    case PlayOutcome::Open:
      // Donation and multi-registration plays get an empty status, which hides the line below.
      status = r && (r->isDonation || r->isMultyRegister) ? "" : "Регистрация открыта";
      canRegister = !progressShown;
      break;
    case PlayOutcome::Started:
      status = "Розыгрыш уже начался, регистрация закрыта";
      break;
    case PlayOutcome::Finished:
      status = "Розыгрыш завершён";
      break;
    case PlayOutcome::WaitForResults:
      status = "Вы участвуете в розыгрыше. Ожидайте результатов!";
      // The row for leaving the play is switched on for this outcome; for the others this function
      // leaves it as it is.
      cancel = true;
      break;
    case PlayOutcome::Win:
      status = "Поздравляем, Вы победили! Оформите доставку приза.";
      break;
    case PlayOutcome::DeliveryOrdered:
      status = "Вы победили! Доставка приза оформлена.";
      break;
    case PlayOutcome::TeamWin:
      status = "Поздравляем, Ваша команда победила!";
      break;
    case PlayOutcome::Consolation:
      status = text;
      break;
    case PlayOutcome::Lose:
      status = "Розыгрыш завершён. К сожалению, в этот раз Вы не выиграли.";
      break;
  }
  if (parts.status) {
    parts.status->SetText(status);
    parts.status->GetNode().SetActive(!status.empty());
  }
  ShowNode(parts.registerBtn, canRegister);
  // The join button of a finished donation or multi-registration play stays closed.
  if (r && r->view && outcome == PlayOutcome::Finished && (r->isDonation || r->isMultyRegister))
    r->view->CloseJoin();
  if (r && cancel && r->view) ShowNode(r->view->cancelButtonBlock, true);
  ShowNode(parts.deliveryBtn, outcome == PlayOutcome::Win);
  // One branch is a stored value and the other a temporary, so the result is a copy that this
  // reference keeps alive until the end of the function. Without a request it is an empty object,
  // and both checks below find no text.
  const Json& data = r ? r->curData : Json::object();
  // A consolation prize shows a button for what the reply holds: with a promocode and no url only
  // the copy button appears, with both texts both buttons do.
  ShowNode(parts.promocodeBtn,
           outcome == PlayOutcome::Consolation && !TextFormAt(data, "promocode").value_or("").empty());
  ShowNode(parts.prizeBtn,
           outcome == PlayOutcome::Consolation && !TextFormAt(data, "url").value_or("").empty());
}

}  // namespace lumora
