// Comments on plays, profiles and photos, and the messages sent from them.
#include "devserver/ops.h"

namespace lumora::devserver {

void RegisterCommentsArea(Registry&) {}

}  // namespace lumora::devserver
