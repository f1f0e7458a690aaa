#include "plays/winners_block.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"
#include "ui/builders.h"

namespace lumora {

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
      line.node->SetName("Line" + std::to_string(lines.size()));
      line.userId = TextFormAt(entry, "user_id").value_or("");
      if (line.text) line.text->SetText(WinnerBlockText(entry));
      const bool team = !TextFormAt(entry, "command_title").value_or("").empty();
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
  resizePending_ = true;
  if (IsActiveAndEnabled()) Invoke([this] { Resize(); }, 0.1);
}

void PlayInfoWinnersBlock::OnEnable() {
  if (resizePending_) Invoke([this] { Resize(); }, 0.1);
}

void PlayInfoWinnersBlock::Resize() {
  resizePending_ = false;
  float listHeight = 0;
  if (list) {
    engine::UiLayout::Rebuild(*list);
    listHeight = engine::WorldRect(*list).h;
  }
  const float height = offsetY + listHeight;
  GetNode().Rect().sizeDelta.y = height;
  if (auto* element = GetNode().GetComponent<engine::LayoutElement>()) element->SetPreferredHeight(height);
  GetNode().MarkLayoutDirty();
  OnSizeChznged();
}

void PlayInfoWinnersBlock::OnOpenProfile(const std::string& id) { OnOpenProfileEvent(id); }

PlayInfoWinnersBlock& BuildPlayInfoWinnersBlock(engine::Node& parent, const ui::Theme& theme) {
  const float titleHeight = 60;
  auto& node = ui::AddPanel(parent, "WinnersBlock", ui::TopBar(titleHeight), theme.surface, theme.cornerRadius);
  node.AddComponent<engine::LayoutElement>().SetPreferredHeight(titleHeight);
  ui::AddLabel(node, "Title", "Победители", theme.bodySize, theme.text, engine::HAlign::Left, engine::VAlign::Middle,
               engine::RectTransform::Fill(theme.padding, 0, theme.padding, 0))
      .SetBold(true);
  auto& titleRect = node.Find("Title")->Rect();
  titleRect = ui::TopBar(titleHeight);
  titleRect.sizeDelta.x = -2 * theme.padding;
  auto& list = node.CreateChild("List");
  list.Rect() = ui::TopBar(0);
  list.Rect().anchoredPosition.y = titleHeight;
  auto& group = list.AddComponent<engine::VerticalLayoutGroup>();
  group.SetPadding({theme.padding, 0, theme.padding, theme.padding});
  group.SetSpacing(theme.spacing / 2);
  group.SetChildForceExpandHeight(false);
  list.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);

  auto& block = node.AddComponent<PlayInfoWinnersBlock>();
  block.list = &list;
  block.offsetY = titleHeight;
  const ui::Theme* th = &theme;
  block.lineTemplate = [th](engine::Node& container) {
    auto& line = container.CreateChild("Line");
    line.Rect() = ui::TopBar(0);
    line.AddComponent<engine::Button>();
    auto& text = line.AddComponent<engine::Label>("", th->captionSize + 2, th->text);
    text.SetWrap(true);
    text.SetAlignment(engine::HAlign::Left, engine::VAlign::Top);
    line.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    return PlayInfoWinnersBlock::Line{&line, &text, {}};
  };
  return block;
}

}  // namespace lumora
