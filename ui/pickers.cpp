/*
 * Drives the roller pickers and multi-select lists that slide in on a panel, and fills them with
 * server lists and date parts. One panel is open at a time: showing one hides the other through a
 * shared pointer. A roller picker builds a line per data item, and the roller reports the chosen
 * index to SetByIndex, which updates the outside label and the selection and raises events. A
 * multi-select collects items as they are switched on and writes its summary when its panel hides.
 * The date helpers make the day, month and year lists and check the picked result.
 */
#include "ui/pickers.h"

#include <algorithm>
#include <cmath>

#include "core/info_popup_data.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_context.h"
#include "services/localization_model.h"
#include "ui/info_popup.h"
#include "ui/ru_dates.h"
#include "ui/scroll_snap.h"
#include "ui/small_widgets.h"
#include "ui/text_util.h"

namespace lumora {

// ---------------------------------------------------------------- PickerPanelController

void PickerPanelController::OnEnable() {
  if (!IsShowed) GetNode().SetActive(false);  // only Show() brings a panel up
}

void PickerPanelController::OnDestroy() {
  if (CurOpenedPanelInstence == this) CurOpenedPanelInstence = nullptr;
}

void PickerPanelController::Show() {
  engine::Log("[LOG][Roller] show");
  if (CurOpenedPanelInstence && CurOpenedPanelInstence != this) CurOpenedPanelInstence->Hide();
  // Set before SetActive(true): OnEnable would otherwise see the panel as not shown and switch it
  // off again.
  IsShowed = true;
  GetNode().SetActive(true);
  GetNode().SetAsLastSibling();
  // Stops a slide still running, or two tweens would move the same node at once.
  if (slide_ && GetScene()) GetScene()->GetScheduler().Stop(slide_);
  slide_ = MoveTo(GetNode(), {GetNode().Rect().anchoredPosition.x, showY}, kShowSeconds);
  CurOpenedPanelInstence = this;
  showEvents.OnShow();
}

void PickerPanelController::Hide() {
  engine::Log("[LOG][Roller] Hide");
  if (CurOpenedPanelInstence == this) CurOpenedPanelInstence = nullptr;
  // Hide can be called on a panel that isn't shown; it still ends at hideY and inactive, but
  // OnHide fires only if the panel was up. The event comes as the slide starts, not when it ends.
  bool wasShown = IsShowed;
  IsShowed = false;
  if (slide_ && GetScene()) GetScene()->GetScheduler().Stop(slide_);
  slide_ = 0;
  auto& node = GetNode();
  if (IsActiveAndEnabled()) {
    engine::TweenSpec spec;
    spec.duration = kHideSeconds;
    engine::Vec2 from = node.Rect().anchoredPosition;
    engine::Vec2 to{from.x, hideY};
    spec.apply = [&node, from, to](float t) {
      node.Rect().anchoredPosition = engine::Lerp(from, to, t);
      node.MarkLayoutDirty();
    };
    spec.onComplete = [this] {
      slide_ = 0;
      if (!IsShowed) GetNode().SetActive(false);
    };
    slide_ = Tween(std::move(spec));
  } else {
    node.Rect().anchoredPosition.y = hideY;
    node.SetActive(false);
  }
  if (wasShown) showEvents.OnHide();
}

// ---------------------------------------------------------------- PickerDataController

void PickerDataController::OnEnable() {
  if (!isInited) BuildLines();
}

void PickerDataController::SetOutSideText(engine::Label* label) {
  outSideText_ = label;
  if (!label) return;
  // The first item stands in as a gray caption; selectedIndex_ is left alone, so this does not
  // count as a choice.
  label->SetText(data.empty() ? std::string() : data[0].Text);
  label->SetColor(grayColor);
  OnTextSet();
}

void PickerDataController::Show() {
  if (panelController) panelController->Show();
  // The start position applies only while the roller is at index 0, so another line chosen earlier
  // is kept when the picker opens again.
  if (rooler && rooler->curselectedIndex == 0 && startWithPos != 0) rooler->SetPosbyIndex(startWithPos);
}

void PickerDataController::ClearLines() {
  for (auto* line : lines) {
    line->SetActive(false);  // out of the layout now, freed at the end of the frame
    line->Destroy();
  }
  lines.clear();
}

void PickerDataController::AddNewData(std::vector<PickerData> newData) {
  ClearLines();
  data = std::move(newData);
  isInited = false;
  // An index into the old list means nothing in the new one. An inactive picker builds its lines
  // later, in OnEnable, because isInited is false.
  selectedIndex_ = -1;
  if (IsActiveAndEnabled()) BuildLines();
}

void PickerDataController::BuildLines() {
  if (!conteiner) {
    engine::Log("[LOG][Roller] picker without a container: " + GetNode().Name());
    return;
  }
  ClearLines();
  for (size_t i = 0; i < data.size(); ++i) {
    int index = static_cast<int>(i);
    engine::Node* line = nullptr;
    if (itemTemplate) {
      line = &itemTemplate(*conteiner, data[i], index);
    } else {
      line = &conteiner->CreateChild(std::to_string(i));
      auto& hit = line->AddComponent<engine::Image>();
      hit.SetFillHidden(true);
      line->AddComponent<engine::Button>();
      // A long choice wraps and its line grows; the text's own padding keeps it off the edges.
      const float inset = itemHeight * 0.15f;
      line->AddComponent<engine::VerticalLayoutGroup>().SetPadding({inset, inset, inset, inset});
      auto& text = line->CreateChild("Text");
      text.Rect() = engine::RectTransform::Fill();
      auto& label = text.AddComponent<engine::Label>(data[i].Text, itemHeight * 0.4f, darkColor);
      label.SetAlignment(engine::HAlign::Center, engine::VAlign::Middle);
      label.SetWrap(true);
    }
    line->SetName(std::to_string(i));
    if (!line->GetComponent<SnappableScrollItem>()) line->AddComponent<SnappableScrollItem>();
    auto* element = line->GetComponent<engine::LayoutElement>();
    if (!element) element = &line->AddComponent<engine::LayoutElement>();
    // A preferred height of -1 leaves the height to the line's own group, so wrapped text can make
    // it taller, with itemHeight as the minimum. A line without a group prefers exactly
    // itemHeight.
    const bool grows = line->GetComponent<engine::LayoutGroup>() != nullptr;
    element->SetPreferredHeight(grows ? -1 : itemHeight);
    element->SetMinHeight(itemHeight);
    if (grows) {
      // The column gives the width; the text's length must not ask for more.
      element->SetMinWidth(0);
      element->SetPreferredWidth(0);
      element->SetFlexibleWidth(0);
    }
    line->Rect().sizeDelta.y = itemHeight;
    lines.push_back(line);
  }
  if (rooler && rooler->scroll) {
    // The end padding shifts the lines, so it is set and laid out before the roller's Init().
    FitEnds();
    engine::UiLayout::Rebuild(*conteiner);
  }
  isInited = true;
  if (rooler) {
    rooler->Init();
    rooler->OnChoosen = Guard([this](int i) { SetByIndex(i); });
  }
}

// Room above the first line and below the last, so that every line can reach the centre. Lines
// grow with their text once laid out at the column's width, so this follows their heights.
void PickerDataController::FitEnds() {
  if (!rooler || !rooler->scroll || !conteiner) return;
  auto* group = conteiner->GetComponent<engine::VerticalLayoutGroup>();
  if (!group) return;
  engine::Node* view = rooler->scroll->Viewport() ? rooler->scroll->Viewport() : &rooler->scroll->GetNode();
  const float viewHeight = engine::WorldRect(*view).h;
  auto height = [this](engine::Node* line) {
    // A line not yet laid out has no height; itemHeight stands in until a later Update measures
    // it.
    const float h = line ? engine::WorldRect(*line).h : 0;
    return h > 0 ? h : itemHeight;
  };
  auto p = group->GetPadding();
  // Half of what the view has left beside the end line: a view 500 high with a first line of 100
  // gives (500 - 100) / 2 = 200 on top. A line taller than the view gives 0, not a negative
  // padding.
  const float top = std::max(0.0f, (viewHeight - height(lines.empty() ? nullptr : lines.front())) / 2);
  const float bottom = std::max(0.0f, (viewHeight - height(lines.empty() ? nullptr : lines.back())) / 2);
  // Update calls this every frame; ignoring changes under half a unit avoids setting the padding
  // again each time.
  if (std::fabs(p.top - top) < 0.5f && std::fabs(p.bottom - bottom) < 0.5f) return;
  p.top = top;
  p.bottom = bottom;
  group->SetPadding(p);
}

void PickerDataController::Update() {
  if (isInited) FitEnds();
}

void PickerDataController::SetByIndex(int i) {
  if (!outSideText_) return;
  if (i < 0 || i >= static_cast<int>(data.size())) {
    engine::Logf("[LOG][Roller] no item {} in {}", i, GetNode().Name());
    return;
  }
  const auto& item = data[static_cast<size_t>(i)];
  outSideText_->SetText(item.Text);
  // Fires before selectedData and selectedIndex_ change, so listeners can read the new text but
  // still see the old choice.
  OnTextSet();
  bool title = useTitleOnZeroIndex && i == 0;
  outSideText_->SetColor(title ? grayColor : darkColor);
  selectedData = item;
  selectedIndex_ = i;
  // With useTitleOnZeroIndex, index 0 is a heading: it turns gray and raises OnChousenTitle, while
  // index 3 turns dark and raises OnChousenCorrect. Without the flag, index 0 is an ordinary
  // choice. OnChanged follows in both cases.
  if (i >= 1 || !useTitleOnZeroIndex) OnChousenCorrect();
  if (title) OnChousenTitle();
  OnChanged();
}

// The first item that begins with the text wins, case ignored; with no match the roller stays
// where it is.
void PickerDataController::FindLineByText(const std::string& text) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (StartsWithIgnoreCase(data[i].Text, text)) {
      if (rooler) rooler->SetPosbyIndex(static_cast<int>(i));
      return;
    }
  }
}

void PickerDataController::UnfocusSearch() {
  if (serachInputField) serachInputField->DeactivateInputField();
}

// ---------------------------------------------------------------- MultiSelectListItem

void MultiSelectListItem::Bind() {
  if (!toggle) toggle = GetNode().GetComponent<engine::Toggle>();
  if (!toggle) return;
  conn_ = toggle->onValueChanged.Connect(Guard([this](bool) {
    if (OnSelectItemAction) OnSelectItemAction(*this);
  }));
}

// With a toggle, the change reaches OnSelectItemAction through the toggle's event. Without one,
// isSelected holds the state and the action is called here, but only on a real change.
void MultiSelectListItem::SetOn(bool on) {
  if (toggle)
    toggle->SetIsOn(on);
  else if (on != isSelected && OnSelectItemAction) {
    isSelected = on;
    OnSelectItemAction(*this);
  }
}

bool MultiSelectListItem::IsOn() const { return toggle ? toggle->IsOn() : isSelected; }

// ---------------------------------------------------------------- MultiSelectPanel

void MultiSelectPanel::SetPanel(PickerPanelController* panel) {
  panelHidden_.Disconnect();
  panelController_ = panel;
  if (panel) panelHidden_ = panel->showEvents.OnHide.Connect(Guard([this] { OnHide(); }));
}

void MultiSelectPanel::Start() {
  if (!isInited) Build();
  UpdateCounter();
}

void MultiSelectPanel::SetOutSideText(engine::TextTarget* label) {
  outSideText_ = label;
  if (!label) return;
  label->SetText(data.empty() ? std::string() : data[0].Text);
  OnTextSet();
}

// Only the first {0} and the first {1} are filled, and a missing one is skipped: "{0}/{1}" with 2
// chosen and a limit of 5 gives "2/5".
std::string MultiSelectPanel::CounterText() const {
  std::string out = selectedAmountTemplate;
  auto put = [&out](std::string_view key, const std::string& value) {
    if (auto at = out.find(key); at != std::string::npos) out.replace(at, key.size(), value);
  };
  put("{0}", std::to_string(selectedData.size()));
  put("{1}", std::to_string(maxSelectItem));
  return out;
}

void MultiSelectPanel::UpdateCounter() {
  if (selectedAmountField) selectedAmountField->SetText(CounterText());
}

// Ids in the order they were chosen, joined as "4,9", the form SetByIds reads.
std::string MultiSelectPanel::SelectedIds() const {
  std::string out;
  for (auto* item : selectedData) {
    if (!out.empty()) out += ",";
    out += item->data.id;
  }
  return out;
}

std::string MultiSelectPanel::SelectedTexts() const {
  std::string out;
  for (auto* item : selectedData) {
    if (!out.empty()) out += ", ";
    out += FirstChars(item->data.Text, 10);
  }
  return out;
}

void MultiSelectPanel::Reset() {
  // A copy, because SetOn(false) leads to OnItemSelect, which erases from selectedData while this
  // loop runs.
  auto chosen = selectedData;
  for (auto* item : chosen) item->SetOn(false);
  UpdateCounter();
}

void MultiSelectPanel::Show() {
  if (panelController_) panelController_->Show();
}

void MultiSelectPanel::OnHide() {
  if (!outSideText_) return;
  outSideText_->SetText(SelectedTexts());
  OnTextSet();
}

void MultiSelectPanel::SetByIndex(int i) {
  if (!isInited) Build();
  if (i < 0 || i >= static_cast<int>(addedItems.size())) return;
  addedItems[static_cast<size_t>(i)]->SetOn(true);
}

void MultiSelectPanel::SetByIds(const std::string& ids) {
  if (!isInited) Build();
  size_t start = 0;
  // For "3,7" the pieces are "3" (0 to 1) and "7" (2 to 3), then start is 4 and the loop ends. An
  // empty text or a trailing comma gives an empty piece, which the id check skips. The ids add to
  // the present choice, and maxSelectItem still applies through OnItemSelect.
  while (start <= ids.size()) {
    size_t end = ids.find(',', start);
    if (end == std::string::npos) end = ids.size();
    std::string id = ids.substr(start, end - start);
    for (auto* item : addedItems)
      if (!id.empty() && item->data.id == id) {
        item->SetOn(true);
        break;
      }
    start = end + 1;
  }
}

void MultiSelectPanel::AddNewData(std::vector<PickerData> newData) {
  data = std::move(newData);
  Build();
}

// Rebuilding drops the whole choice: selectedData points at items that are being destroyed, so it
// must be emptied with them.
void MultiSelectPanel::Build() {
  for (auto* item : addedItems) {
    item->GetNode().SetActive(false);
    item->GetNode().Destroy();
  }
  addedItems.clear();
  selectedData.clear();
  // Set before the container check, so a panel without one counts as built, and SetByIndex and
  // SetByIds do not call Build again.
  isInited = true;
  if (!conteiner) {
    UpdateCounter();
    return;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    MultiSelectListItem* item = nullptr;
    if (itemTemplate) {
      item = &itemTemplate(*conteiner, data[i]);
    } else {
      auto& node = conteiner->CreateChild(std::to_string(i));
      node.AddComponent<engine::Image>().SetFillHidden(true);
      auto& toggle = node.AddComponent<engine::Toggle>();
      auto& text = node.CreateChild("Text");
      text.Rect() = engine::RectTransform::Fill(20, 0, 20, 0);
      auto& label = text.AddComponent<engine::Label>(data[i].Text, 30);
      label.SetAlignment(engine::HAlign::Left, engine::VAlign::Middle);
      item = &node.AddComponent<MultiSelectListItem>();
      item->toggle = &toggle;
      item->Text = &label;
    }
    item->data = data[i];
    if (item->Text) item->Text->SetText(data[i].Text);
    item->OnSelectItemAction = Guard([this](MultiSelectListItem& it) { OnItemSelect(it); });
    item->Bind();
    addedItems.push_back(item);
  }
  UpdateCounter();
}

void MultiSelectPanel::OnItemSelect(MultiSelectListItem& item) {
  bool on = item.IsOn();
  auto it = std::find(selectedData.begin(), selectedData.end(), &item);
  if (on && it == selectedData.end()) {
    if (static_cast<int>(selectedData.size()) < maxSelectItem) {
      selectedData.push_back(&item);
      item.isSelected = true;
    } else {
      // Cleared first, so for an item without a toggle SetOn(false) sees no change and stops. With
      // a toggle, the change comes back here with on false and finds nothing to erase.
      item.isSelected = false;
      item.SetOn(false);  // over the limit: straight back off
    }
  } else if (!on) {
    item.isSelected = false;
    if (it != selectedData.end()) selectedData.erase(it);
  }
  UpdateCounter();
}

// ---------------------------------------------------------------- buttons

void PickerBtn::Awake() {
  if (!button) button = GetNode().GetComponent<engine::Button>();
  if (!Picker) return;
  // Connected before SetOutSideText, which raises OnTextSet, so the Replacer also handles the
  // first caption.
  if (Replacer) textSet_ = Picker->OnTextSet.Connect(Guard([this] { Replacer->Replace(); }));
  Picker->SetOutSideText(Text);
  if (button) click_ = button->onClick.Connect(Guard([this] { Picker->Show(); }));
}

void MultiPanelBtn::Awake() {
  if (!button) button = GetNode().GetComponent<engine::Button>();
  if (!Panel) return;
  if (Replacer) textSet_ = Panel->OnTextSet.Connect(Guard([this] { Replacer->Replace(); }));
  Panel->SetOutSideText(Text);
  if (button) click_ = button->onClick.Connect(Guard([this] { Panel->Show(); }));
}

// ---------------------------------------------------------------- CitiesAndHobbyInfoReq

CitiesAndHobbyInfoReq::CitiesAndHobbyInfoReq() { opCode = OpCode::get_cities_hobbies_jobs; }

void CitiesAndHobbyInfoReq::OnEnable() {
  BaseRequest::OnEnable();
  OnServerRespond = [this](const ServerRespond& r) { Respond(r); };
}

void CitiesAndHobbyInfoReq::Load() {
  SetRequestTypeAndResetData(RequestType::GET, OpCode::get_cities_hobbies_jobs);
  MakeRequest();
}

namespace {
// One list of the reply; nullopt when the key is missing or not a list.
std::optional<std::vector<PickerData>> ReadList(const Json& reply, std::string_view key) {
  const Json* list = Find(reply, key);
  if (!list || !list->is_array()) {
    engine::Logf("[LOG][PICKER] get_cities_hobbies_jobs without a list \"{}\"", key);
    return std::nullopt;
  }
  std::vector<PickerData> out;
  for (const auto& entry : *list) {
    auto title = TextFormAt(entry, "title");
    auto id = TextFormAt(entry, "id");
    if (!title || !id) {
      engine::Logf("[LOG][PICKER] an item of \"{}\" without title or id skipped", key);
      continue;
    }
    out.push_back({*title, *id});
  }
  return out;
}
}  // namespace

void CitiesAndHobbyInfoReq::Respond(const ServerRespond& respond) {
  if (!respond.data) {
    engine::Log("[LOG][PICKER] get_cities_hobbies_jobs answered without data");
    return;
  }
  auto jobs = ReadList(*respond.data, "jobs");
  auto cities = ReadList(*respond.data, "cities");
  auto hobbies = ReadList(*respond.data, "hobbies");
  // All three lists or none: one missing list leaves the earlier data, the pickers and
  // DataIsLoaded as they were. An empty list still counts as present.
  if (!jobs || !cities || !hobbies) return;
  jobs_ = std::move(*jobs);
  cities_ = std::move(*cities);
  hobbies_ = std::move(*hobbies);
  if (jobsPicker) jobsPicker->AddNewData(jobs_);
  if (citiesPicker) citiesPicker->AddNewData(cities_);
  if (hobbiesPicker) hobbiesPicker->AddNewData(hobbies_);
  DataIsLoaded = true;
}

// ---------------------------------------------------------------- dates

namespace {
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

std::vector<PickerData> DayPickerData() {
  // The title takes index 0, so each day's index equals its number: index 5 is "05".
  std::vector<PickerData> out{{"День", "0"}};
  for (int d = 1; d <= 31; ++d) out.push_back({TwoDigits(d), TwoDigits(d)});
  return out;
}

std::vector<PickerData> MonthPickerData() {
  std::vector<PickerData> out{{"Месяц", "0"}};
  // Shown by name, sent as the two-digit number.
  for (int m = 1; m <= 12; ++m) out.push_back({RuMonthName(m).value_or(TwoDigits(m)), TwoDigits(m)});
  return out;
}

std::vector<PickerData> YearPickerData() {
  std::vector<PickerData> out{{"Год", "0"}};
  // The limit of 70 includes the title, which leaves 69 years, 1951 to 2019; index 1 is 1951.
  for (int y = 1951; out.size() < 70; ++y) out.push_back({std::to_string(y), std::to_string(y)});
  return out;
}

// The month is checked before it indexes the table. February gets a day more in leap years: 2000
// (divisible by 400) and 2024 give 29, 1900 gives 28.
bool IsRealDate(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 1 || year < 1) return false;
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::optional<PickedDate> ConfirmPickedDate(const PickerDataController& day,
                                            const PickerDataController& month,
                                            const PickerDataController& year) {
  auto value = [](const PickerDataController& p) -> int {
    int i = p.SelectedIndex();
    // Returns 0 for "nothing usable chosen". The index is tested first because AddNewData resets
    // it while selectedData keeps the former item.
    if (i < 0 || (p.useTitleOnZeroIndex && i == 0)) return 0;
    const auto& text = p.selectedData.id;
    int v = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
      // "1998" grows as 1, 19, 199, 1998. The cap stops long digit strings before v can overflow.
      if (v > 100000) return 0;
    }
    return v;
  };
  PickedDate d{value(day), value(month), value(year)};
  auto L = [](std::string_view id) { return LocalizationModel::GetTextVariantById(id); };
  if (d.day == 0 || d.month == 0 || d.year == 0) {
    InfoPopup::Show(L("Дата рождения"), L("Выберите день, месяц и год"));
    return std::nullopt;
  }
  // 31.02.2001 has all three parts, but 31 is more than 28, so the popup shows and the caller gets
  // nullopt.
  if (!IsRealDate(d.day, d.month, d.year)) {
    engine::Logf("[LOG][PICKER] impossible date {:02}.{:02}.{}", d.day, d.month, d.year);
    InfoPopup::Show(L("Неверная дата"), L("Такой даты не существует. Проверьте день и месяц"));
    return std::nullopt;
  }
  return d;
}

}  // namespace lumora
