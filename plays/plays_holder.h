#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "plays/play_struct.h"

namespace lumora {

// A shared list of play records (all plays, or the user's own). The index only refuses
// duplicates in the one-record AddPlay; it outlives ClearList on purpose.
class PlaysHolder {
 public:
  explicit PlaysHolder(std::string name = "PlaysHolder") : name_(std::move(name)) {}

  std::vector<PlayPtr> plays;
  std::unordered_map<std::string, PlayPtr> playById;

  const std::string& Name() const { return name_; }
  void ClearList() { plays.clear(); }
  void AddPlay(PlayPtr play);
  PlayPtr AddPlay(std::string id, std::string title, std::string desc, std::vector<std::string> images,
                  std::string rules, std::string category_id, std::string finished, std::string winner,
                  std::string partner_id, std::string finish_time, std::string command_title,
                  std::string start_time, std::string allow_register, bool isHighlight);
  void RemovePlay(const std::string& id);
  // The first record with the id; a fresh empty record when there is none.
  PlayPtr GetById(const std::string& playId) const;
  bool Has(const std::string& playId) const;
  std::vector<PlayPtr> GetByCategory(const std::string& categoryId) const;
  std::vector<PlayPtr> GetByPartner(const std::string& partnerId) const;
  std::vector<PlayPtr> GetNotFnishedPlays() const;
  std::vector<PlayPtr> GetWinnedPlays() const;

 private:
  std::string name_;
};

class CategoriesHolder {
 public:
  std::vector<CategoryStruct> Categories;

  void ClearList() { Categories.clear(); }
  void AddCat(std::string id, std::string title, std::string highlight);
  std::string GetCatTitle(const std::string& id) const;
  bool isHighlighted(const std::string& id) const;
};

}  // namespace lumora
