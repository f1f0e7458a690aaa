/*
 * Rebuilds the member lines of a team from a reply and fits the block around them to the new
 * height. InitCommands drops the old lines, makes a new one for each usable member and asks for a
 * Resize. A tap travels from the line's button through its PlayerLineControl to OnOpenProfile,
 * which raises OnOpenProfileEvent with the user id.
 */
#include "plays/team_info_block.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text_target.h"
#include "engine/ui/ui_context.h"

namespace lumora {

std::string TeamInfoBlock::LineText(const Json& member) {
  return TextFormAt(member, "user_fio").value_or("") + "\n<color=\"grey\">(г. " +
         TextFormAt(member, "city").value_or("") + ", id: " + TextFormAt(member, "user_id").value_or("") +
         ")</color>";
}

void TeamInfoBlock::InitCommands(const Json& commands) {
  for (auto& line : addeditems) {
    if (!line.node) continue;
    line.node->SetActive(false);
    line.node->Destroy();
  }
  addeditems.clear();
  if (!commands.is_array()) {
    // Null quietly means no team; another wrong type is logged. Both leave the list empty.
    if (!commands.is_null()) engine::Log("[LOG][PLAY] the team list is not a list");
  } else if (ListConteiner && lineTemplate) {
    for (const auto& member : commands) {
      if (!member.is_object()) {
        engine::Log("[LOG][PLAY] a team member that is not a map");
        continue;
      }
      Line line = lineTemplate(*ListConteiner);
      if (!line.node) continue;
      // Numbered by the lines kept, so a skipped member leaves no gap in the names.
      line.node->SetName("Member" + std::to_string(addeditems.size()));
      if (line.text) line.text->SetText(LineText(member));
      if (line.control) {
        line.control->SetData(TextFormAt(member, "user_id").value_or(""));
        line.control->onClick = Guard([this](const std::string& id) { OnOpenProfile(id); });
        if (auto* button = line.node->GetComponent<engine::Button>())
          button->onClick.Listen(line.control->Guard([c = line.control] { c->OnOpenProfile(); }));
      }
      addeditems.push_back(line);
    }
  }
  // Set even while the block is disabled; OnEnable then schedules the resize that could not be
  // scheduled here.
  resizePending_ = true;
  if (IsActiveAndEnabled()) Invoke([this] { Resize(); }, 0.1);
}

void TeamInfoBlock::OnEnable() {
  if (resizePending_) Invoke([this] { Resize(); }, 0.1);
}

void TeamInfoBlock::Resize() {
  resizePending_ = false;
  float listHeight = 0;
  if (ListConteiner) {
    // The list's height is read only after this rebuild, as the lines have just changed. With
    // offsetY 80 and a list of 240, the block asks for 320.
    engine::UiLayout::Rebuild(*ListConteiner);
    listHeight = ListConteiner->Rect().sizeDelta.y;
  }
  engine::Node& main = MainBlock ? *MainBlock : GetNode();
  if (auto* element = main.GetComponent<engine::LayoutElement>())
    element->SetPreferredHeight(offsetY + listHeight);
  main.MarkLayoutDirty();
  if (OnSizeChznged) OnSizeChznged();
}

}  // namespace lumora
