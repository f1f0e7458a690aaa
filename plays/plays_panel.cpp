/*
 * Fills one category's row and puts off the costly parts of its cards. AddPlay and AddAd append
 * cells, so an index in `plays` is also the cell's place in the row, which BuildCardsNear relies
 * on. Each frame Update builds the bare cards near the screen and then fits the row's height,
 * while LoadImages walks the play cards and builds any that are still bare. bare_ counts the cards
 * without widgets and ends the per-frame scan at zero.
 */
#include "plays/plays_panel.h"

#include <algorithm>
#include <cmath>

#include "core/scene_links.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "plays/home_page_play.h"

namespace lumora {

HomePagePlay* PlaysPanel::AddPlay(PlayPtr record, const PlayPtr& main) {
  if (!playTemplate || !PlayConteiner) {
    engine::Log("[PLAY] panel has no card template");
    return nullptr;
  }
  HomePagePlay& card = playTemplate(*PlayConteiner);
  card.SetSize(PlayWidth);
  // A bare card gets only its data now; its click handler is attached in BuildCard, once it has
  // widgets.
  if (card.IsBare()) {
    card.Prepare(std::move(record), main);
    ++bare_;
  } else {
    card.Init(std::move(record), main);
    card.onClick = Guard([this](const PlayPtr& p) { OpenPlay(p); });
  }
  plays.push_back(&card.GetNode());
  allPlays.push_back(&card);
  return &card;
}

void PlaysPanel::BuildCard(HomePagePlay& card) {
  // Both the frame scan and the picture walk come here, so a built card must return early, or
  // bare_ would be counted down twice for it.
  if (!card.IsBare()) return;
  if (!cardContent) {
    engine::Log("[PLAY] panel has no card content template");
    return;
  }
  cardContent(card);
  card.Build();
  card.onClick = Guard([this](const PlayPtr& p) { OpenPlay(p); });
  --bare_;
}

void PlaysPanel::BuildCardsNear() {
  if (bare_ == 0 || !PlayConteiner) return;
  const engine::Vec2 canvas = engine::UiCanvasSize();
  const engine::Rect panel = engine::WorldRect(GetNode());
  // Leaves a margin of one panel height above and below: with a canvas 1920 high and a panel of
  // 400, cards are built while y is between -800 and 2320.
  if (panel.y > canvas.y + panel.h || panel.y + 2 * panel.h < 0) return;
  float left = engine::WorldRect(*PlayConteiner).x;
  float spacing = Distance;
  if (auto* row = PlayConteiner->GetComponent<engine::HorizontalLayoutGroup>()) {
    left += row->GetPadding().left;
    spacing = row->Spacing();
  }
  // Every cell of the row is PlayWidth wide, adverts included; cell i starts at left + i * pitch.
  const float pitch = PlayWidth + spacing;
  if (pitch <= 0) return;
  const float slack = PlayWidth;
  // With cells of 800, spacing 30, a canvas 1080 wide and the row scrolled to left = -2490, the
  // pitch is 830, `from` is 1 and `to` is 6, so cells 1 to 5 are checked.
  const float from = std::floor((-slack - PlayWidth - left) / pitch);
  const float to = std::ceil((canvas.x + slack - left) / pitch);
  // Clamped before the cast, since converting a negative float to an unsigned type is undefined.
  const size_t first = static_cast<size_t>(std::max(0.0f, from));
  const size_t last = std::min(plays.size(), static_cast<size_t>(std::max(0.0f, to)));
  for (size_t i = first; i < last; ++i)
    if (auto* card = plays[i]->GetComponent<HomePagePlay>()) BuildCard(*card);
}

void PlaysPanel::FitRowHeight() {
  engine::Node* row = PlayConteiner ? PlayConteiner->Parent() : nullptr;
  auto* element = row ? row->GetComponent<engine::LayoutElement>() : nullptr;
  if (!element) return;
  // Laid out here, before the frame's pass, so a grown card never shows cut for a frame.
  if (PlayConteiner->LayoutDirty()) engine::UiLayout::Rebuild(*PlayConteiner);
  element->SetPreferredHeight(PlayConteiner->Rect().sizeDelta.y);
}

void PlaysPanel::Update() {
  // Building comes first, as new widgets can make the row taller and the height is measured
  // afterwards.
  BuildCardsNear();
  FitRowHeight();
}

engine::Node* PlaysPanel::AddAd(const Json& ad) {
  if (!adTemplate || !PlayConteiner) {
    engine::Log("[PLAY] panel has no advert template");
    return nullptr;
  }
  engine::Node& cell = adTemplate(*PlayConteiner);
  cell.Rect().sizeDelta.x = PlayWidth;
  if (auto* links = SceneLinks::Of(*this)) links->decorateAdCell(cell, ad);
  plays.push_back(&cell);
  return &cell;
}

void PlaysPanel::SetCatName(const std::string& title) {
  if (CategoryName) CategoryName->SetText(title);
}

void PlaysPanel::UpdateContainerSize() {
  if (!PlayConteiner) return;
  const float n = static_cast<float>(plays.size());
  // One gap fewer than cells: three cells of 800 with gaps of 30 give 2460.
  PlayConteiner->Rect().sizeDelta.x = (PlayWidth + Distance) * n - Distance;
  if (auto* row = PlayConteiner->GetComponent<engine::HorizontalLayoutGroup>()) row->SetSpacing(Distance);
  for (auto* card : allPlays) card->SetSize(PlayWidth);
  PlayConteiner->MarkLayoutDirty();
}

float PlaysPanel::PosY() const { return engine::WorldRect(GetNode()).y; }

engine::Routine PlaysPanel::LoadImages() {
  // The cards are children of this panel: the routine ends with it.
  const std::vector<HomePagePlay*> cards = allPlays;
  for (HomePagePlay* card : cards) {
    if (card->IsImageLoaded()) continue;
    prevPosY = PosY();
    co_await engine::NextFrame();
    // Goes on only when the panel has moved less than 0.001 between two frames.
    while (std::fabs(PosY() - prevPosY) >= 0.001f) {
      prevPosY = PosY();
      co_await engine::NextFrame();
    }
    BuildCard(*card);  // the walk needs the card's picture loader
    card->LoadImage();
    while (!card->IsImageLoaded()) co_await engine::NextFrame();
  }
  AllImagesLoaded = true;
}

void PlaysPanel::OpenPlay(const PlayPtr& record) {
  if (OnOpenPlay) OnOpenPlay(record);
}

}  // namespace lumora
