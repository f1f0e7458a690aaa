#pragma once
#include "core/protocol/json.h"

namespace lumora::devserver {

// The request log (RequestLog::List) as an HTTP Archive 1.2 document, so the back end's side of a
// run can be laid beside the client's. Values are as the log shows them: secrets stay masked.
Json RequestsAsHar(const Json& requests);

}  // namespace lumora::devserver
