/*
 * Finds a menu entry's glyph by comparing its caption with a fixed table; the match is exact, so a
 * reworded caption has no icon until its row is changed too.
 */
#include "ui/icons.h"

#include <utility>

namespace lumora::ui::icon {

std::string_view ForMenuEntry(std::string_view caption) {
  static constexpr std::pair<std::string_view, std::string_view> kEntries[] = {
      {"Главная", kHome},
      {"Мои", kTicket},
      {"Монеты", kCoin},
      {"Чаты", kChat},
      {"Личный кабинет", kAccount},
      {"Победители", kTrophy},
      {"Новости", kNews},
      {"Сообщения", kEmail},
      {"Магазин", kCart},
      {"Трансляции", kVideo},
      {"Поддержка", kHelp},
      {"О приложении", kInfo},
      {"Подписки", kAccountMultiple},
      {"Партнёры", kGift},
      {"Бонусная карта", kQrCode},
      {"Пригласить друга", kAccountPlus},
      {"Выйти", kLogout},
  };
  for (const auto& [name, glyph] : kEntries)
    if (name == caption) return glyph;
  // Glyph views point at string literals, so callers may keep them.
  return {};
}

}  // namespace lumora::ui::icon
