/*
 * Fills a play card from its record, works out its countdown and decides when its picture is
 * fetched. A card is either filled at once by Init, or starts bare, keeps its records in Prepare
 * and passes them to Init in Build. After Init, Update runs each frame until the picture is
 * present or requested, then does nothing more. The widget pointers are set from outside, and Init
 * skips those left null.
 */
#include "plays/home_page_play.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/protocol/json.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_context.h"
#include "media/image_loader.h"
#include "media/media_hub.h"
#include "plays/plays_data.h"
#include "plays/plays_holder.h"

namespace lumora {
namespace {

// Both empty text and "0" mean that no start is set, which lets Init fall back to the main record.
bool HasStart(const std::string& t) { return !t.empty() && t != "0"; }

// Horizontal slack beyond the view's edge, one camera unit of a ten-unit-high view.
constexpr float kSightSlackShare = 0.1f;

}  // namespace

// Each remainder strips the larger unit, and fractions are cut, not rounded. For example
// 93,600,000 ms is 26 hours: 1 day and 2 hours, shown in the last form; 5,400,000 ms gives 1 hour
// 30 minutes. The leading line break is there because Init appends the result to the description.
std::string HomePagePlay::CountdownLine(int64_t remainingMs) {
  if (remainingMs <= 0) return "";
  constexpr int64_t kMinuteMs = 60'000, kHourMs = 60 * kMinuteMs, kDayMs = 24 * kHourMs;
  const int64_t days = remainingMs / kDayMs;
  const int64_t hours = remainingMs % kDayMs / kHourMs;
  const int64_t minutes = remainingMs % kHourMs / kMinuteMs;
  if (remainingMs < kMinuteMs) return "\nОсталось меньше минуты";
  if (remainingMs < kHourMs) return fmt::format("\nОсталось {0} мин.", minutes);
  if (remainingMs < kDayMs) return fmt::format("\nОсталось  {0} ч. {1} мин.", hours, minutes);
  return fmt::format("\nОсталось {0} д. {1} ч.", days, hours);
}

int64_t HomePagePlay::RemainingMs(const std::string& startTime) {
  auto seconds = ParseInt64(startTime);
  if (!seconds) {
    engine::Log("[PLAY] start time is not a number: " + startTime.substr(0, 32));
    return 0;
  }
  // Both times are moved to Moscow time before they are compared; shifting just one would put the
  // countdown off by the zone offset.
  DateTime start = Timestamp::ConvertFromUnixTimestampToMskTime(static_cast<double>(*seconds));
  DateTime now = Timestamp::UtcNow().AddHours(Timestamp::MskZoneOffset);
  return start > now ? start.ms - now.ms : 0;
}

HomePagePlay::HomePagePlay(bool bare) : bare_(bare) {
  if (bare_) SetEnabled(false);
}

// A null record becomes an empty one, so info is set from here on. The picture address is taken
// already now because IsImageLoaded needs it while the card is still bare.
void HomePagePlay::Prepare(PlayPtr record, PlayPtr main) {
  info = record ? std::move(record) : std::make_shared<PlayStruct>();
  pendingMain_ = std::move(main);
  imageUrl = info->plays_image.empty() ? std::string() : info->plays_image.front();
}

// The widgets must be attached before this call, since Init writes the texts once. A second call,
// or one on a card that was not bare, does nothing. The kept main record is released on the way.
void HomePagePlay::Build() {
  if (!bare_) return;
  bare_ = false;
  Init(info, std::exchange(pendingMain_, nullptr));
  SetEnabled(true);
}

void HomePagePlay::Init(PlayPtr record, const PlayPtr& main) {
  info = record ? std::move(record) : std::make_shared<PlayStruct>();
  isInited = true;
  if (Title) Title->SetText(info->plays_title);
  std::string desc = info->plays_description;
  if (Rulles) Rulles->SetText(info->plays_rules);
  imageUrl = info->plays_image.empty() ? std::string() : info->plays_image.front();
  // With an empty flag the mark stays as the template left it.
  if (!info->allow_register.empty()) ShowSelect(info->allow_register);
  if (info->highlight) {
    if (FrameFirst) FrameFirst->SetActive(false);
    if (FrameViolet) FrameViolet->SetActive(true);
  }
  // The card's own start wins. Catalogue cards are given a cleared start_time, so their countdown
  // comes from the main record.
  std::string start;
  if (HasStart(info->start_time))
    start = info->start_time;
  else if (main && HasStart(main->start_time))
    start = main->start_time;
  if (!start.empty()) desc += CountdownLine(RemainingMs(start));
  if (Desc) Desc->SetText(std::move(desc));
}

void HomePagePlay::SetSize(float width) {
  GetNode().Rect().sizeDelta.x = width;
  GetNode().MarkLayoutDirty();
}

void HomePagePlay::ShowSelect(const std::string& allowRegister) {
  // "Вы участвуете" is for a play still ahead; a play the user won says so on its own.
  if (Select) Select->SetActive(allowRegister == "0" && info->winner != "1");
}

// Reads the flag again from the shared holder, so a registration recorded there after the card was
// built shows up. On a bare card just the record changes, and Build later applies it.
void HomePagePlay::UpdateSelect() {
  if (!info) return;
  auto* all = AllPlaysHolder(*this);
  if (!all) return;
  info->allow_register = all->GetById(info->plays_id)->allow_register;
  ShowSelect(info->allow_register);
}

// A card without an address or without a picture widget counts as loaded, otherwise waiting for
// all pictures would never end. The address is tested before bareness, so a bare card without a
// picture is not waited for either. The default image does not count as loaded.
bool HomePagePlay::IsImageLoaded() const {
  if (imageUrl.empty()) return true;
  if (bare_) return false;
  if (!Pic) return true;
  if (Pic->Video) return true;
  Picture shown = Pic->Shown();
  return !shown.Empty() && !(shown == MediaHub::Get().DefImage);
}

void HomePagePlay::LoadImage() {
  // Leaves a load that is under way or already set up alone, so repeated calls do not start
  // another.
  if (!Pic || Pic->isLoading || Pic->loader) return;
  Pic->keepOnDisable = true;
  Pic->LoadImage(imageUrl, false, true, false, false);
  if (ImageLoader::IsVideo(imageUrl)) Pic->TryPlayVideo();
}

void HomePagePlay::OnClick() {
  if (onClick && info) onClick(info);
}

bool HomePagePlay::InSight() {
  const engine::Rect r = engine::WorldRect(GetNode());
  const engine::Vec2 view = engine::UiCanvasSize();
  const engine::Vec2 c = engine::Centre(r);
  const float halfH = view.y / 2;
  // On a 720 x 1280 canvas this is 360 + 128 = 488, so a card's centre may lie from -128 to 848
  // across, but must be within 0 to 1280 down.
  const float halfW = view.x / 2 + view.y * kSightSlackShare;
  const bool inView = std::fabs(c.y - halfH) <= halfH && std::fabs(c.x - view.x / 2) <= halfW;
  // Compares with the position at the previous call, so a card scrolled up or down must rest for
  // one frame before it counts. Sideways movement is not looked at.
  const bool still = std::fabs(r.y - prevPosY) < 0.001f;
  prevPosY = r.y;
  return inView && still;
}

void HomePagePlay::Update() {
  if (!isInited || isImageShowed) return;
  // Already there (the background walk got it): asking again would download it again.
  if (IsImageLoaded()) {
    isImageShowed = true;
    return;
  }
  if (!InSight()) return;
  // Set before the request, so Update asks for the picture once at most.
  isImageShowed = true;
  LoadImage();
}

}  // namespace lumora
