#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base_request.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/scheduler.h"

namespace engine {
class Button;
class InputField;
class Label;
class Node;
class TextTarget;
class Toggle;
}  // namespace engine

namespace lumora {

class ScrollSnap;
class TextReplacer;

// The sliding panel that holds a picker or a multi-choice list. At most one is open.
class PickerPanelController : public engine::Component {
 public:
  static inline PickerPanelController* CurOpenedPanelInstence = nullptr;
  float showY = 0;     // anchored y while shown
  float hideY = 1280;  // anchored y while hidden (below the screen)
  struct ShowEvents {
    engine::Event<> OnShow;
    engine::Event<> OnHide;
  } showEvents;
  bool IsShowed = false;
  static constexpr double kShowSeconds = 0.3, kHideSeconds = 0.1;

  void Show();
  void Hide();

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::TaskId slide_ = 0;
};

// A single-choice picker: a snapping list of lines in a sliding panel, with a label outside
// that shows the choice.
class PickerDataController : public engine::Component {
 public:
  struct PickerData {
    std::string Text;
    std::string id;
    bool operator==(const PickerData&) const = default;
  };

  std::vector<PickerData> data;
  // Makes one line in the container; the default is a centred label.
  std::function<engine::Node&(engine::Node& container, const PickerData& item, int index)> itemTemplate;
  engine::Node* conteiner = nullptr;
  ScrollSnap* rooler = nullptr;
  int startWithPos = 0;
  PickerPanelController* panelController = nullptr;  // `PickerPanelController` of the picker
  float itemHeight = 300;
  bool isInited = false;
  std::vector<engine::Node*> lines;
  engine::Event<> OnChousenCorrect, OnChousenTitle, OnChanged;
  engine::InputField* serachInputField = nullptr;
  bool useTitleOnZeroIndex = true;
  PickerData selectedData;
  engine::Color grayColor{128, 128, 128, 255};  // (0.5, 0.5, 0.5, 1)
  engine::Color darkColor{50, 50, 50, 255};     // (0.196, 0.196, 0.196, 1)
  engine::Event<> OnTextSet;

  engine::Label* OutSideText() const { return outSideText_; }
  // The label shows item 0 in gray.
  void SetOutSideText(engine::Label* label);

  void Show();
  void AddNewData(std::vector<PickerData> newData);
  void SetByIndex(int i);
  // Moves the list to the first item whose text begins with text, letter case ignored.
  void FindLineByText(const std::string& text);
  void UnfocusSearch();
  // The chosen index (0 also when the title is chosen); -1 before any choice.
  int SelectedIndex() const { return selectedIndex_; }
  bool HasTitle() const { return useTitleOnZeroIndex && !data.empty(); }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void BuildLines();
  void FitEnds();
  void ClearLines();
  engine::Label* outSideText_ = nullptr;
  int selectedIndex_ = -1;
};

using PickerData = PickerDataController::PickerData;

// One item of a multi-choice list.
class MultiSelectListItem : public engine::Component {
 public:
  engine::TextTarget* Text = nullptr;
  engine::Toggle* toggle = nullptr;  // the one on the same node when not set
  bool isSelected = false;
  PickerData data;
  std::function<void(MultiSelectListItem&)> OnSelectItemAction;

  // Binds the toggle; the list calls it when it made the item.
  void Bind();
  void SetOn(bool on);
  bool IsOn() const;

 private:
  engine::ScopedConnection conn_;
};

// A multi-choice list of at most maxSelectItem items (hobbies).
class MultiSelectPanel : public engine::Component {
 public:
  std::function<MultiSelectListItem&(engine::Node& container, const PickerData& item)> itemTemplate;
  engine::Node* conteiner = nullptr;
  engine::TextTarget* selectedAmountField = nullptr;
  std::string selectedAmountTemplate = "Выбрано {0} из {1}";
  std::vector<MultiSelectListItem*> addedItems;
  std::vector<MultiSelectListItem*> selectedData;  // in the order chosen
  bool isInited = false;
  int maxSelectItem = 5;
  engine::Event<> OnTextSet;
  std::vector<PickerData> data;
  PickerPanelController* PanelController() const { return panelController_; }

  engine::TextTarget* OutSideText() const { return outSideText_; }
  void SetOutSideText(engine::TextTarget* label);
  // The sliding panel; closing it shows the choices in the outside label.
  void SetPanel(PickerPanelController* panel);

  std::string SelectedIds() const;
  std::string SelectedTexts() const;
  void Reset();
  void Show();
  void OnHide();
  void SetByIndex(int i);
  // Turns on the items whose ids are listed ("3,7,12"), in that order; unknown ids are skipped.
  void SetByIds(const std::string& commaSeparatedIds);
  void AddNewData(std::vector<PickerData> newData);
  void OnItemSelect(MultiSelectListItem& item);
  // "Выбрано {0} из {1}" filled in.
  std::string CounterText() const;

 protected:
  void Start() override;

 private:
  void Build();
  void UpdateCounter();
  PickerPanelController* panelController_ = nullptr;
  engine::TextTarget* outSideText_ = nullptr;
  engine::ScopedConnection panelHidden_;
};

// The button that opens a picker and carries its outside label.
class PickerBtn : public engine::Component {
 public:
  engine::Label* Text = nullptr;
  TextReplacer* Replacer = nullptr;
  PickerDataController* Picker = nullptr;
  engine::Button* button = nullptr;  // the one on the same node when not set

 protected:
  void Awake() override;

 private:
  engine::ScopedConnection textSet_, click_;
};

// The button of a multi-choice list.
class MultiPanelBtn : public engine::Component {
 public:
  engine::TextTarget* Text = nullptr;
  TextReplacer* Replacer = nullptr;
  MultiSelectPanel* Panel = nullptr;
  engine::Button* button = nullptr;

 protected:
  void Awake() override;

 private:
  engine::ScopedConnection textSet_, click_;
};

// Loads the lists of jobs, cities and hobbies into their pickers.
class CitiesAndHobbyInfoReq : public BaseRequest {
 public:
  CitiesAndHobbyInfoReq();
  PickerDataController* jobsPicker = nullptr;
  PickerDataController* citiesPicker = nullptr;
  MultiSelectPanel* hobbiesPicker = nullptr;
  bool DataIsLoaded = false;

  const std::vector<PickerData>& JobsData() const { return jobs_; }
  const std::vector<PickerData>& CitiesData() const { return cities_; }
  const std::vector<PickerData>& HobbiesData() const { return hobbies_; }

  void Load();

 protected:
  void OnEnable() override;

 private:
  void Respond(const ServerRespond& respond);
  std::vector<PickerData> jobs_, cities_, hobbies_;
};

// The contents of the date pickers: a title, then the values; ids are two-digit (or four-digit)
// texts, and months show their names.
std::vector<PickerData> DayPickerData();    // "День", "01".."31"
std::vector<PickerData> MonthPickerData();  // "Месяц", "Январь".."Декабрь" (ids "01".."12")
std::vector<PickerData> YearPickerData();   // "Год", 1951.. (70 items in all)

struct PickedDate {
  int day = 0, month = 0, year = 0;
};
bool IsRealDate(int day, int month, int year);
// The date the three pickers show. nullopt when a title is chosen or the date does not exist
// (31.02, 29.02 of a common year); then the info popup says why, and nothing should be sent.
std::optional<PickedDate> ConfirmPickedDate(const PickerDataController& day,
                                            const PickerDataController& month,
                                            const PickerDataController& year);

}  // namespace lumora
