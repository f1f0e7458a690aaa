#pragma once
#include "core/protocol/json.h"
#include "devserver/database.h"

namespace lumora::devserver {

// Makes every readable demo text of the database (the Russian ones: names, titles, descriptions,
// comments, news) much longer, once per data directory, so the client's screens can be looked at
// with texts that wrap over many lines. Ids, codes, URLs, JSON and dates stay as they are.
void LengthenDemoTexts(Database& db);
// The same for demo data built in code (the store's catalogue): every such string in the value.
void LengthenDemoTexts(Json& value);

}  // namespace lumora::devserver
