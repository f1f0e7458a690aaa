/*
 * Builds the scrolling country list from the shared country holder and applies a chosen country to
 * the flag images and code labels. TryInitData makes the lines once, pads the list and routes the
 * scroll's choices to SetByIndex, which it also calls for the first country. The holder must be
 * filled before that build, because later calls return at once.
 */
#include "account/login_controller.h"

#include <algorithm>

#include "account/countries_codes.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/ui/widgets.h"
#include "ui/pickers.h"
#include "ui/scroll_snap.h"

namespace lumora {

void LoginController::TryInitData() {
  if (isInited) return;
  if (!CountriesCodesHolder || !conteiner) {
    engine::Log("[LOG][CODE] country picker is not wired");
    return;
  }
  const auto& countries = CountriesCodesHolder->Countries;
  // Set after the wiring check, so a call made before the holder or container is wired can be
  // repeated. An empty list counts as built.
  isInited = true;
  conteiner->Rect().sizeDelta.y = itemHeight * static_cast<float>(countries.size());
  engine::Logf("[LOG][CODE] CountriesCodesHolder.Countries.Count {}", countries.size());
  for (size_t i = 0; i < countries.size(); ++i) {
    int index = static_cast<int>(i);
    engine::Node* line = nullptr;
    if (itemTemplate) {
      line = &itemTemplate(*conteiner, countries[i].title, index);
    } else {
      line = &conteiner->CreateChild(std::to_string(i));
      line->AddComponent<engine::Image>().SetFillHidden(true);
      line->AddComponent<engine::Button>();
      auto& text = line->CreateChild("Text");
      text.Rect() = engine::RectTransform::Fill();
      text.AddComponent<engine::Label>(countries[i].title, itemHeight * 0.4f)
          .SetAlignment(engine::HAlign::Center, engine::VAlign::Middle);
    }
    // Lines from a template are completed here too: the index becomes the name, and missing snap
    // and layout components are added.
    line->SetName(std::to_string(i));
    if (!line->GetComponent<SnappableScrollItem>()) line->AddComponent<SnappableScrollItem>();
    auto* element = line->GetComponent<engine::LayoutElement>();
    if (!element) element = &line->AddComponent<engine::LayoutElement>();
    element->SetPreferredHeight(itemHeight);
    element->SetMinHeight(itemHeight);
  }
  // Room above the first line and below the last, so every line can reach the centre.
  if (rooler && rooler->scroll) {
    engine::Node* view = rooler->scroll->Viewport() ? rooler->scroll->Viewport() : &rooler->scroll->GetNode();
    // With a view 900 high and lines of 300 the padding is 300 on each side; a view lower than one
    // line gives 0 instead of a negative value.
    float pad = std::max(0.0f, (view->Rect().sizeDelta.y - itemHeight) / 2);
    if (auto* group = conteiner->GetComponent<engine::VerticalLayoutGroup>()) {
      auto p = group->GetPadding();
      p.top = p.bottom = pad;
      group->SetPadding(p);
    }
    engine::UiLayout::Rebuild(*conteiner);
    rooler->Init();
    rooler->OnChoosen = Guard([this](int i) { SetByIndex(i); });
  }
  if (!countries.empty()) SetByIndex(0);
}

void LoginController::SetByIndex(int i) {
  if (!CountriesCodesHolder) return;
  const auto& countries = CountriesCodesHolder->Countries;
  // A bad index leaves the earlier choice, flags and labels as they were.
  if (i < 0 || i >= static_cast<int>(countries.size())) {
    engine::Logf("[LOG][CODE] no country {}", i);
    return;
  }
  const auto& c = countries[static_cast<size_t>(i)];
  selected_ = i;
  std::string picture = "Flags/" + c.mnemo;
  auto show = [&](engine::Image* image) {
    if (image && ShowResourcePicture) ShowResourcePicture(*image, picture);
  };
  show(flag);
  for (auto* f : flags) show(f);
  for (auto* label : CodeFieldTexts)
    if (label) label->SetText(c.code);
}

void LoginController::CheckPhone() {
  // Copies the number without raising the target field's change event.
  if (NumberFieldText && RegisterPhoneNumber)
    RegisterPhoneNumber->SetTextWithoutNotify(NumberFieldText->GetText());
}

void LoginController::ShowPicker() {
  if (panel) panel->Show();
}

}  // namespace lumora
