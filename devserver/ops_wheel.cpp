// The wheel of fortune: sectors and spins.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterWheelArea(Registry&) {}

}  // namespace lumora::devserver
