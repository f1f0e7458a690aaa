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
#include "core/scene_links.h"
#include "plays/play_helpers.h"
#include "plays/play_info_request.h"
#include "plays/play_rulles_ui.h"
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

// A block of the page's column: a vertical group that is as tall as what it holds.
Node& Column(Node& parent, const std::string& name, const ui::Theme& theme, bool panel = true, float spacing = -1) {
  Node& node = panel ? ui::AddPanel(parent, name, ui::TopBar(0), theme.surface, theme.cornerRadius)
                     : parent.CreateChild(name);
  if (!panel) node.Rect() = ui::TopBar(0);
  auto& group = node.AddComponent<engine::VerticalLayoutGroup>();
  const float pad = panel ? theme.padding : 0;
  group.SetPadding({pad, pad, pad, pad});
  group.SetSpacing(spacing >= 0 ? spacing : theme.spacing);
  group.SetChildForceExpandHeight(false);
  return node;
}

engine::Label& Text(Node& parent, const std::string& name, const std::string& text, float size, engine::Color color,
                    bool bold = false, HAlign align = HAlign::Left) {
  auto& label = ui::AddLabel(parent, name, text, size, color, align, VAlign::Top, ui::TopBar(0));
  label.SetWrap(true);
  label.SetBold(bold);
  return label;
}

engine::Button& Button(Node& parent, const std::string& name, const std::string& caption, const ui::Theme& theme,
                       bool primary = true) {
  auto& button = ui::AddButton(parent, name, caption, theme, primary);
  button.GetNode().AddComponent<engine::LayoutElement>().SetPreferredHeight(theme.buttonHeight);
  return button;
}

engine::Label* CaptionOf(engine::Button& button) {
  Node* text = button.GetNode().Find("Text");
  return text ? text->GetComponent<engine::Label>() : nullptr;
}

engine::InputField& Input(Node& parent, const std::string& name, const std::string& hint, const ui::Theme& theme) {
  auto& node = ui::AddPanel(parent, name, ui::TopBar(theme.buttonHeight), theme.background, theme.cornerRadius / 2);
  node.GetComponent<engine::Image>()->SetBorder(theme.textMuted, 2);
  node.AddComponent<engine::LayoutElement>().SetPreferredHeight(theme.buttonHeight);
  auto& input = node.AddComponent<engine::InputField>();
  input.SetCharacterLimit(64);
  auto& text = ui::AddLabel(node, "Text", "", theme.bodySize, theme.text, HAlign::Left, VAlign::Middle,
                            RectTransform::Fill(16, 0, 16, 0));
  text.SetRichText(false);
  input.SetTextComponent(&text);
  auto& placeholder = ui::AddLabel(node, "Placeholder", hint, theme.bodySize, theme.textMuted, HAlign::Left,
                                   VAlign::Middle, RectTransform::Fill(16, 0, 16, 0));
  input.SetPlaceholder(&placeholder.GetNode());
  return input;
}

ProgressBlock& BuildProgressBlock(Node& content, const std::string& name, bool multi, const ui::Theme& theme) {
  Node& node = Column(content, name, theme);
  auto& block = node.AddComponent<ProgressBlock>();
  auto& progress = Text(node, "Progress", "", theme.bodySize, theme.text, true, HAlign::Center);
  block.progressTexts.push_back(&progress);
  auto& sliderNode = ui::AddPanel(node, "Slider", ui::TopBar(24), theme.secondary, 12);
  sliderNode.AddComponent<engine::LayoutElement>().SetPreferredHeight(24);
  auto& fill = ui::AddPanel(sliderNode, "Fill", RectTransform::Fill(), theme.primary, 12);
  auto& slider = sliderNode.AddComponent<engine::Slider>();
  slider.SetFillRect(&fill);
  slider.SetInteractable(false);
  block.progressslider = &slider;
  auto& join = Button(node, "JoinBtn", "УЧАСТВОВАТЬ", theme);
  block.joinBtn = &join;
  block.joinBtnText = CaptionOf(join);
  block.registerBtn = &join.GetNode().AddComponent<RegisterBtn>();
  if (multi) {
    Node& box = Column(node, "CountBox", theme, false);
    block.multiRegisterText = &Text(box, "Count", "", theme.captionSize + 2, theme.text, false, HAlign::Center);
    box.SetActive(false);
    Text(node, "X2Count", "Каждая регистрация повышает шансы на победу!", theme.captionSize + 2, theme.primary, true,
         HAlign::Center)
        .GetNode()
        .SetActive(false);
  }
  node.SetActive(false);
  return block;
}

// A popup of the page: a scrim over the screen with a card in the middle.
Node& PopupCard(Node& popups, const std::string& name, float height, const ui::Theme& theme, Node** cardOut) {
  auto& node = popups.CreateChild(name);
  node.Rect() = RectTransform::Fill();
  node.AddComponent<engine::Image>(theme.scrim);
  auto& card = ui::AddPanel(node, "Body", ui::Centered(theme.popupWidth, height), theme.surface, theme.cornerRadius);
  auto& group = card.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding({theme.padding, theme.padding, theme.padding, theme.padding});
  group.SetSpacing(theme.spacing);
  group.SetChildForceExpandHeight(false);
  // As tall as what it holds, around the centre.
  card.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
  *cardOut = &card;
  return node;
}

// Brings the list's child `name` to the top of the scroll view, within the list's bounds.
void ScrollToChild(Node& content, Node& view, const std::string& name) {
  Node* target = content.Find(name);
  if (!target || !target->ActiveInHierarchy()) {
    engine::Log("[LOG][PLAY] nothing named " + name + " to scroll to");
    return;
  }
  engine::UiLayout::Rebuild(content);
  const engine::Rect line = engine::WorldRect(*target);
  const engine::Rect top = engine::WorldRect(content);
  const engine::Rect shown = engine::WorldRect(view);
  const float y = std::clamp(-(line.y - top.y), std::min(0.0f, shown.h - top.h), 0.0f);
  if (auto* scroll = view.GetComponent<engine::ScrollRect>()) scroll->StopMovement();
  content.Rect().anchoredPosition.y = y;
  content.MarkLayoutDirty();
}

void Hide(Node* node) {
  if (node) node->SetActive(false);
}
void ShowNode(Node* node, bool on) {
  if (node) node->SetActive(on);
}

}  // namespace

PlayInfoPageParts BuildPlayInfoPage(Node& page, Node& popups, const ui::Theme& theme) {
  PlayInfoPageParts parts;
  Node* content = page.Find("Scroll/Content");
  if (!content) {
    engine::Log("[LOG][PLAY] the play page has no list");
    content = &page.CreateChild("Content");
  }
  const size_t before = content->Children().size();
  auto& request = page.AddComponent<GetPlayInfoRequest>();
  parts.request = &request;
  const float width = 720 - 2 * theme.padding;

  // Gallery.
  auto& galleryBox = content->CreateChild("GalleryBox");
  galleryBox.Rect() = ui::TopBar(420);
  galleryBox.AddComponent<engine::LayoutElement>().SetPreferredHeight(420);
  request.gallery = &BuildImageRoller(galleryBox, "Gallery", RectTransform::Fill(), width, theme);

  request.InfoTitle = &Text(*content, "InfoTitle", "", theme.titleSize, theme.text, true);
  parts.status = &Text(*content, "Status", "", theme.bodySize, theme.primary, true);

  // Progress of donation and multi-registration plays.
  request.donateBlock = &BuildProgressBlock(*content, "DonateBlock", false, theme);
  request.multiRegisterBlock = &BuildProgressBlock(*content, "MultiRegisterBlock", true, theme);
  parts.donateBlock = &request.donateBlock->GetNode();
  parts.multiRegisterBlock = &request.multiRegisterBlock->GetNode();
  request.multiRegisterBlock2Xcount = request.multiRegisterBlock->GetNode().Find("X2Count");

  // Actions.
  Node& actions = Column(*content, "Actions", theme, false);
  auto& registerBtn = Button(actions, "RegisterBtn", "УЧАСТВОВАТЬ", theme);
  request.registerBtn = &registerBtn;
  parts.registerBtn = &registerBtn.GetNode();
  Node& cancel = Column(actions, "CancelBlock", theme, false);
  auto& optout = Button(cancel, "OptoutBtn", "ОТКАЗАТЬСЯ ОТ УЧАСТИЯ", theme, false);
  request.cancelButtonBlock = &cancel;
  cancel.SetActive(false);
  auto& delivery = Button(actions, "DeliveryBtn", "ОФОРМИТЬ ДОСТАВКУ", theme);
  parts.deliveryBtn = &delivery.GetNode();
  auto& promocode = Button(actions, "PromocodeBtn", "СКОПИРОВАТЬ ПРОМОКОД", theme, false);
  request.promocodeBtn = &promocode;
  parts.promocodeBtn = &promocode.GetNode();
  auto& prize = Button(actions, "PrizeBtn", "ПОЛУЧИТЬ ПРИЗ", theme, false);
  request.prizeBtn = &prize;
  request.prizeBtnText = CaptionOf(prize);
  parts.prizeBtn = &prize.GetNode();
  auto& viewers = Button(actions, "OnlineViewersBtn", "СМОТРЕТЬ ТРАНСЛЯЦИЮ", theme, false);
  request.onlineViewersBtn = &viewers;
  auto& share = Button(actions, "ShareBtn", "ПОДЕЛИТЬСЯ", theme, false);
  auto& toComments = Button(actions, "CommentsBtn", "КОММЕНТАРИИ", theme, false);
  if (Node* view = page.Find("Scroll"))
    toComments.onClick.Listen(
        request.Guard([content, view] { ScrollToChild(*content, *view, "CommentsBlock"); }));
  for (Node* n : {parts.deliveryBtn, parts.promocodeBtn, parts.prizeBtn, &viewers.GetNode()}) Hide(n);

  // The user's team.
  Node& codeBlock = Column(*content, "RegistredCodeBlock", theme);
  Text(codeBlock, "Caption", "Код-пароль Вашей команды:", theme.captionSize + 2, theme.textMuted);
  request.teamCodeFieldRegistred = &Text(codeBlock, "Code", "", theme.titleSize, theme.text, true, HAlign::Center);
  auto& copy = Button(codeBlock, "CopyBtn", "СКОПИРОВАТЬ КОД", theme, false);
  request.registredCodeBlock = &codeBlock;
  codeBlock.SetActive(false);
  Node& teamNode = Column(*content, "TeamBlock", theme);
  Text(teamNode, "Title", "Ваша команда", theme.bodySize, theme.text, true);
  Node& teamList = Column(teamNode, "List", theme, false, theme.spacing / 2);
  auto& team = teamNode.AddComponent<TeamInfoBlock>();
  team.ListConteiner = &teamList;
  const ui::Theme* th = &theme;
  team.lineTemplate = [th](Node& list) {
    auto& line = Text(list, "Member", "", th->captionSize + 2, th->text);
    line.GetNode().AddComponent<engine::Button>();
    auto& control = line.GetNode().AddComponent<PlayerLineControl>();
    return TeamInfoBlock::Line{&line.GetNode(), &line, &control};
  };
  request.teamBlock = &team;
  teamNode.SetActive(false);

  // Instagram accounts of the play and the user's own.
  Node& instaNode = Column(*content, "InstaBlock", theme);
  Text(instaNode, "Title", "Подпишитесь на аккаунты:", theme.bodySize, theme.text, true);
  Node& instaList = Column(instaNode, "List", theme, false, theme.spacing / 2);
  auto& insta = instaNode.AddComponent<InstaBlock>();
  insta.list = &instaList;
  insta.itemTemplate = [th](Node& list) -> engine::TextTarget& {
    auto& item = Text(list, "Insta", "", th->bodySize, th->text);
    item.GetNode().AddComponent<engine::Button>();
    return item;
  };
  request.instaBlock = &insta;
  request.instagramInput = &Input(instaNode, "Input", "Ваш Instagram аккаунт", theme);
  instaNode.SetActive(false);

  request.InfoDesc = &Text(*content, "InfoDesc", "", theme.bodySize - 2, theme.text);

  // Rules and their summary.
  Node& rules = Column(*content, "RulesBlock", theme, true, theme.spacing / 2);
  Text(rules, "Title", "Правила", theme.bodySize, theme.text, true);
  request.Rulles = &Text(rules, "Rulles", "", theme.captionSize + 2, theme.text);
  auto& rulesLink = Button(rules, "RulesLinkBtn", "ПОЛНЫЕ ПРАВИЛА", theme, false);
  request.rulesLinkBtn = &rulesLink;
  rulesLink.GetNode().SetActive(false);
  auto& summary = rules.AddComponent<PlayRullesUI>();
  auto line = [&](const char* name) -> engine::Label& {
    return Text(rules, name, "", theme.captionSize + 2, theme.textMuted);
  };
  summary.playersCountText = &line("Players");
  summary.playersCountNode = rules.Find("Players");
  auto& separator = ui::AddPanel(rules, "Separator", ui::TopBar(2), theme.secondary);
  separator.AddComponent<engine::LayoutElement>().SetPreferredHeight(2);
  summary.separator = &separator;
  summary.playersInTeamText = &line("Teams");
  summary.playersInTeamNode = rules.Find("Teams");
  summary.roundsCountText = &line("Rounds");
  summary.roundsCountNode = rules.Find("Rounds");
  summary.winnersCountText = &line("Winners");
  summary.winnersCountNode = rules.Find("Winners");
  summary.startDateText = &line("StartDate");
  summary.startDateNode = rules.Find("StartDate");
  request.rulles = &summary;

  // The partner.
  Node& partnerNode = Column(*content, "PartnerBlock", theme);
  auto& imageNode = partnerNode.CreateChild("Image");
  imageNode.Rect() = ui::TopBar(220);
  imageNode.AddComponent<engine::LayoutElement>().SetPreferredHeight(220);
  imageNode.AddComponent<engine::Image>().SetCornerRadius(12);
  auto& partnerImage = imageNode.AddComponent<ImageLoader>();
  partnerImage.keepOnDisable = true;
  auto& partnerText = Text(partnerNode, "InfoText", "", theme.captionSize + 2, theme.text);
  auto& partnerTap = partnerText.GetNode().AddComponent<engine::Button>();
  request.DiscontTextField = &Text(partnerNode, "Slogan", "", theme.bodySize - 2, theme.primary, true);
  auto& slogan = Button(partnerNode, "AdLinkBtn", "ПОДРОБНЕЕ", theme, false);
  request.sloganBtn = &slogan;
  request.AdLinkButtonText = CaptionOf(slogan);
  auto& partner = partnerNode.AddComponent<PlayInfoPartnerBlockRequest>();
  partner.needPreloder = false;
  partner.InfoText = &partnerText;
  partner.PartnerImage = &partnerImage;
  partnerTap.onClick.Listen(partner.Guard([p = &partner] { p->OnOpenDiscount(); }));
  partner.OnOpenDiscountEvent.Listen(partner.Guard([p = &partner](const std::string& id) {
    if (auto* links = SceneLinks::Of(*p)) links->openPartner(id);
  }));
  request.partnerBlock = &partner;

  // Winners.
  auto& winners = BuildPlayInfoWinnersBlock(*content, theme);
  winners.OnSizeChznged.Listen(request.Guard([r = &request] { r->UpdateSize(); }));
  winners.OnOpenProfileEvent.Listen(request.Guard([r = &request](const std::string& id) { r->OnOpenProfile(id); }));
  winners.GetNode().SetActive(false);
  request.winnersBlock = &winners;

  auto& agreementBtn = Button(*content, "AgreementBtn", "ПОЛЬЗОВАТЕЛЬСКОЕ СОГЛАШЕНИЕ", theme, false);
  auto& agreement = agreementBtn.GetNode().AddComponent<GetAgreementListRequest>();
  agreement.needPreloder = false;
  agreement.agreementBtn = &agreementBtn;
  parts.agreement = &agreement;

  // The new blocks go above what the list held before (the comments).
  std::vector<Node*> added;
  for (size_t i = before; i < content->Children().size(); ++i) added.push_back(content->Children()[i].get());
  for (size_t i = 0; i < added.size(); ++i) added[i]->SetSiblingIndex(static_cast<int>(i));

  // Team popup.
  Node* card = nullptr;
  Node& teamPopupNode = PopupCard(popups, "TeamPopup", 720, theme, &card);
  Text(*card, "Title", "Командный розыгрыш", theme.titleSize - 4, theme.text, true, HAlign::Center);
  Text(*card, "Text",
       "Создайте свою команду, придумав код-пароль, или присоединитесь к существующей команде по её коду-паролю.",
       theme.captionSize + 2, theme.text);
  request.teamTextField = &Input(*card, "Input", "Код-пароль команды", theme);
  auto& create = Button(*card, "CreateBtn", "СОЗДАТЬ КОМАНДУ", theme);
  auto& join = Button(*card, "JoinBtn", "ПРИСОЕДИНИТЬСЯ", theme);
  auto& closeTeam = Button(*card, "CloseBtn", "Отмена", theme, false);
  auto& teamPopup = teamPopupNode.AddComponent<PopupBase>();
  request.teamPopup = &teamPopup;
  parts.teamPopup = &teamPopup;
  teamPopupNode.SetActive(false);

  // Instagram popup.
  Node& instaPopupNode = PopupCard(popups, "InstagramPopup", 760, theme, &card);
  Text(*card, "Title", "Instagram розыгрыш", theme.titleSize - 4, theme.text, true, HAlign::Center);
  Text(*card, "Text", "Подпишитесь на аккаунты и укажите свой Instagram аккаунт:", theme.captionSize + 2, theme.text);
  Node& popupList = Column(*card, "List", theme, false, theme.spacing / 2);
  auto& popupInsta = card->AddComponent<InstaBlock>();
  popupInsta.list = &popupList;
  popupInsta.itemTemplate = insta.itemTemplate;
  auto& instaInput = Input(*card, "Input", "Ваш Instagram аккаунт", theme);
  auto& send = Button(*card, "SendBtn", "УЧАСТВОВАТЬ", theme);
  auto& cancelInsta = Button(*card, "CancelBtn", "Отмена", theme, false);
  auto& instaPopup = instaPopupNode.AddComponent<InstagramPopupController>();
  instaPopup.input = &instaInput;
  instaPopup.instaBlock = &popupInsta;
  instaPopup.sendBtn = &send;
  parts.instagramPopup = &instaPopup;
  instaPopup.Init();
  instaPopupNode.SetActive(false);

  // Quiz popup.
  Node& quizNode = PopupCard(popups, "QuizPopup", 700, theme, &card);
  // Built hidden: the picker button takes its picker when first shown.
  quizNode.SetActive(false);
  request.Amount = &Text(*card, "Amount", "", theme.captionSize + 2, theme.textMuted, false, HAlign::Center);
  request.QuestionText = &Text(*card, "Question", "", theme.bodySize, theme.text, true, HAlign::Center);
  auto& picker = ui::BuildPicker(quizNode, "Answers", {}, theme);
  auto& pickerBtn = ui::BuildPickerButton(*card, "AnswerBtn", picker, theme);
  request.AnswerText = pickerBtn.Text;
  request.answerPicker = &picker;
  auto& next = Button(*card, "NextBtn", "ДАЛЕЕ", theme);
  request.NextBtnText = CaptionOf(next);
  auto& closeQuiz = Button(*card, "CloseBtn", "Отмена", theme, false);
  auto& quiz = quizNode.AddComponent<PopupBase>();
  request.quizBlock = &quiz;
  parts.quizPopup = &quiz;
  quizNode.SetActive(false);

  // Wiring.
  GetPlayInfoRequest* r = &request;
  registerBtn.onClick.Listen(request.Guard([r] { r->CheckInstagramAndTryRegister(); }));
  for (ProgressBlock* block : {request.donateBlock, request.multiRegisterBlock})
    block->joinBtn->onClick.Listen(request.Guard([r] { r->CheckInstagramAndTryRegister(); }));
  optout.onClick.Listen(request.Guard([r] { r->Optout(); }));
  share.onClick.Listen(request.Guard([r] { r->Share(); }));
  copy.onClick.Listen(request.Guard([r] { r->CopyCode(); }));
  delivery.onClick.Listen(request.Guard([r] {
    if (auto* links = SceneLinks::Of(*r)) links->openDelivery(r->playId);
  }));
  team.OnSizeChznged = request.Guard([r] { r->UpdateSize(); });
  team.OnOpenProfileEvent.Listen(request.Guard([r](const std::string& id) { r->OnOpenProfile(id); }));
  insta.OnSizeChznged = request.Guard([r] { r->UpdateSize(); });
  create.onClick.Listen(request.Guard([r] { r->RegisterToTeamPlay(true); }));
  join.onClick.Listen(request.Guard([r] { r->RegisterToTeamPlay(false); }));
  closeTeam.onClick.Listen(teamPopup.Guard([p = &teamPopup] { p->Hide(); }));
  instaPopup.OnRegisterClick.Listen(request.Guard([r] { r->TryRegisster(false); }));
  instaInput.onValueChanged.Listen(request.Guard([r](const std::string& text) { r->ChangeInstargam(text); }));
  send.onClick.Listen(instaPopup.Guard([p = &instaPopup] { p->Send(); }));
  cancelInsta.onClick.Listen(instaPopup.Guard([p = &instaPopup] { p->CancelMessage(); }));
  next.onClick.Listen(request.Guard([r] { r->Next(); }));
  closeQuiz.onClick.Listen(quiz.Guard([q = &quiz, r] {
    q->Hide();
    r->ResetQuiz();
  }));

  return parts;
}

void BindOutcomes(const PlayInfoPageParts& parts) {
  GetPlayInfoRequest& request = *parts.request;
  auto show = [parts](PlayOutcome outcome) {
    return [parts, outcome] { ShowOutcome(parts, outcome); };
  };
  request.OnOpen.Listen(request.Guard(show(PlayOutcome::Open)));
  request.OnStarted.Listen(request.Guard(show(PlayOutcome::Started)));
  request.OnFinished.Listen(request.Guard(show(PlayOutcome::Finished)));
  request.OnWaitForResults.Listen(request.Guard(show(PlayOutcome::WaitForResults)));
  request.OnWin.Listen(request.Guard(show(PlayOutcome::Win)));
  request.OnDeliveryOrdered.Listen(request.Guard(show(PlayOutcome::DeliveryOrdered)));
  request.OnTeamWin.Listen(request.Guard(show(PlayOutcome::TeamWin)));
  request.OnLose.Listen(request.Guard(show(PlayOutcome::Lose)));
  request.OnWinConsolationPrize.Listen(
      request.Guard([parts](const std::string& text) { ShowOutcome(parts, PlayOutcome::Consolation, text); }));
}

void ShowOutcome(const PlayInfoPageParts& parts, PlayOutcome outcome, const std::string& text) {
  const GetPlayInfoRequest* r = parts.request;
  const bool progressShown = (parts.donateBlock && parts.donateBlock->ActiveSelf()) ||
                             (parts.multiRegisterBlock && parts.multiRegisterBlock->ActiveSelf());
  std::string status;
  bool canRegister = false;
  bool cancel = false;
  switch (outcome) {
    case PlayOutcome::Open:
      status = r && (r->isDonation || r->isMultyRegister) ? "" : "Регистрация открыта";
      canRegister = !progressShown;
      break;
    case PlayOutcome::Started: status = "Розыгрыш уже начался, регистрация закрыта"; break;
    case PlayOutcome::Finished: status = "Розыгрыш завершён"; break;
    case PlayOutcome::WaitForResults:
      status = "Вы участвуете в розыгрыше. Ожидайте результатов!";
      cancel = true;
      break;
    case PlayOutcome::Win: status = "Поздравляем, Вы победили! Оформите доставку приза."; break;
    case PlayOutcome::DeliveryOrdered: status = "Вы победили! Доставка приза оформлена."; break;
    case PlayOutcome::TeamWin: status = "Поздравляем, Ваша команда победила!"; break;
    case PlayOutcome::Consolation: status = text; break;
    case PlayOutcome::Lose: status = "Розыгрыш завершён. К сожалению, в этот раз Вы не выиграли."; break;
  }
  if (parts.status) {
    parts.status->SetText(status);
    parts.status->GetNode().SetActive(!status.empty());
  }
  ShowNode(parts.registerBtn, canRegister);
  if (r && cancel) ShowNode(r->cancelButtonBlock, true);
  ShowNode(parts.deliveryBtn, outcome == PlayOutcome::Win);
  const Json& data = r ? r->curData : Json::object();
  ShowNode(parts.promocodeBtn,
           outcome == PlayOutcome::Consolation && !TextFormAt(data, "promocode").value_or("").empty());
  ShowNode(parts.prizeBtn, outcome == PlayOutcome::Consolation && !TextFormAt(data, "url").value_or("").empty());
}

}  // namespace lumora
