/*
 * Keeps play records in the order they were added and answers every lookup by scanning that list.
 * The playById index serves the one-record AddPlay alone, so a record found only there is
 * invisible to the lookups. Records are shared pointers: a change made through a lookup result is
 * seen by everyone who holds the same record. Categories are kept in a plain list and searched by
 * id in the same way.
 */
#include "plays/plays_holder.h"

#include <algorithm>

#include "engine/core/log.h"

namespace lumora {

void PlaysHolder::AddPlay(PlayPtr play) {
  if (!play) return;
  // Ids added before a ClearList are still in the index and are refused here, though the list no
  // longer has them.
  if (playById.contains(play->plays_id)) {
    engine::Log("[PLAY] " + name_ + " Already added ID:" + play->plays_id);
    return;
  }
  // The index is filled first, because the move in the next step empties `play`.
  playById[play->plays_id] = play;
  plays.push_back(std::move(play));
}

PlayPtr PlaysHolder::AddPlay(std::string id, std::string title, std::string desc,
                             std::vector<std::string> images, std::string rules, std::string category_id,
                             std::string finished, std::string winner, std::string partner_id,
                             std::string finish_time, std::string command_title, std::string start_time,
                             std::string allow_register, bool isHighlight) {
  auto p = std::make_shared<PlayStruct>();
  p->plays_id = std::move(id);
  p->plays_title = std::move(title);
  p->plays_description = std::move(desc);
  p->plays_image = std::move(images);
  p->plays_rules = std::move(rules);
  p->category_id = std::move(category_id);
  p->finished = std::move(finished);
  p->winner = std::move(winner);
  p->partner_id = std::move(partner_id);
  p->finish_time = std::move(finish_time);
  p->command_title = std::move(command_title);
  p->start_time = std::move(start_time);
  p->allow_register = std::move(allow_register);
  p->highlight = isHighlight;
  // No duplicate check here: a repeated id is listed again, while try_emplace leaves the index on
  // its first record.
  plays.push_back(p);
  playById.try_emplace(p->plays_id, p);
  return p;
}

// Drops the first record with the id together with its index entry, so the id can be added again.
// An id that is not listed changes nothing, the index included.
void PlaysHolder::RemovePlay(const std::string& id) {
  auto it = std::find_if(plays.begin(), plays.end(), [&](const PlayPtr& p) { return p->plays_id == id; });
  if (it == plays.end()) return;
  plays.erase(it);
  playById.erase(id);
}

PlayPtr PlaysHolder::GetById(const std::string& playId) const {
  for (const auto& p : plays)
    if (p->plays_id == playId) return p;
  // This record belongs to no list, so changes to it reach nobody else; use Has to tell a miss
  // from a hit.
  return std::make_shared<PlayStruct>();
}

bool PlaysHolder::Has(const std::string& playId) const {
  return std::any_of(plays.begin(), plays.end(), [&](const PlayPtr& p) { return p->plays_id == playId; });
}

namespace {
// Copies pointers in list order, so the result stays valid after ClearList and still shares its
// records.
template <class Pred>
std::vector<PlayPtr> Filter(const std::vector<PlayPtr>& plays, Pred pred) {
  std::vector<PlayPtr> out;
  for (const auto& p : plays)
    if (pred(*p)) out.push_back(p);
  return out;
}
}  // namespace

std::vector<PlayPtr> PlaysHolder::GetByCategory(const std::string& categoryId) const {
  return Filter(plays, [&](const PlayStruct& p) { return p.category_id == categoryId; });
}
std::vector<PlayPtr> PlaysHolder::GetByPartner(const std::string& partnerId) const {
  return Filter(plays, [&](const PlayStruct& p) { return p.partner_id == partnerId; });
}
// Only the exact text "0" passes; an empty or other value leaves the play out.
std::vector<PlayPtr> PlaysHolder::GetNotFnishedPlays() const {
  return Filter(plays, [](const PlayStruct& p) { return p.finished == "0"; });
}
std::vector<PlayPtr> PlaysHolder::GetWinnedPlays() const {
  return Filter(plays, [](const PlayStruct& p) { return p.winner == "1"; });
}

void CategoriesHolder::AddCat(std::string id, std::string title, std::string highlight) {
  Categories.push_back({std::move(id), std::move(title), std::move(highlight)});
}

std::string CategoriesHolder::GetCatTitle(const std::string& id) const {
  for (const auto& c : Categories)
    if (c.id == id) return c.title;
  return "";
}

// The first category with the id decides, and an unknown id is not highlighted.
bool CategoriesHolder::isHighlighted(const std::string& id) const {
  for (const auto& c : Categories)
    if (c.id == id) return c.highlight == "1";
  return false;
}

}  // namespace lumora
