#pragma once
#include "engine/core/node.h"
#include "store/shop_cart.h"
#include "ui/theme.h"

namespace lumora {

// One cart line under `list`: picture, title, price, the options' name and value rows, the
// amount and tier controls, the remove button.
ShopCartItem& BuildCartLine(engine::Node& list, const ui::Theme& theme);

}  // namespace lumora
