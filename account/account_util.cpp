/*
 * Reads and writes account fields tolerating null pointers, counts characters, and shows localized
 * popups. Input errors take the same path as notices, which without a shell are only logged.
 */
#include "account/account_util.h"

#include "core/info_popup_data.h"
#include "core/shell.h"
#include "engine/core/log.h"
#include "engine/ui/text_target.h"
#include "services/localization_model.h"

namespace lumora::account {

std::string FieldText(const engine::TextTarget* field) { return field ? field->GetText() : std::string(); }

void SetFieldText(engine::TextTarget* field, const std::string& text) {
  if (field) field->SetText(text);
}

size_t CharCount(std::string_view utf8) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts code points: "Да" is
  // four bytes, D0 94 D0 B0, and gives 2.
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string L(std::string_view id) { return LocalizationModel::GetTextVariantById(id); }

void ShowNotice(std::string_view titleId, std::string_view textId) {
  auto* shell = Shell::Instance();
  if (!shell) {
    engine::Logf("[LOG][ACCOUNT] no shell for the popup \"{}\"", textId);
    return;
  }
  shell->ShowInfoPopup(InfoPopupData(L(titleId), L(textId), 0, "OK", "Отмена", "", {}, {}, false, true));
}

void ShowInputError(std::string_view textId) { ShowNotice("Ошибка", textId); }

}  // namespace lumora::account
