/*
 * Turns three picker choices into a stored answer on being 18. Listen ties the pickers to
 * CheckBtn, which gates the confirm button; CheckAge then validates the date, saves the result and
 * closes the popup.
 */
#include "account/age_popup.h"

#include <algorithm>
#include <tuple>

#include "account/account_util.h"
#include "core/storage.h"
#include "core/timestamp.h"
#include "engine/core/log.h"
#include "engine/ui/selectable.h"
#include "ui/pickers.h"

namespace lumora {

void AgePopup::Listen() {
  listening_.clear();
  for (auto* picker : {pickerD, pickerM, pickerY})
    if (picker) listening_.emplace_back(picker->OnChanged.Connect(Guard([this] { CheckBtn(); })));
  CheckBtn();
}

void AgePopup::CheckBtn() {
  bool ok = true;
  // An item with id "0" counts as nothing chosen.
  for (auto* picker : {pickerD, pickerM, pickerY})
    ok = ok && picker && picker->SelectedIndex() >= 0 && picker->selectedData.id != "0";
  if (btn) btn->SetInteractable(ok);
}

bool AgePopup::IsAdult(int year, int month, int day, const DateTime& today) {
  int y = year + 18;
  // Born 29.02.2008: y is 2026, whose February has 28 days, so d becomes 28 and the comparison
  // holds from 28.02.2026.
  int d = std::min(day, DaysInMonth(y, month));
  return std::make_tuple(y, month, d) <= std::make_tuple(today.Year(), today.Month(), today.Day());
}

void AgePopup::CheckAge() {
  if (!pickerD || !pickerM || !pickerY) return;
  // An impossible date is refused with its popup and the question stays open.
  auto date = ConfirmPickedDate(*pickerD, *pickerM, *pickerY);
  if (!date) return;
  bool adult = IsAdult(date->year, date->month, date->day, Timestamp::LocalNow());
  auto& prefs = Storage::Prefs();
  prefs.SetInt(kAge18Key, adult ? 1 : 0);
  account::ShowNotice("Спасибо", "Добро пожаловать в Lumora.");
  listening_.clear();
  // Either answer ends the asking; an under-18 one differs only in kAge18Key.
  prefs.SetInt(kCanShowKey, 0);
  prefs.Flush();
  Hide();
}

void AgePopup::ForceSetOK() { Storage::Prefs().SetInt(kAge18Key, 1); }
bool AgePopup::CanShowPopup() { return Storage::Prefs().GetInt(kCanShowKey, 1) == 1; }
bool AgePopup::CanShowAllContent() { return Storage::Prefs().GetInt(kAge18Key, 0) == 1; }

}  // namespace lumora
