#include "plays/plays_panel.h"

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
  card.Init(std::move(record), main);
  card.SetSize(PlayWidth);
  card.onClick = Guard([this](const PlayPtr& p) { OpenPlay(p); });
  plays.push_back(&card.GetNode());
  allPlays.push_back(&card);
  return &card;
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
    while (std::fabs(PosY() - prevPosY) >= 0.001f) {
      prevPosY = PosY();
      co_await engine::NextFrame();
    }
    card->LoadImage();
    while (!card->IsImageLoaded()) co_await engine::NextFrame();
  }
  AllImagesLoaded = true;
}

void PlaysPanel::OpenPlay(const PlayPtr& record) {
  if (OnOpenPlay) OnOpenPlay(record);
}

}  // namespace lumora
