// Demo pictures and videos over HTTP.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterMediaArea(Registry&) {}

}  // namespace lumora::devserver
