#include "plays/play_info_request.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/scene_links.h"
#include "core/object_comments.h"
#include "core/premium_controller.h"
#include "core/shell.h"
#include "core/silent_login.h"
#include "core/user_data.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "media/image_roller.h"
#include "media/media_popup.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/instagram_popup.h"
#include "plays/partner_block_request.h"
#include "plays/play_helpers.h"
#include "plays/play_rulles_ui.h"
#include "plays/plays_holder.h"
#include "plays/progress_block.h"
#include "plays/team_info_block.h"
#include "plays/winners_block.h"
#include "services/localization_model.h"
#include "ui/pickers.h"
#include "ui/popup_base.h"
#include "ui/ui_controller.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }

std::string Text(const Json& reply, std::string_view key) { return AsTextAt(reply, key).value_or(""); }
std::string Form(const Json& reply, std::string_view key) { return TextFormAt(reply, key).value_or(""); }

void Set(engine::TextTarget* target, std::string text) {
  if (target) target->SetText(std::move(text));
}

void SetActive(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

template <class T>
void SetActiveOf(T* component, bool on) {
  if (component) component->GetNode().SetActive(on);
}

const Json kNoList = Json::array();

const Json& ListAt(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  return v && v->is_array() ? *v : kNoList;
}

// "" or digits with an optional sign; anything else (a fraction, text) is not a whole number.
std::optional<int64_t> WholeNumber(const Json* v) {
  if (!v) return std::nullopt;
  if (auto i = AsInt(*v)) return i;
  if (auto t = AsText(*v)) return ParseInt64(*t);
  return std::nullopt;
}

constexpr const char* kTeamPrefix = "Код команды";

std::string TeamShareTitle(const std::string& code, const std::string& title) {
  return std::string(kTeamPrefix) + ": \"" + code + "\". " + title;
}

void ShowTwoButtons(const std::string& title, const std::string& text, const std::string& yes, const std::string& no,
                    std::function<void()> onYes, float size = 0) {
  auto* shell = Shell::Instance();
  if (!shell) {
    engine::Log("[LOG][PLAY] no shell for the popup " + title);
    return;
  }
  shell->ShowInfoPopup(InfoPopupData(title, text, size, yes, no, "", std::move(onYes), {}, true, true));
}

void Hint(const engine::Component& from, const std::string& name) {
  if (auto* links = SceneLinks::Of(from)) links->tutorialHint(name);
}

}  // namespace

GetPlayInfoRequest::GetPlayInfoRequest() {
  opCode = OpCode::get_play_info;
  requestType = RequestType::POST;
  needPreloder = true;
}

void GetPlayInfoRequest::Awake() {
  auto clear = [this] { SetBusy(false, false); };
  SceneEventsGroup.ServerUnreacheble.Listen(Guard(clear));
}

void GetPlayInfoRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
  // A refused registration or team check leaves the flow free for another try, unless the
  // silent sign-in is about to repeat it.
  OnServerError = [this](OpCode op, const Json& error) {
    if (op != OpCode::register_to_play && op != OpCode::check_command_title) return;
    const Json* code = Find(error, "code");
    const auto value = code ? AsInt(*code) : std::nullopt;
    const auto& current = CurrentRequest();
    if (value == ErrorCode::NotLoggedIn && SilentLogin::TrySilentLogin && current && !current->silentSignInDone) return;
    SetBusy(false, false);
  };
}

void GetPlayInfoRequest::SetBusy(bool teamCheck, bool registering) {
  teamCheckInFlight_ = teamCheck;
  registering_ = registering;
  if (registerBtn) registerBtn->SetInteractable(!registering_);
}

void GetPlayInfoRequest::SendAside(OpCode op, RespondHandler callBack) {
  const OpCode savedOp = opCode;
  const RequestType savedType = requestType;
  MakeRequest(RequestType::POST, op, std::move(callBack));
  opCode = savedOp;
  requestType = savedType;
}

void GetPlayInfoRequest::Respond(const ServerRespond& r) {
  const Json& reply = r.data ? *r.data : Json::object();
  switch (r.opCode) {
    case OpCode::get_play_info:
      if (!reply.is_object()) {
        engine::Log("[LOG][PLAY] play info without a reply object");
        return;
      }
      HandleInfo(reply);
      break;
    case OpCode::register_to_play:
      HandleRegistration(reply.is_object() ? reply : Json::object());
      break;
    case OpCode::get_play_comments:
      // The comment list fetches and merges its own replies.
      break;
    default:
      return;
  }
  UpdateSize();
}

// --- Opening a play ---

void GetPlayInfoRequest::RequestInfo(const std::string& id) {
  if (id != ID) {
    if (gallery) gallery->Reset();
    if (partnerBlock) partnerBlock->Reset();
  }
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_play_info);
  playId = id;
  ID = id;
  isInstaPlay = false;
  SetActive(adLoading, false);
  AddData("id", id);
  MakeRequest();
}

bool GetPlayInfoRequest::IsMyPlay() const {
  if (MyPlays && MyPlays->Has(playId)) return true;
  const auto& cache = HomePageRequest::MyPlaysChache;
  return std::find(cache.begin(), cache.end(), playId) != cache.end();
}

bool GetPlayInfoRequest::IsPlayerWin(const Json& winners) {
  if (!winners.is_array()) return false;
  const std::string me = Server::UserId();
  if (me.empty()) return false;
  for (const auto& w : winners)
    if (w.is_object() && TextFormAt(w, "user_id").value_or("") == me) return true;
  return false;
}

std::string GetPlayInfoRequest::GetTimeToStart(const std::string& start_time) {
  std::string line = HomePagePlay::CountdownLine(HomePagePlay::RemainingMs(start_time));
  if (!line.empty() && line.front() == '\n') line.erase(0, 1);
  return line;
}

void GetPlayInfoRequest::Share() {
  if (auto* links = SceneLinks::Of(*this)) links->sharePlay(playId, share_title, share_description, command_title);
}

void GetPlayInfoRequest::OpenDiscountLink() { OpenPlayUrl(*this, discontAdLink); }

void GetPlayInfoRequest::ApplyAdSettings(const Json& reply) {
  if (Find(reply, "ad_video")) ad_video = Form(reply, "ad_video");
  if (Find(reply, "show_ads")) show_ads = Form(reply, "show_ads");
  if (Find(reply, "ad_video_min_view_time")) {
    auto seconds = ParseInt32(Form(reply, "ad_video_min_view_time"));
    if (!seconds) engine::Log("[LOG][PLAY] ad_video_min_view_time is not a whole number");
    ad_video_min_view_time = seconds ? std::max(0, *seconds) : 0;
  }
}

void GetPlayInfoRequest::HandleInfo(const Json& reply) {
  // 1. Progress blocks hidden; the reply kept.
  SetActiveOf(donateBlock, false);
  SetActiveOf(multiRegisterBlock, false);
  SetActive(multiRegisterBlock2Xcount, false);
  SetActive(cancelButtonBlock, false);
  curData = reply;

  // 2. Kind.
  const std::string playType = Form(reply, "play_type");
  isDonation = playType == "donate";
  isMultyRegister = playType == "multi_register";
  needTeam = Text(reply, "need_command");
  command_title = Find(reply, "command_title") ? Text(reply, "command_title") : "";

  // 3. Online viewers.
  const std::string viewers = Form(reply, "url_online_viewers");
  onlineViewersClick_.Disconnect();
  if (onlineViewersBtn) {
    onlineViewersBtn->GetNode().SetActive(!viewers.empty());
    if (!viewers.empty()) onlineViewersClick_ = onlineViewersBtn->onClick.Connect(Guard([this, viewers] { OpenPlayUrl(*this, viewers); }));
  }

  // 4. Share texts and the team's creator.
  const std::string replyShareTitle = Text(reply, "share_title");
  share_title = needTeam == "1" && !command_title.empty() ? TeamShareTitle(command_title, replyShareTitle)
                                                          : replyShareTitle;
  share_description = Text(reply, "share_description");
  command_creator_user_id = Form(reply, "command_creator_user_id");

  // 5. Texts.
  Set(InfoTitle, Text(reply, "title"));
  std::string description = Text(reply, "description");
  Set(Rulles, Text(reply, "rules"));

  // 6. Rules link.
  const std::string rulesLink = Form(reply, "rules_link");
  rulesLinkClick_.Disconnect();
  if (rulesLinkBtn) {
    rulesLinkBtn->GetNode().SetActive(!rulesLink.empty());
    if (!rulesLink.empty()) rulesLinkClick_ = rulesLinkBtn->onClick.Connect(Guard([this, rulesLink] { OpenPlayUrl(*this, rulesLink); }));
  }

  // 7. Comments: the list fetches them; this handling goes on meanwhile.
  if (comments) {
    ShowComments();
    if (currentCommentId.empty())
      comments->ShowObject(playId);
    else
      comments->ShowObjectAtComment(playId, currentCommentId);
  }

  // 8. Partner's slogan link.
  discontAdLink = Text(reply, "ad_slogan_link");
  if (const std::string caption = Form(reply, "ad_slogan_button"); !caption.empty()) Set(AdLinkButtonText, caption);

  // 9. Advert settings.
  ApplyAdSettings(reply);

  // 10. Progress bar.
  showProgressBar = !Find(reply, "show_progress") || Form(reply, "show_progress") == "1";

  // 11. Hints.
  Hint(*this, IsMyPlay() ? "rules" : "play");
  if (isMultyRegister && showProgressBar) Hint(*this, "progress_play");

  // 12. Progress.
  const std::string caption = UpperRu(L("Участвовать"));
  if (isDonation || isMultyRegister) {
    HandleProgress(reply, caption);
  } else if (donateBlock) {
    donateBlock->UnlockBtn(caption);
  }

  // 13. Date line.
  if (!isDonation && !showProgressBar) {
    const std::string start = Form(reply, "start_date");
    description += "\n" + L("Дата") + ": " + MskDateText(start, false) + "\n" + GetTimeToStart(start);
  }
  Set(InfoDesc, description);

  // 14. Instagram.
  if (const Json* insta = Find(reply, "insta")) {
    instaList = insta->is_array() ? *insta : Json::array();
    if (instaList.empty()) {
      SetActiveOf(instaBlock, false);
    } else {
      isInstaPlay = true;
      SetActiveOf(instaBlock, true);
      if (instaBlock) instaBlock->Init(instaList);
    }
  } else {
    instaList = Json::array();
    SetActiveOf(instaBlock, false);
  }
  if (Find(reply, "user_instagram") && instagramInput) instagramInput->SetText(Form(reply, "user_instagram"));

  // 15. Cost.
  needCoins = 0;
  if (const Json* coins = Find(reply, "need_coins")) {
    auto cost = WholeNumber(coins);
    if (!cost && !Form(reply, "need_coins").empty()) engine::Log("[LOG][PLAY] need_coins is not a whole number");
    needCoins = cost.value_or(0);
  }

  // 16. Slogan.
  Set(DiscontTextField, Form(reply, "ad_slogan"));
  if (sloganBtn && !sloganBound_) {
    sloganClick_ = sloganBtn->onClick.Connect(Guard([this] { OpenDiscountLink(); }));
    sloganBound_ = true;
  }

  // 17. Gallery.
  if (gallery) {
    std::vector<std::string> urls, descs;
    for (const auto& item : ListAt(reply, "gallery")) {
      if (!item.is_object()) continue;
      urls.push_back(Form(item, "url"));
      descs.push_back(Form(item, "description"));
    }
    gallery->InitImages(urls, descs, 0, true, false);
  }

  // 18. Partner.
  if (partnerBlock) {
    const Json* partner = Find(reply, "partner");
    partnerBlock->ShowPartnerInfo(Form(reply, "partner_id"), partner ? *partner : Json());
  }

  // 19. Quiz.
  questionIndex = 0;
  questions = ListAt(reply, "quiz_questions");
  InitQuestion();

  // 20. Rules summary.
  if (rulles) {
    if (isDonation) rulles->HideNoDonate();
    const bool progressShown = (isDonation || isMultyRegister) && showProgressBar;
    rulles->SetData(progressShown ? "" : Form(reply, "start_date"), Form(reply, "min_players"),
                    Form(reply, "max_players"), Form(reply, "rounds_count"), needTeam, Form(reply, "winners_count"),
                    Form(reply, "min_commands"), Form(reply, "max_commands"));
  }

  // 21-22. Winners and the outcome.
  ChooseOutcome(reply);

  // 23. The comment to scroll to.
  Invoke([this] { CheckCommentId(); }, 0.1);
}

void GetPlayInfoRequest::ChooseOutcome(const Json& reply) {
  const Json* winners = Find(reply, "winners");
  const Json& winnerList = winners ? *winners : kNoList;
  bool teamWin = false;
  if (winnersBlock) {
    teamWin = winnersBlock->InitWinners(winnerList, command_creator_user_id);
    winnersBlock->GetNode().SetActive(winnerList.is_array() && !winnerList.empty());
  }

  const bool mine = IsMyPlay();
  const bool finished = Form(reply, "finished") == "1";
  bool started = false;
  if (!isDonation && !isMultyRegister && ParseInt64(Form(reply, "start_date")))
    started = HomePagePlay::RemainingMs(Form(reply, "start_date")) <= 0;
  const bool winner = IsPlayerWin(winnerList);
  const bool ordered = Form(reply, "delivery_ordered") == "1";
  const std::string prize = Form(reply, "consolation_prize");
  const std::string promocode = Form(reply, "promocode");
  const std::string prizeUrl = Form(reply, "url");
  const std::string prizeCaption = Form(reply, "url_text");

  SetActiveOf(teamBlock, false);
  SetActive(registredCodeBlock, false);

  if (!mine || isDonation || isMultyRegister) {
    if (finished)
      OnFinished();
    else if (started)
      OnStarted();
    else
      OnOpen();
    return;
  }
  if (needTeam == "1" && !command_title.empty()) {
    Set(teamCodeFieldRegistred, command_title);
    ShowTeam(ListAt(reply, "command"));
  }
  if (!finished) {
    OnWaitForResults();
    return;
  }
  if (winner && ordered) {
    OnDeliveryOrdered();
    return;
  }
  if (winner) {
    if (auto* links = SceneLinks::Of(*this)) links->initDelivery(playId);
    OnWin();
    return;
  }
  if (teamWin) {
    OnTeamWin();
    return;
  }
  if (prize.empty()) {
    OnLose();
    return;
  }
  std::string text = "Поздравляем, Вы выиграли утешительный приз: " + prize + ".";
  promocodeClick_.Disconnect();
  if (!promocode.empty()) {
    text += " Промокод: <b>" + promocode + "</b>";
    if (promocodeBtn)
      promocodeClick_ = promocodeBtn->onClick.Connect(Guard([promocode] {
        CopyToClipboard(promocode);
        ShowPlayPopup(promocode, L("Промокод скопирован в буфер обмена"));
      }));
  }
  prizeClick_.Disconnect();
  if (!prizeUrl.empty()) {
    Set(prizeBtnText, prizeCaption);
    if (prizeBtn) prizeClick_ = prizeBtn->onClick.Connect(Guard([this, prizeUrl] { OpenPlayUrl(*this, prizeUrl); }));
  }
  OnWinConsolationPrize(text);
}

ProgressBlock* GetPlayInfoRequest::KindBlock() const { return isDonation ? donateBlock : multiRegisterBlock; }

void GetPlayInfoRequest::HandleProgress(const Json& reply, const std::string&) {
  if (isDonation && showProgressBar) Hint(*this, "donation_play");
  SetActiveOf(donateBlock, isDonation && showProgressBar);
  SetActiveOf(multiRegisterBlock, isMultyRegister && showProgressBar);
  ProgressBlock* block = KindBlock();
  const std::string caption = UpperRu(Form(reply, "register_text"));
  progress_max = ProgressBlock::Decimal(Find(reply, "progress_max"));
  progress_currency = Form(reply, "progress_currency");
  if (block) {
    block->SetBtnText(caption);
    block->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")), progress_max, progress_currency);
    const std::string after = Form(reply, "allow_register_after");
    auto seconds = ParseInt64(after);
    if (after != "0" && !after.empty() && seconds)
      block->BlockJoinBtn(*seconds);
    else
      block->UnlockBtn(caption);
  }
  if (isMultyRegister) {
    if (block) block->SetMultyRegistration(Find(reply, "registers_count"), showProgressBar);
    // A null count is no count.
    const std::string count = Form(reply, "registers_count");
    if (!count.empty() && count != "0") {
      if (block) block->SetBtnText("ПОВЫСИТЬ ШАНСЫ");
      SetActive(multiRegisterBlock2Xcount, true);
      SetActive(cancelButtonBlock, true);
    }
  }
}

// --- Comments ---

void GetPlayInfoRequest::GetComments(int offset, int limit) {
  if (comments) comments->GetComments(offset, limit);
}

void GetPlayInfoRequest::SendComment() {
  if (comments) comments->SendComment();
}

void GetPlayInfoRequest::ShowComments() {
  if (comments) comments->ShowComments();
}

void GetPlayInfoRequest::HideComments() {
  if (comments) comments->HideComments();
}

void GetPlayInfoRequest::CheckCommentId() {
  // The comment list scrolls to its comment once its reply is shown.
  currentCommentId.clear();
}

void GetPlayInfoRequest::ChangeInstargam(const std::string& inst) {
  if (instagramInput) instagramInput->SetText(inst);
}

// --- Teams ---

void GetPlayInfoRequest::CopyCode() {
  CopyToClipboard(command_title);
  ShowPlayPopup(L("Код команды"), L("Код скопирован в буфер обмена"));
}

void GetPlayInfoRequest::SetTeamCode(const std::string& code) {
  if (teamTextField) teamTextField->SetText(code);
}

void GetPlayInfoRequest::CheckTeamContest() {
  if (needTeam == "1") {
    if (teamPopup) {
      teamPopup->Show();
    } else {
      engine::Log("[LOG][PLAY] a team play without a team popup");
    }
    return;
  }
  TryShowAd_1();
}

void GetPlayInfoRequest::RegisterToTeamPlay(bool isNewTeam) {
  if (teamCheckInFlight_ || registering_) return;
  const std::string code = teamTextField ? teamTextField->GetText() : "";
  if (code.empty()) {
    ShowPlayPopup(L("Ошибка"), isNewTeam ? L("Для создания новой команды нужно ввести код-пароль команды.")
                                         : L("Нужно ввести код-пароль, чтобы присоединиться к существующей команде."));
    return;
  }
  IsNewTeam = isNewTeam;
  ResetData();
  AddData("play_id", playId);
  AddData("command_title", code);
  SetBusy(true, false);
  SendAside(OpCode::check_command_title, Guard([this, isNewTeam](const ServerRespond& r) {
    if (r.opCode != OpCode::check_command_title) return;  // an error reply: already reported
    SetBusy(false, false);
    const bool exists = r.data && Form(*r.data, "exists") == "1";
    if (isNewTeam && exists) {
      ShowPlayPopup(L("Ошибка"),
                    L("Такая команда уже существует. Введите новый код или присоединитесь к существующей команде."));
      return;
    }
    if (!isNewTeam && !exists) {
      ShowPlayPopup(L("Ошибка"), L("Такой команды не существует. Проверьте корретность введеного кода или создайте "
                                   "свою команду."));
      return;
    }
    OnTeamCodeSetted();
  }));
}

void GetPlayInfoRequest::OnTeamCodeSetted() {
  if (teamPopup) teamPopup->Hide();
  TryShowAd_1();
}

void GetPlayInfoRequest::ShowTeam(const Json& members) {
  const std::string shown = teamCodeFieldRegistred ? teamCodeFieldRegistred->GetText() : command_title;
  if (shown.empty()) return;
  SetActive(registredCodeBlock, true);
  SetActiveOf(teamBlock, true);
  if (teamBlock) teamBlock->InitCommands(members);
}

// --- Registration ---

void GetPlayInfoRequest::TryRegisster(bool needShowInstaPopup) {
  if (Busy()) return;
  if (needShowInstaPopup) {
    if (auto* popup = InstagramPopupController::Instance()) {
      popup->ShowPopup(instagramInput ? instagramInput->GetText() : "", instaList);
      return;
    }
    engine::Log("[LOG][PLAY] no Instagram popup; registering without it");
  }
  if (!Server::IsUserHasFullyRegidtred()) {
    waitingForOpenPlayID = playId;
    if (auto* hub = UIController::instance)
      hub->CheckRegistration();
    else
      engine::Log("[LOG][PLAY] no hub to complete the sign-up");
    return;
  }
  if (needCoins <= 0) {
    CheckTeamContest();
    return;
  }
  const auto balance = UserData::UserBalance();
  const int64_t coins = balance.value_or(0);
  if (coins < needCoins) {
    ShowPlayPopup(L("Недостаточно монет"),
                  L("У Вас не хватает монет для участия в этом конкурсе. Необходимо монет: ") +
                      std::to_string(needCoins) + L(". Текущий баланс: ") + std::to_string(coins),
                  1000);
    return;
  }
  ShowTwoButtons(L("Важная информация"),
                 L("Стоимость участия ") + std::to_string(needCoins) +
                     L(" монет. Монеты будут списаны с вашего баланса после регистрации."),
                 L("Продолжить"), L("Отмена"), Guard([this] { CheckTeamContest(); }));
}

void GetPlayInfoRequest::TryShowAd_1() {
  auto* premium = PremiumController::Get();
  if (premium && (premium->IsPremium() || premium->IsFreeRegs())) {
    CheckQuiz();
    return;
  }
  if (ad_video.empty() || show_ads != "0") {
    TryShowAd_2();
    return;
  }
  ShowOwnVideo();
}

void GetPlayInfoRequest::TryShowAd_2() {
  auto* links = SceneLinks::Of(*this);
  if (links && links->isAdReady(show_ads, isDonation)) {
    links->showRewardedVideo(Guard([this](bool rewarded) { AdProcessed(rewarded); }), show_ads, isDonation,
                             Guard([this] { ShowVideoAd(); }));
    return;
  }
  ShowVideoAd();
}

void GetPlayInfoRequest::ShowVideoAd() {
  if (ad_video.empty()) {
    ShowErrorPopup(L("Зарегистрироваться не удалось, пожалуйста, повторите попытку позже"), {});
    return;
  }
  ShowOwnVideo();
}

void GetPlayInfoRequest::ShowOwnVideo() {
  if (!MediaPopup::Instance()) {
    engine::Log("[LOG][PLAY] no media popup for the play's video");
    ShowErrorPopup(L("Зарегистрироваться не удалось, пожалуйста, повторите попытку позже"), {});
    return;
  }
  MediaPopup::Show(MediaPopupData({ad_video}, {""}, 0, Guard([this](bool done) { AdProcessed(done); }),
                                  static_cast<float>(ad_video_min_view_time), "", "link", {}));
}

void GetPlayInfoRequest::AdProcessed(bool isRewarded) {
  if (!isRewarded) {
    engine::Log("[LOG][AD] the advert ended without a reward");
    return;
  }
  CheckQuiz();
}

void GetPlayInfoRequest::CheckQuiz() {
  if (questions.is_array() && !questions.empty()) {
    ResetQuiz();
    if (quizBlock) {
      quizBlock->Show();
      return;
    }
    engine::Log("[LOG][PLAY] a quiz without a quiz block; registering without answers");
  }
  RegisterToPlay();
}

void GetPlayInfoRequest::RegisterToPlay() {
  if (registering_) return;
  SetRequestTypeAndResetData(RequestType::POST, OpCode::register_to_play);
  const bool team = needTeam == "1";
  if (team) AddData("create_command", IsNewTeam ? "1" : "0");
  AddData("play_id", playId);
  if (team)
    AddData("command_title", teamTextField ? teamTextField->GetText() : "");
  else
    AddData("instagram", instagramInput ? instagramInput->GetText() : "");
  Json answers = Json::array();
  for (const auto& a : AnswersCollection) answers.push_back(Json{{"question_id", a.question_id}, {"answer_id", a.answer_id}});
  AddData("quiz_result", Dump(answers));
  SetBusy(false, true);
  MakeRequest();
}

void GetPlayInfoRequest::HandleRegistration(const Json& reply) {
  SetBusy(false, false);
  ApplyAdSettings(reply);
  Hint(*this, "registered_play");
  if (quizBlock) quizBlock->Hide();
  ResetQuiz();

  if (Form(reply, "registered") != "1") {
    ShowPlayPopup(L("Ошибка регистрации"), L("Попробуйте еще раз."));
    return;
  }
  PlayPtr record = AllPlays && AllPlays->Has(playId) ? AllPlays->GetById(playId) : nullptr;
  if (record && MyPlays) MyPlays->AddPlay(record);
  auto& cache = HomePageRequest::MyPlaysChache;
  if (std::find(cache.begin(), cache.end(), playId) == cache.end()) cache.push_back(playId);
  Server::IsNeedReloadHomeContent = true;

  if (needTeam == "1") {
    const std::string code = teamTextField ? teamTextField->GetText() : "";
    Set(teamCodeFieldRegistred, code);
    command_title = code;
    if (share_title.find(kTeamPrefix) == std::string::npos) share_title = TeamShareTitle(command_title, share_title);
    if (!code.empty()) {
      SetActive(registredCodeBlock, true);
      SetActiveOf(teamBlock, true);
      if (teamBlock) teamBlock->InitCommands(ListAt(reply, "command"));
    }
    // The creator of a new team is its owner from now on.
    if (IsNewTeam && command_creator_user_id.empty()) command_creator_user_id = Server::UserId();
  }

  const std::string after = Form(reply, "allow_register_after");
  if (isMultyRegister) {
    if (multiRegisterBlock) {
      multiRegisterBlock->SetBtnText("ПОВЫСИТЬ ШАНСЫ");
      multiRegisterBlock->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")), progress_max,
                                      progress_currency);
      multiRegisterBlock->SetMultyRegistration(Find(reply, "registers_count"), showProgressBar);
    }
    SetActive(multiRegisterBlock2Xcount, true);
    SetActive(cancelButtonBlock, true);
  } else if (isDonation) {
    if (donateBlock)
      donateBlock->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")), progress_max,
                               progress_currency);
  } else {
    OnWaitForResults();
  }
  if (isDonation || isMultyRegister) {
    auto seconds = ParseInt64(after);
    if (after != "0" && !after.empty() && seconds) {
      if (auto* block = KindBlock()) block->BlockJoinBtn(*seconds);
    }
  }

  if (record) {
    if (!isDonation && !isMultyRegister) {
      record->allow_register = "0";
    } else {
      auto seconds = ParseInt64(after);
      const bool soon = after.empty() || after == "0" || (seconds && *seconds <= 10);
      record->allow_register = soon ? "1" : "0";
    }
  }
  ShowPlayPopup(L("Отлично!"), isDonation ? L("Спасибо за ваш вклад!") : L("Вы успешно зарегистрированы!"));
}

// --- Quiz ---

void GetPlayInfoRequest::InitQuestion() {
  if (!questions.is_array() || questions.empty()) return;
  if (questionIndex < 0 || questionIndex >= static_cast<int>(questions.size())) return;
  const Json& q = questions[static_cast<size_t>(questionIndex)];
  const Json& question = q.is_object() ? q : Json::object();
  Set(Amount, FormatLooked(L("Вопрос {0} / {1}"), questionIndex + 1, questions.size()));
  Set(QuestionText, Form(question, "title"));
  curQuestionID = Form(question, "question_id");
  Set(AnswerText, L("Ответьте на вопрос"));
  if (answerPicker) {
    std::vector<PickerData> choices{{L("Ответьте на вопрос"), ""}};
    for (const auto& a : ListAt(question, "answers"))
      if (a.is_object()) choices.push_back({Form(a, "title"), Form(a, "answer_id")});
    answerPicker->selectedData = {};
    answerPicker->AddNewData(std::move(choices));
    if (answerPicker->OutSideText()) answerPicker->SetByIndex(0);
  }
  const bool last = questionIndex + 1 >= static_cast<int>(questions.size());
  Set(NextBtnText, last ? L("ОТВЕТИТЬ И УЧАСТВОВАТЬ") : L("ДАЛЕЕ"));
}

void GetPlayInfoRequest::Next() {
  if (!questions.is_array() || questions.empty()) return;
  const std::string answer = answerPicker ? answerPicker->selectedData.id : "";
  // A question that offers answers wants one; one without answers goes on without.
  if (answer.empty() && answerPicker && answerPicker->data.size() > 1) {
    ShowPlayPopup(L("Внимание!"), L("Выберите ответ на вопрос"));
    return;
  }
  AnswersCollection.push_back({curQuestionID, answer});
  ++questionIndex;
  if (questionIndex < static_cast<int>(questions.size())) {
    InitQuestion();
    return;
  }
  RegisterToPlay();
}

void GetPlayInfoRequest::ResetQuiz() {
  questionIndex = 0;
  AnswersCollection.clear();
  InitQuestion();
}

// --- Opting out ---

void GetPlayInfoRequest::Optout() {
  if (!command_creator_user_id.empty() && command_creator_user_id == Server::UserId()) {
    ShowPlayPopup("", L("Создатель команды не может отказаться от участия в розыгрыше."));
    return;
  }
  ShowTwoButtons(L("Выйти из розыгрыша"), L("Вы уверены, что хотите отказаться от участия?"), L("Да"), L("Отмена"),
                 Guard([this] {
                   ResetData();
                   const std::string id = playId;
                   AddData("play_id", id);
                   SendAside(OpCode::unregister_from_play, Guard([this, id](const ServerRespond& r) {
                     if (r.opCode != OpCode::unregister_from_play) return;  // failed: nothing changes
                     auto& cache = HomePageRequest::MyPlaysChache;
                     cache.erase(std::remove(cache.begin(), cache.end(), id), cache.end());
                     if (MyPlays) MyPlays->RemovePlay(id);
                     if (AllPlays && AllPlays->Has(id)) AllPlays->GetById(id)->allow_register = "1";
                     Server::IsNeedReloadHomeContent = true;
                     if (auto* hub = UIController::instance) hub->BackToMainPage();
                   }));
                 }));
}

}  // namespace lumora
