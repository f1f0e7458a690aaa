// Winners, rewards and delivery orders.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterWinnersArea(Registry&) {}

}  // namespace lumora::devserver
