/*
 * Loads the news list from the server and turns its entries into lines that open on a tap. Fetch
 * sends the request; the reply handler set in OnEnable destroys the old lines, builds new ones
 * through itemTemplate and ends in ShowNews, which has the column laid out again. A line keeps the
 * full text in its fields and displays a shortened copy, so a tap can still show everything.
 */
#include "messaging/news.h"

#include <algorithm>

#include "core/decoder.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "messaging/messages_page.h"
#include "ui/info_popup.h"

namespace lumora {

std::string NewsUIItem::ShortText(const std::string& text, size_t maxChars) {
  // The limit does not count the dots: with maxChars 100 a text of 100 characters comes back
  // whole, and one of 101 becomes 100 characters plus "...".
  if (CharacterCount(text) <= maxChars) return text;
  return FirstCharacters(text, maxChars) + "...";
}

float NewsUIItem::PopupHeight(const std::string& text) {
  // 300 characters give 1800; the cap is reached at 600.
  return std::min(2400.f, 1200.f + 2.f * static_cast<float>(CharacterCount(text)));
}

void NewsUIItem::SetData(const std::string& id, int64_t date, const std::string& title,
                         const std::string& text, const std::string& image) {
  Id = id;
  Date = LocalShortDate(static_cast<double>(date));
  Title = title;
  Text = text;
  Image = image;
  if (DateText) DateText->SetText(Date);
  if (TitleText) TitleText->SetText(Title);
  if (MessageText) MessageText->SetText(ShortText(Text, maxCharsShow));
}

void NewsUIItem::OnClick() {
  InfoPopup::Show(InfoPopupData(Title + "\n<size=60><color=grey>" + Date + "</color></size>", Text,
                                PopupHeight(Text), "OK", "", "", {}, {}, false, true));
}

void NewsRequest::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) {
    if (r.opCode != OpCode::get_news) return;
    // The old lines go before the reply is examined, so a reply without a list leaves the page
    // empty instead of showing stale news.
    for (auto* item : items) {
      item->GetNode().SetName("Destroyed");
      item->GetNode().SetActive(false);
      item->GetNode().Destroy();
    }
    items.clear();
    const Json* list = nullptr;
    if (r.data && r.data->is_object()) {
      auto it = r.data->find("news");
      if (it != r.data->end() && it->is_array()) list = &*it;
    }
    if (!list) engine::Log("[LOG][NEWS] the reply has no \"news\" list");
    if (Empty) Empty->SetActive(!list || list->empty());
    if (!list || !Container || !itemTemplate) return;
    for (const auto& entry : *list) {
      if (!entry.is_object()) continue;
      auto& item = itemTemplate(*Container);
      // An entry with a missing or unreadable date is still shown, with the date taken as 0.
      const int64_t date = ParseInt64(TextFormAt(entry, "date").value_or("")).value_or(0);
      item.SetData(TextFormAt(entry, "id").value_or(""), date,
                   Decoder::Encode(TextFormAt(entry, "title").value_or("")),
                   Decoder::Encode(TextFormAt(entry, "text").value_or("")), "");
      items.push_back(&item);
    }
    ShowNews();
  };
}

void NewsRequest::Fetch() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_news);
  MakeRequest();
}

void NewsRequest::ShowNews() {
  // Laid out once, after every item exists.
  if (!Container) return;
  // The delayed call looks the group up again, so this pointer is not held for the 0.05 s in
  // between.
  auto* group = Container->GetComponent<engine::VerticalLayoutGroup>();
  if (group) group->SetEnabled(false);
  Invoke(
      [this] {
        if (auto* g = Container->GetComponent<engine::VerticalLayoutGroup>()) g->SetEnabled(true);
        Container->MarkLayoutDirty();
      },
      0.05);
}

}  // namespace lumora
