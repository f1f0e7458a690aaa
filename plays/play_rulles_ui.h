#pragma once
#include <fmt/format.h>

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Node;
class TextTarget;
}  // namespace engine

namespace lumora {

// The rules summary of the play page: players, teams, rounds, winners and the start date.
class PlayRullesUI : public engine::Component {
 public:
  engine::TextTarget* playersCountText = nullptr;
  engine::TextTarget* playersInTeamText = nullptr;
  engine::TextTarget* roundsCountText = nullptr;
  engine::TextTarget* winnersCountText = nullptr;
  engine::TextTarget* startDateText = nullptr;
  // The nodes shown and hidden (any may be null).
  engine::Node* playersCountNode = nullptr;
  engine::Node* playersInTeamNode = nullptr;
  engine::Node* separator = nullptr;
  engine::Node* roundsCountNode = nullptr;
  engine::Node* winnersCountNode = nullptr;
  engine::Node* startDateNode = nullptr;
  engine::Event<bool> OnDonate;

  void SetData(const std::string& startDate, const std::string& min_players, const std::string& max_players,
               const std::string& roundsCount, const std::string& needCommand,
               const std::string& winnersCount, const std::string& min_commands,
               const std::string& max_commands);
  void HideNoDonate();
  void ShowAll();

 private:
  void ShowLines(bool on);
  bool teamShown_ = false;
  bool linesShown_ = true;  // false while a donation play hides the non-donation lines
};

// Unix seconds in Moscow time, "dd.MM.yyyy HH:mm" (withSeconds: ":ss" appended); "" for text that
// is not a number.
std::string MskDateText(const std::string& unixSeconds, bool withSeconds);

// Formats a looked-up pattern; a translation with broken placeholders shows the pattern itself.
template <class... A>
std::string FormatLooked(const std::string& pattern, const A&... args) {
  try {
    return fmt::format(fmt::runtime(pattern), args...);
  } catch (const fmt::format_error&) {
    return pattern;
  }
}

}  // namespace lumora
