/*
 * Shows a play's winners as a column of text lines and reports whether the user's team is among
 * them. InitWinners replaces the old lines with new ones made by lineTemplate, which the builder
 * supplies, and then asks for a delayed resize. The resize measures the content, fixes the block's
 * height and raises an event; a block that is inactive at that moment does it after being enabled.
 */
#include "plays/winners_block.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "ui/builders.h"

namespace lumora {

// A team entry becomes a single line with team, name and id; any other puts prize, city and id on
// a second line. Missing fields become empty text, so the line is still shown.
std::string WinnerBlockText(const Json& entry) {
  const std::string team = TextFormAt(entry, "command_title").value_or("");
  const std::string fio = TextFormAt(entry, "user_fio").value_or("");
  const std::string id = TextFormAt(entry, "user_id").value_or("");
  if (!team.empty()) return "Команда: " + team + " - " + fio + " <color=\"grey\"> (id: " + id + ")</color>";
  return fio + "\n<color=\"grey\">(приз: " + TextFormAt(entry, "prize_title").value_or("") + ", г. " +
         TextFormAt(entry, "city").value_or("") + ", id: " + id + ")</color>";
}

bool PlayInfoWinnersBlock::InitWinners(const Json& winners, const std::string& myTeamOwnerId) {
  for (auto& line : lines) {
    // Destruction may wait until the frame ends, so the old line is hidden first to keep it from
    // showing beside the new ones.
    line.node->SetActive(false);
    line.node->Destroy();
  }
  lines.clear();
  bool teamWin = false;
  if (!winners.is_array()) {
    if (!winners.is_null()) engine::Log("[LOG][PLAY] winners is not a list");
  } else if (list && lineTemplate) {
    for (const auto& entry : winners) {
      if (!entry.is_object()) {
        engine::Log("[LOG][PLAY] a winner that is not a map");
        continue;
      }
      Line line = lineTemplate(*list);
      // Numbered by the lines kept, so a skipped entry leaves no gap in the names.
      line.node->SetName("Line" + std::to_string(lines.size()));
      line.userId = TextFormAt(entry, "user_id").value_or("");
      if (line.text) line.text->SetText(WinnerBlockText(entry));
      const bool team = !TextFormAt(entry, "command_title").value_or("").empty();
      // The empty check matters because a missing user_id is also stored as empty text and would
      // otherwise match an unknown owner.
      if (team && !myTeamOwnerId.empty() && line.userId == myTeamOwnerId) teamWin = true;
      if (auto* button = line.node->GetComponent<engine::Button>())
        button->onClick.Listen(Guard([this, id = line.userId] { OnOpenProfile(id); }));
      lines.push_back(line);
    }
  }
  ResizeLater();
  return teamWin;
}

void PlayInfoWinnersBlock::ResizeLater() {
  // Stays set while the block is inactive, which is how OnEnable knows that a resize is still
  // owed.
  resizePending_ = true;
  if (IsActiveAndEnabled()) Invoke([this] { Resize(); }, 0.1);
}

void PlayInfoWinnersBlock::OnEnable() {
  if (resizePending_) Invoke([this] { Resize(); }, 0.1);
}

void PlayInfoWinnersBlock::Resize() {
  resizePending_ = false;
  // The block is a column: its height is what its title and lines ask at its width now.
  auto* element = GetNode().GetComponent<engine::LayoutElement>();
  // Drops the height fixed by the previous resize, so that the measurement below follows the
  // present content and the block can shrink as well as grow.
  if (element) element->SetPreferredHeight(-1);
  engine::UiLayout::Rebuild(GetNode());
  const float height = engine::UiLayout::Sizes(GetNode(), true).preferred;
  GetNode().Rect().sizeDelta.y = height;
  if (element) element->SetPreferredHeight(height);
  GetNode().MarkLayoutDirty();
  // Raised last, so listeners see the final height.
  OnSizeChznged();
}

void PlayInfoWinnersBlock::OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

// Builds the empty card; its lines come later, one lineTemplate call per winner.
PlayInfoWinnersBlock& BuildPlayInfoWinnersBlock(engine::Node& parent, const ui::Theme& theme) {
  // A card of the page's column: the title, then the lines, each as tall as its text.
  auto& node = ui::AddPanel(parent, "WinnersBlock", ui::TopBar(0), theme.surface, theme.cornerRadius);
  auto& column = node.AddComponent<engine::VerticalLayoutGroup>();
  column.SetPadding({theme.padding, theme.padding, theme.spacing, theme.padding});
  column.SetSpacing(theme.spacing / 2);
  column.SetChildForceExpandHeight(false);
  node.AddComponent<engine::LayoutElement>();
  ui::AddText(node, "Title", "Победители", ui::BodyStyle(theme).Bold());
  auto& list = ui::AddColumn(node, "List", theme, theme.spacing / 2);

  auto& block = node.AddComponent<PlayInfoWinnersBlock>();
  block.list = &list;
  // The template keeps this pointer and runs on each InitWinners, so the theme must outlive the
  // block.
  const ui::Theme* th = &theme;
  block.lineTemplate = [th](engine::Node& container) {
    auto style = ui::BodyStyle(*th);
    style.size = th->captionSize + 2;
    auto& text = ui::AddText(container, "Line", "", style);
    auto& line = text.GetNode();
    line.AddComponent<engine::Button>();
    // The user id is left empty here and filled in by InitWinners.
    return PlayInfoWinnersBlock::Line{&line, &text, {}};
  };
  return block;
}

}  // namespace lumora
