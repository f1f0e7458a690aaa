/*
 * Builds lists of play cards from the records of a PlaysHolder. Each Init destroys the cards of
 * the previous run, makes new ones through cardTemplate, places them line by line and adjusts the
 * container's height. A press on a card raises OnOpenPlay with the play's id. The holders,
 * containers and cardTemplate have to be set before Init, which otherwise logs or skips a list.
 */
#include "plays/play_lists.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_context.h"
#include "plays/home_page_play.h"
#include "plays/plays_holder.h"

namespace lumora {
namespace {

// The vector holds plain pointers, so it is emptied along with the nodes; a later Init would
// otherwise touch destroyed cards.
void DestroyCards(std::vector<HomePagePlay*>& cards) {
  for (auto* c : cards) {
    c->GetNode().SetActive(false);
    c->GetNode().Destroy();
  }
  cards.clear();
}

// Top of the n-th line (from 0) on this y-down canvas; a list with a column lays its lines out
// itself and overrides this.
void PlaceLine(HomePagePlay& card, float y, float height) {
  auto& r = card.GetNode().Rect();
  // The anchors stretch the card across its parent, so a width delta of 0 means full width; the
  // pivot at the top makes y the card's upper edge.
  r.anchorMin = {0, 0};
  r.anchorMax = {1, 0};
  r.pivot = {0.5f, 0};
  r.anchoredPosition = {0, y};
  r.sizeDelta = {0, height};
  card.GetNode().MarkLayoutDirty();
}

// In a layout group the height is the least the list takes: lines that long texts made taller
// still push what follows down.
void SetHeight(engine::Node& node, float height) {
  node.Rect().sizeDelta.y = height;
  if (auto* e = node.GetComponent<engine::LayoutElement>()) e->SetMinHeight(height);
  node.MarkLayoutDirty();
}

}  // namespace

HomePagePlay* MyPlaysPageHelper::AddCard(engine::Node& container, std::vector<HomePagePlay*>& list) {
  HomePagePlay& card = cardTemplate(container);
  card.onClick = Guard([this](const PlayPtr& p) { OnOpenPlay(p->plays_id); });
  list.push_back(&card);
  return &card;
}

// Only grows the container. Five lines of 200 need 1000: under a parent 800 high a shorter
// container is raised to 1000, under one 1200 high it stays. A missing parent counts as height 0.
void MyPlaysPageHelper::FitContainer(engine::Node& container, size_t count) {
  const float need = lineHeight * static_cast<float>(count);
  const float parentHeight = container.Parent() ? engine::WorldRect(*container.Parent()).h : 0;
  if (parentHeight < need && container.Rect().sizeDelta.y < need) SetHeight(container, need);
}

void MyPlaysPageHelper::Init() {
  // This precedes the checks below, so a failed Init leaves empty lists rather than old cards.
  if (ranOnce_) {
    DestroyCards(wonPlays);
    DestroyCards(waitingPlays);
  }
  ranOnce_ = true;
  if (!AllPLays || !cardTemplate) {
    engine::Log("[PLAY] my plays page without its holder or card template");
    return;
  }
  if (wonContainer) {
    for (const auto& rec : AllPLays->plays) {
      if (rec->winner != "1") continue;
      HomePagePlay* card = AddCard(*wonContainer, wonPlays);
      card->Init(rec, nullptr);
      PlaceLine(*card, lineHeight * static_cast<float>(wonPlays.size() - 1), lineHeight);
    }
    FitContainer(*wonContainer, wonPlays.size());
  }
  if (waitingContainer) {
    for (const auto& rec : AllPLays->plays) {
      // Independent of the won list: a record with winner "1" and finished "0" appears in both.
      if (rec->finished != "0") continue;
      HomePagePlay* card = AddCard(*waitingContainer, waitingPlays);
      card->Init(rec, MainPlaysHolder ? MainPlaysHolder->GetById(rec->plays_id) : nullptr);
      // AddCard has already put the card in the list, hence the minus one: the third card sits at
      // 400.
      PlaceLine(*card, lineHeight * static_cast<float>(waitingPlays.size() - 1), lineHeight);
    }
    FitContainer(*waitingContainer, waitingPlays.size());
  }
}

void PartnersPlaysPage::Init(const std::string& partnerId) {
  DestroyCards(cards);
  if (!AllPLays || !container || !cardTemplate) {
    engine::Log("[PLAY] partner plays without holder, container or card template");
    return;
  }
  if (auto* column = container->GetComponent<engine::VerticalLayoutGroup>()) column->SetSpacing(distance);
  for (const auto& rec : AllPLays->GetByPartner(partnerId)) {
    HomePagePlay& card = cardTemplate(*container);
    card.onClick = Guard([this](const PlayPtr& p) { OnOpenPlay(p->plays_id); });
    card.Init(rec, nullptr);
    // Here the card joins the list after it is placed, so size() is its own index: with the
    // defaults the third one sits at 2 * 220 = 440.
    PlaceLine(card, (distance + lineHeight) * static_cast<float>(cards.size()), lineHeight);
    cards.push_back(&card);
  }
  // Set on each run, so a shorter list shrinks the container: three cards give 40 + 3 * 220 = 700,
  // none give 40.
  SetHeight(*container, bottomdist + (distance + lineHeight) * static_cast<float>(cards.size()));
}

}  // namespace lumora
