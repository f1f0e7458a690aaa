/*
 * Loads one play and turns its reply into what the page shows. RequestInfo starts the load and
 * locks the page; Respond unlocks it and passes the reply to HandleInfo, which first copies the
 * fields into the inherited play state, then feeds the comment list, view and flows, and last lets
 * ChooseOutcome fire one outcome event. The flows hold a pointer back to this component, set in
 * Attach, so that must run before they are used. Registration reports back through its
 * OnRegistered event.
 */
#include "plays/play_info_request.h"

#include <algorithm>

#include "core/object_comments.h"
#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/input_field.h"
#include "plays/home_page_play.h"
#include "plays/home_page_request.h"
#include "plays/play_advert_flow.h"
#include "plays/play_helpers.h"
#include "plays/play_info_view.h"
#include "plays/play_quiz_flow.h"
#include "plays/play_registration_flow.h"
#include "plays/play_team_flow.h"
#include "plays/plays_holder.h"
#include "plays/progress_block.h"

namespace lumora {
namespace {

std::string Text(const Json& reply, std::string_view key) { return AsTextAt(reply, key).value_or(""); }
std::string Form(const Json& reply, std::string_view key) { return TextFormAt(reply, key).value_or(""); }

// Lives at namespace scope because ListAt and ChooseOutcome hold references to it.
const Json kNoList = Json::array();

// Returns a reference into reply, so the result must not outlive it. A missing key or a value that
// isn't an array gives the empty list, so callers can loop without checks.
const Json& ListAt(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  return v && v->is_array() ? *v : kNoList;
}

// "" or digits with an optional sign; anything else (a fraction, text) is not a whole number.
std::optional<int64_t> WholeNumber(const Json* v) {
  if (!v) return std::nullopt;
  // Accepts both forms of a number: 5 and "5" each give 5.
  if (auto i = AsInt(*v)) return i;
  if (auto t = AsText(*v)) return ParseInt64(*t);
  return std::nullopt;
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

// Each part may be null and is then left unconnected. The back pointers of the team and advert
// flows are set before registration is bound to them. Every call with a registration flow listens
// to its event again, so call this once per page.
void GetPlayInfoRequest::Attach(PlayInfoView* v, PlayRegistrationFlow* r, PlayTeamFlow* t, PlayAdvertFlow* a,
                                PlayQuizFlow* q) {
  view = v;
  registration = r;
  team = t;
  advert = a;
  quiz = q;
  if (team) team->play = this;
  if (advert) advert->play = this;
  if (registration) {
    registration->play = this;
    registration->Bind(team, advert, quiz);
    registration->OnRegistered.Listen(Guard([this](const Json& reply) { OnRegistered(reply); }));
  }
}

void GetPlayInfoRequest::OnEnable() {
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void GetPlayInfoRequest::Respond(const ServerRespond& r) {
  if (r.opCode != OpCode::get_play_info) return;  // the comment list fetches and merges its own replies
  if (!r.data || !r.data->is_object()) {
    engine::Log("[LOG][PLAY] play info without a reply object");
    return;
  }
  SetLoading(false);
  // From here on a refused reload of this play unlocks the page, see ServerAnsweredWithError.
  loadedId_ = ID;
  HandleInfo(*r.data);
  // Comes after HandleInfo, because the texts and the blocks the outcome shows or hides change the
  // page's height.
  UpdateSize();
}

// The one place that changes the flag, so registration and view stay in step with Loading().
void GetPlayInfoRequest::SetLoading(bool on) {
  loading_ = on;
  if (registration) registration->SetLoading(on);
  if (view) view->SetLoading(on);
}

// With play "7" shown, a refused reload of "7" finds loadedId_ equal to ID and unlocks; a refused
// first load of "8" finds "7" and stays locked. The base handling runs in either case.
void GetPlayInfoRequest::ServerAnsweredWithError(OpCode op, const Json& error) {
  // A refused reload leaves the page on what it showed, usable again; a play that never loaded
  // stays closed (its buttons would act on the previous play's state).
  if (op == OpCode::get_play_info && loadedId_ == ID && !SilentSignInWillRepeat(error)) SetLoading(false);
  BaseRequest::ServerAnsweredWithError(op, error);
}

// --- Opening a play ---

void GetPlayInfoRequest::RequestInfo(const std::string& id) {
  // Must precede the assignment of ID below: the comparison tells the view whether another play is
  // opening (true) or the same one is reloading (false).
  if (view) view->Clear(id != ID);
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_play_info);
  playId = id;
  ID = id;
  // ReadState only ever raises this flag, so without the reset it would carry over from the
  // previous play.
  isInstaPlay = false;
  AddData("id", id);
  // Locks before sending, so an answer that arrives during MakeRequest isn't followed by a fresh
  // lock.
  SetLoading(true);
  MakeRequest();
}

// Either source is enough: the holder when there is one, otherwise the cached ids of the home
// page.
bool GetPlayInfoRequest::IsMyPlay() const {
  if (MyPlays && MyPlays->Has(playId)) return true;
  const auto& cache = HomePageRequest::MyPlaysChache;
  return std::find(cache.begin(), cache.end(), playId) != cache.end();
}

bool GetPlayInfoRequest::IsPlayerWin(const Json& winners) {
  if (!winners.is_array()) return false;
  const std::string me = Server::UserId();
  // Entries without a user_id read as "", so an empty own id would match them and count as a win.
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
  if (auto* links = SceneLinks::Of(*this))
    links->sharePlay(playId, share_title, share_description, command_title);
}

void GetPlayInfoRequest::OpenDiscountLink() { OpenPlayUrl(*this, discontAdLink); }

// The state the view and the flows read.
void GetPlayInfoRequest::ReadState(const Json& reply) {
  curData = reply;
  const std::string playType = Form(reply, "play_type");
  isDonation = playType == "donate";
  isMultyRegister = playType == "multi_register";
  needTeam = Text(reply, "need_command");
  command_title = Find(reply, "command_title") ? Text(reply, "command_title") : "";

  const std::string replyShareTitle = Text(reply, "share_title");
  // Needs command_title from the lines above; a team play without a title yet keeps the plain
  // share title.
  share_title = IsTeamPlay() && !command_title.empty() ? TeamShareTitle(command_title, replyShareTitle)
                                                       : replyShareTitle;
  share_description = Text(reply, "share_description");
  command_creator_user_id = Form(reply, "command_creator_user_id");
  discontAdLink = Text(reply, "ad_slogan_link");
  // The bar is on by default: no key gives true, "1" gives true, "0" gives false.
  showProgressBar = !Find(reply, "show_progress") || Form(reply, "show_progress") == "1";
  // For other play types both progress fields keep their earlier values, so check the type flags
  // before using them.
  if (isDonation || isMultyRegister) {
    progress_max = ProgressBlock::Decimal(Find(reply, "progress_max"));
    progress_currency = Form(reply, "progress_currency");
  }

  instaList = ListAt(reply, "insta");
  if (!instaList.empty()) isInstaPlay = true;

  // Reset first, so a play without the key doesn't inherit the last play's cost. "12" gives 12, ""
  // quietly gives 0, and "1.5" is logged and gives 0.
  needCoins = 0;
  if (const Json* coins = Find(reply, "need_coins")) {
    auto cost = WholeNumber(coins);
    if (!cost && !Form(reply, "need_coins").empty())
      engine::Log("[LOG][PLAY] need_coins is not a whole number");
    needCoins = cost.value_or(0);
  }
}

void GetPlayInfoRequest::HandleInfo(const Json& reply) {
  // Goes first: the type flags, titles and lists it sets are read by everything below.
  ReadState(reply);

  // The comment list fetches them; this handling goes on meanwhile.
  if (comments) {
    ShowComments();
    if (currentCommentId.empty())
      comments->ShowObject(playId);
    else
      comments->ShowObjectAtComment(playId, currentCommentId);
  }
  if (advert) advert->ApplyPlayAdSettings(reply);

  Hint(*this, IsMyPlay() ? "rules" : "play");
  if (isMultyRegister && showProgressBar) Hint(*this, "progress_play");
  if (isDonation && showProgressBar) Hint(*this, "donation_play");

  if (view) view->ShowInfo(reply, *this);
  // Filled only when the reply has the key, so text already in the field otherwise stays.
  if (Find(reply, "user_instagram") && registration && registration->instagramInput)
    registration->instagramInput->SetText(Form(reply, "user_instagram"));
  if (quiz) quiz->SetQuestions(ListAt(reply, "quiz_questions"));

  ChooseOutcome(reply);

  // The comment to scroll to.
  Invoke([this] { CheckCommentId(); }, 0.1);
}

// The order of the checks is the priority of the outcomes, and each branch ends after one event. A
// user who won personally and whose team also won gets OnWin, since the personal checks come
// before teamWin.
void GetPlayInfoRequest::ChooseOutcome(const Json& reply) {
  const Json* winners = Find(reply, "winners");
  const Json& winnerList = winners ? *winners : kNoList;
  // Called before any branch because it also displays the winners, which unregistered visitors
  // should see too. Without a view there is no team win.
  const bool teamWin = view && view->ShowWinners(winnerList, command_creator_user_id);

  const bool mine = IsMyPlay();
  const bool finished = Form(reply, "finished") == "1";
  bool started = false;
  // A missing or unreadable start date leaves started false, so an unfinished play counts as open.
  if (!isDonation && !isMultyRegister && ParseInt64(Form(reply, "start_date")))
    started = HomePagePlay::RemainingMs(Form(reply, "start_date")) <= 0;
  const bool winner = IsPlayerWin(winnerList);
  const bool ordered = Form(reply, "delivery_ordered") == "1";
  const std::string prize = Form(reply, "consolation_prize");
  const std::string promocode = Form(reply, "promocode");

  // Hidden for every reply; only a registered user's team play with a title shows it again below.
  if (team) team->HideTeam();

  // Donation and multi-register plays stay here even for registered users, as they can be joined
  // repeatedly. Their started is always false, so they end in OnFinished or OnOpen.
  if (!mine || isDonation || isMultyRegister) {
    if (finished)
      OnFinished();
    else if (started)
      OnStarted();
    else
      OnOpen();
    return;
  }
  if (IsTeamPlay() && !command_title.empty() && team) team->ShowTeam(ListAt(reply, "command"));
  // Registered users wait whether or not the play has started.
  if (!finished) {
    OnWaitForResults();
    return;
  }
  if (winner && ordered) {
    OnDeliveryOrdered();
    return;
  }
  if (winner) {
    // Delivery gets its play before the listeners of OnWin run.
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
  if (!promocode.empty()) text += " Промокод: <b>" + promocode + "</b>";
  // The view receives the code and link before the event announces the prize.
  if (view) view->BindConsolation(promocode, Form(reply, "url"), Form(reply, "url_text"));
  OnWinConsolationPrize(text);
}

void GetPlayInfoRequest::OnRegistered(const Json& reply) {
  if (view) view->ShowRegistered(reply, *this);
  // The other two types keep their current outcome, matching ChooseOutcome, which never makes them
  // wait for results.
  if (!isDonation && !isMultyRegister) OnWaitForResults();
  UpdateSize();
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
  if (registration && registration->instagramInput) registration->instagramInput->SetText(inst);
}

// --- Forwarded to the flows ---

void GetPlayInfoRequest::CopyCode() {
  // Like the other forwarders below, does nothing when its flow is absent.
  if (team) team->CopyCode();
}
void GetPlayInfoRequest::SetTeamCode(const std::string& code) {
  if (team) team->SetTeamCode(code);
}
void GetPlayInfoRequest::RegisterToTeamPlay(bool isNewTeam) {
  if (team) team->RegisterToTeamPlay(isNewTeam);
}
void GetPlayInfoRequest::OnTeamCodeSetted() {
  if (team) team->OnTeamCodeSetted();
}
void GetPlayInfoRequest::CheckTeamContest() {
  if (team) team->CheckTeamContest();
}
void GetPlayInfoRequest::TryRegisster(bool needShowInstaPopup) {
  if (registration) registration->TryRegisster(needShowInstaPopup);
}
void GetPlayInfoRequest::TryShowAd_1() {
  if (advert) advert->TryShowAd_1();
}
void GetPlayInfoRequest::TryShowAd_2() {
  if (advert) advert->TryShowAd_2();
}
void GetPlayInfoRequest::ShowVideoAd() {
  if (advert) advert->ShowVideoAd();
}
void GetPlayInfoRequest::AdProcessed(bool isRewarded) {
  if (advert) advert->AdProcessed(isRewarded);
}
void GetPlayInfoRequest::CheckQuiz() {
  if (quiz) quiz->CheckQuiz();
}
void GetPlayInfoRequest::RegisterToPlay() {
  if (registration) registration->RegisterToPlay();
}
void GetPlayInfoRequest::HandleRegistration(const Json& reply) {
  if (registration) registration->HandleRegistration(reply);
}
void GetPlayInfoRequest::InitQuestion() {
  if (quiz) quiz->InitQuestion();
}
void GetPlayInfoRequest::Next() {
  if (quiz) quiz->Next();
}
void GetPlayInfoRequest::ResetQuiz() {
  if (quiz) quiz->ResetQuiz();
}
void GetPlayInfoRequest::Optout() {
  if (registration) registration->Optout();
}
// Reports the registration flow only; a running load is told by Loading().
bool GetPlayInfoRequest::Busy() const { return registration && registration->Busy(); }

}  // namespace lumora
