#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {
class TextTarget;
}

namespace lumora::account {

// The text a field or label holds; "" when there is none.
std::string FieldText(const engine::TextTarget* field);
void SetFieldText(engine::TextTarget* field, const std::string& text);
// Characters (code points), not bytes: a Cyrillic password counts by its letters.
size_t CharCount(std::string_view utf8);
std::string L(std::string_view id);
// The input check popup: "Ошибка", the localized text, one "OK".
void ShowInputError(std::string_view textId);
// A one-button info popup with localized title and text.
void ShowNotice(std::string_view titleId, std::string_view textId);

}  // namespace lumora::account
