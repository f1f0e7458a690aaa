// The play page: play details, registration, opting out, teams.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterPlaysArea(Registry&) {}

}  // namespace lumora::devserver
