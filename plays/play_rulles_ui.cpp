/*
 * Fills the rules lines of a play and decides which of them are visible. SetData writes the texts
 * and remembers in teamShown_ whether the play is a team play, while ShowLines remembers in
 * linesShown_ whether the lines may show at all. The separator and the team line need both flags,
 * and both methods apply them, so the two can be called in either order.
 */
#include "plays/play_rulles_ui.h"

#include <fmt/format.h>

#include "core/protocol/json.h"
#include "core/timestamp.h"
#include "engine/core/node.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"

namespace lumora {
namespace {

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }

void SetActive(engine::Node* node, bool on) {
  if (node) node->SetActive(on);
}

void SetText(engine::TextTarget* target, std::string text) {
  if (target) target->SetText(std::move(text));
}

}  // namespace

// SetData hides the date line when this returns an empty string. The hour is not padded, unlike
// the minutes: five past nine reads "9:05".
std::string MskDateText(const std::string& unixSeconds, bool withSeconds) {
  auto seconds = ParseInt64(unixSeconds);
  if (!seconds) return "";
  DateTime t = Timestamp::ConvertFromUnixTimestampToMskTime(static_cast<double>(*seconds));
  std::string out =
      fmt::format("{:02d}.{:02d}.{:04d} {}:{:02d}", t.Day(), t.Month(), t.Year(), t.Hour(), t.Minute());
  if (withSeconds) out += fmt::format(":{:02d}", t.Second());
  return out;
}

// In a team play playersCountText holds the size of one team and playersInTeamText the number of
// teams: players 2 and 5 with teams 3 and 10 give "2 - 5" and "3 - 10". Otherwise the second text
// is left as it was, since its node is hidden.
void PlayRullesUI::SetData(const std::string& startDate, const std::string& min_players,
                           const std::string& max_players, const std::string& roundsCount,
                           const std::string& needCommand, const std::string& winnersCount,
                           const std::string& min_commands, const std::string& max_commands) {
  teamShown_ = needCommand == "1";
  if (teamShown_) {
    SetText(playersCountText,
            FormatLooked(L("Количество участников в команде: {0} - {1}"), min_players, max_players));
    SetText(playersInTeamText, FormatLooked(L("Количество команд: {0} - {1}"), min_commands, max_commands));
  } else {
    SetText(playersCountText, FormatLooked(L("Количество участников: {0} - {1}"), min_players, max_players));
  }
  SetActive(separator, teamShown_ && linesShown_);
  SetActive(playersInTeamNode, teamShown_ && linesShown_);
  const std::string date = startDate.empty() ? "" : MskDateText(startDate, true);
  SetActive(startDateNode, !date.empty());
  SetText(startDateText, date);
  SetText(roundsCountText, FormatLooked(L("Количество туров: {0}"), roundsCount));
  SetText(winnersCountText, FormatLooked(L("Количество победителей: {0}"), winnersCount));
}

// The start date is left out here, because its node depends only on whether SetData got a readable
// date.
void PlayRullesUI::ShowLines(bool on) {
  linesShown_ = on;
  SetActive(playersCountNode, on);
  SetActive(playersInTeamNode, on && teamShown_);
  SetActive(separator, on && teamShown_);
  SetActive(roundsCountNode, on);
  SetActive(winnersCountNode, on);
}

void PlayRullesUI::HideNoDonate() {
  OnDonate(false);
  ShowLines(false);
}

void PlayRullesUI::ShowAll() {
  OnDonate(true);
  ShowLines(true);
}

}  // namespace lumora
