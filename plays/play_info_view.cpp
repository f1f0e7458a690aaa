/*
 * Puts a play's replies onto the page's widgets. ShowInfo makes the full pass, taking texts from
 * the reply and the kind of play, progress limits and accounts from a PlayState filled beforehand;
 * ShowRegistered later refreshes the progress, captions and lock. Donation and multi-registration
 * plays have separate ProgressBlocks, and KindBlock picks the one to drive. Scene references may
 * be null, so widgets are checked before use. The ScopedConnection members hold the clicks whose
 * handlers carry reply data, so they are dropped and rebound with new data.
 */
#include "plays/play_info_view.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "media/image_roller.h"
#include "plays/instagram_popup.h"
#include "plays/partner_block_request.h"
#include "plays/play_helpers.h"
#include "plays/play_info_request.h"
#include "plays/play_rulles_ui.h"
#include "plays/play_state.h"
#include "plays/progress_block.h"
#include "plays/winners_block.h"
#include "services/localization_model.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }
// A key that yields no text gives an empty string here and in Form, so callers test for empty
// instead of handling an optional.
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

// ListAt returns a reference, so its fallback needs static storage; a local array would dangle.
const Json kNoList = Json::array();

const Json& ListAt(const Json& reply, std::string_view key) {
  const Json* v = Find(reply, key);
  return v && v->is_array() ? *v : kNoList;
}

// A link button shows only with its address; a press opens the address of this reply.
void BindLink(engine::Button* button, engine::ScopedConnection& click, const engine::Component& owner,
              const std::string& url) {
  // Disconnecting comes before both checks, so a reply without an address can't leave the previous
  // play's address on the button.
  click.Disconnect();
  if (!button) return;
  button->GetNode().SetActive(!url.empty());
  // The lambda copies url: the parameter refers to a temporary in ShowInfo that is gone long
  // before a press.
  if (!url.empty()) click = button->onClick.Connect(owner.Guard([&owner, url] { OpenPlayUrl(owner, url); }));
}

}  // namespace

// A reload of the same play keeps its gallery and partner; the advert indicator is hidden either
// way.
void PlayInfoView::Clear(bool otherPlay) {
  if (otherPlay) {
    if (gallery) gallery->Reset();
    if (partnerBlock) partnerBlock->Reset();
  }
  SetActive(adLoading, false);
}

void PlayInfoView::SetLoading(bool on) {
  for (ProgressBlock* block : {donateBlock, multiRegisterBlock})
    if (block) block->SetLoading(on);
}

void PlayInfoView::CloseJoin() {
  for (ProgressBlock* block : {donateBlock, multiRegisterBlock})
    if (block) block->CloseJoinBtn();
}

void PlayInfoView::ShowInfo(const Json& reply, const PlayState& play) {
  // Whatever depends on the kind of play is hidden first, so a plain play shown after a donation
  // keeps none of it. ShowProgress turns the needed parts on again, so it has to run after this.
  SetActiveOf(donateBlock, false);
  SetActiveOf(multiRegisterBlock, false);
  SetActive(multiRegisterBlock2Xcount, false);
  SetActive(cancelButtonBlock, false);

  BindLink(onlineViewersBtn, onlineViewersClick_, *this, Form(reply, "url_online_viewers"));

  Set(InfoTitle, Text(reply, "title"));
  Set(Rulles, Text(reply, "rules"));
  BindLink(rulesLinkBtn, rulesLinkClick_, *this, Form(reply, "rules_link"));

  // The partner's link button is bound once when built; it shows while there is a link.
  if (const std::string caption = Form(reply, "ad_slogan_button"); !caption.empty())
    Set(AdLinkButtonText, caption);
  if (sloganBtn) sloganBtn->GetNode().SetActive(!play.discontAdLink.empty());
  Set(DiscontTextField, Form(reply, "ad_slogan"));

  const std::string caption = UpperRu(L("Участвовать"));
  // A play of neither kind also uses donateBlock's button: it gets the general caption and is
  // unlocked, which undoes a wait set for an earlier play.
  if (play.isDonation || play.isMultyRegister) {
    ShowProgress(reply, play);
  } else if (donateBlock) {
    donateBlock->UnlockBtn(caption);
  }

  std::string description = Text(reply, "description");
  // Only a play with neither a donation nor a progress bar gets the date and the remaining time
  // added below its description.
  if (!play.isDonation && !play.showProgressBar) {
    const std::string start = Form(reply, "start_date");
    description += "\n" + L("Дата") + ": " + MskDateText(start, false) + "\n" +
                   GetPlayInfoRequest::GetTimeToStart(start);
  }
  Set(InfoDesc, description);

  ShowInsta(play);

  if (gallery) {
    std::vector<std::string> urls, descs;
    for (const auto& item : ListAt(reply, "gallery")) {
      // An entry that is no object is skipped whole. Both vectors grow together, so index i names
      // the same picture in each.
      if (!item.is_object()) continue;
      urls.push_back(Form(item, "url"));
      descs.push_back(Form(item, "description"));
    }
    gallery->InitImages(urls, descs, 0, true, false);
  }

  if (partnerBlock) {
    const Json* partner = Find(reply, "partner");
    partnerBlock->ShowPartnerInfo(Form(reply, "partner_id"), partner ? *partner : Json());
  }

  if (rulles) {
    // The lines a donation play hides come back for the next play of another kind.
    if (play.isDonation)
      rulles->HideNoDonate();
    else
      rulles->ShowAll();
    // The same condition makes ShowProgress show a block; the summary then gets an empty start
    // date. A donation without a bar still passes its date here, although its description carries
    // none.
    const bool progressShown = (play.isDonation || play.isMultyRegister) && play.showProgressBar;
    rulles->SetData(progressShown ? "" : Form(reply, "start_date"), Form(reply, "min_players"),
                    Form(reply, "max_players"), Form(reply, "rounds_count"), play.needTeam,
                    Form(reply, "winners_count"), Form(reply, "min_commands"), Form(reply, "max_commands"));
  }
}

void PlayInfoView::ShowInsta(const PlayState& play) {
  const bool shown = !play.instaList.empty();
  SetActiveOf(instaBlock, shown);
  if (shown && instaBlock) instaBlock->Init(play.instaList);
}

ProgressBlock* PlayInfoView::KindBlock(const PlayState& play) const {
  // A play of neither kind also ends up with multiRegisterBlock, so callers check the kind first.
  // The result may be null.
  return play.isDonation ? donateBlock : multiRegisterBlock;
}

// Only ever locks: "30" blocks the button for 30, while an empty text, "0" or a text that is no
// number leaves it as it was. ShowProgress unlocks it in those cases.
void PlayInfoView::LockFor(ProgressBlock* block, const std::string& after) {
  auto seconds = ParseInt64(after);
  if (block && after != "0" && !after.empty() && seconds) block->BlockJoinBtn(*seconds);
}

void PlayInfoView::ShowProgress(const Json& reply, const PlayState& play) {
  SetActiveOf(donateBlock, play.isDonation && play.showProgressBar);
  SetActiveOf(multiRegisterBlock, play.isMultyRegister && play.showProgressBar);
  ProgressBlock* block = KindBlock(play);
  const std::string caption = UpperRu(Form(reply, "register_text"));
  if (block) {
    block->SetBtnText(caption);
    block->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")), play.progress_max,
                       play.progress_currency);
    const std::string after = Form(reply, "allow_register_after");
    auto seconds = ParseInt64(after);
    // The block is reused from play to play, so the button is set one way or the other each time;
    // skipping the unlock would carry over an old wait.
    if (after != "0" && !after.empty() && seconds)
      block->BlockJoinBtn(*seconds);
    else
      block->UnlockBtn(caption);
  }
  if (play.isMultyRegister) {
    if (block) block->SetMultyRegistration(Find(reply, "registers_count"), play.showProgressBar);
    // A null count is no count.
    const std::string count = Form(reply, "registers_count");
    // With a count of "2" the user is already in, so the caption from register_text gives way to
    // the one for raising the chances, and the cancel button appears. This stays after UnlockBtn,
    // which is handed the ordinary caption.
    if (!count.empty() && count != "0") {
      if (block) block->SetBtnText("ПОВЫСИТЬ ШАНСЫ");
      SetActive(multiRegisterBlock2Xcount, true);
      SetActive(cancelButtonBlock, true);
    }
  }
}

// The block is filled even from an empty list but is visible only for a non-empty array. Without a
// block the answer is false, whoever won.
bool PlayInfoView::ShowWinners(const Json& winners, const std::string& creatorId) {
  if (!winnersBlock) return false;
  const bool teamWin = winnersBlock->InitWinners(winners, creatorId);
  winnersBlock->GetNode().SetActive(winners.is_array() && !winners.empty());
  return teamWin;
}

void PlayInfoView::BindConsolation(const std::string& promocode, const std::string& prizeUrl,
                                   const std::string& prizeCaption) {
  // Both old handlers go even when the new strings are empty, so a press can't copy an earlier
  // play's code or open its prize. The buttons' visibility is not changed here.
  promocodeClick_.Disconnect();
  if (!promocode.empty() && promocodeBtn)
    promocodeClick_ = promocodeBtn->onClick.Connect(Guard([promocode] {
      CopyToClipboard(promocode);
      ShowPlayPopup(promocode, L("Промокод скопирован в буфер обмена"));
    }));
  prizeClick_.Disconnect();
  if (!prizeUrl.empty()) {
    Set(prizeBtnText, prizeCaption);
    if (prizeBtn)
      prizeClick_ = prizeBtn->onClick.Connect(Guard([this, prizeUrl] { OpenPlayUrl(*this, prizeUrl); }));
  }
}

void PlayInfoView::ShowRegistered(const Json& reply, const PlayState& play) {
  const std::string after = Form(reply, "allow_register_after");
  if (play.isMultyRegister) {
    if (multiRegisterBlock) {
      multiRegisterBlock->SetBtnText("ПОВЫСИТЬ ШАНСЫ");
      multiRegisterBlock->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")),
                                      play.progress_max, play.progress_currency);
      multiRegisterBlock->SetMultyRegistration(Find(reply, "registers_count"), play.showProgressBar);
    }
    // The registration has just succeeded, so these are shown without looking at registers_count,
    // unlike in ShowProgress.
    SetActive(multiRegisterBlock2Xcount, true);
    SetActive(cancelButtonBlock, true);
  } else if (play.isDonation && donateBlock) {
    donateBlock->SetProgress(ProgressBlock::Decimal(Find(reply, "progress_current")), play.progress_max,
                             play.progress_currency);
  }
  // The kind is tested because KindBlock would hand back multiRegisterBlock for a plain play as
  // well.
  if (play.isDonation || play.isMultyRegister) LockFor(KindBlock(play), after);
}

}  // namespace lumora
