#pragma once
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_context.h"

namespace engine {

class ToggleGroup;

// An on/off switch. A click flips it, except that the last toggle on in a group without
// allowSwitchOff stays on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  ~Toggle() override;
  Event<bool> onValueChanged;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);  // raises onValueChanged when it changes
  void SetIsOnWithoutNotify(bool on);

  ToggleGroup* Group() const { return group_; }
  void SetGroup(ToggleGroup* group);  // null leaves the group

  // Node shown while on (a check mark); optional.
  Node* Checkmark() const { return graphic_.Get(); }
  void SetCheckmark(Node* node);

  void OnPointerClick(PointerEventData& e) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();

  bool isOn_ = false;
  ToggleGroup* group_ = nullptr;
  NodeRef graphic_;
};

// Keeps at most one of its toggles on.
class ToggleGroup : public Component {
 public:
  ~ToggleGroup() override;
  bool AllowSwitchOff() const { return allowSwitchOff_; }
  void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

  // Turns the others off (they raise their change events).
  void NotifyToggleOn(Toggle& toggle, bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* FirstActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  const std::vector<Toggle*>& Toggles() const { return toggles_; }

  void RegisterToggle(Toggle& t);
  void UnregisterToggle(Toggle& t);
  // Without allowSwitchOff and with toggles but none on: the first is turned on.
  void EnsureValidState();

 protected:
  void Start() override { EnsureValidState(); }

 private:
  bool allowSwitchOff_ = false;
  std::vector<Toggle*> toggles_;
};

}  // namespace engine
