/*
 * Appends one long Russian tail to demo texts, in the database or in a Json value. The database
 * overload takes table and column names from the schema, then collects and rewrites the matching
 * rows in one transaction. The Json overload edits the value in place and keeps no mark, so a
 * second call lengthens its strings again.
 */
#include "devserver/long_texts.h"

#include <string>
#include <vector>

namespace lumora::devserver {
namespace {

constexpr const char* kTail =
    " — очень длинный текст, который переносится на несколько строк и не должен ни обрезаться, ни "
    "налезать на соседние элементы: Сверхдлиннаястрокабезединогопробеладляпроверкипереноса";

// Russian letters are two bytes starting 0xD0 or 0xD1; JSON, URLs and numbers carry none of
// them, or start in a way that tells them apart.
bool IsReadableText(const std::string& v) {
  if (v.empty() || v[0] == '{' || v[0] == '[' || v.rfind("http", 0) == 0) return false;
  // The bytes must be unsigned: where char is signed, 0xD0 would read as -48 and never match.
  for (unsigned char c : v)
    if (c == 0xD0 || c == 0xD1) return true;
  return false;
}

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  // SQL escapes a quote inside an identifier by doubling it: a"b becomes "a""b".
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

void LengthenDemoTexts(Database& db) {
  if (db.Meta("long_texts")) return;
  Transaction tx(db);
  std::vector<std::string> tables;
  {
    auto st = db.Prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name <> "
        "'meta'");
    while (st.Step()) tables.push_back(st.Text(0));
  }
  for (const auto& table : tables) {
    std::vector<std::string> columns;
    {
      auto st = db.Prepare("SELECT name, type FROM pragma_table_info(?)");
      st.Bind(1, table);
      while (st.Step())
        if (st.Text(1).find("TEXT") != std::string::npos) columns.push_back(st.Text(0));
    }
    for (const auto& column : columns) {
      // The names come from the schema of this program, quoted as identifiers all the same.
      std::vector<std::pair<int64_t, std::string>> rows;
      {
        // Rows are gathered before the updates, since changing a table while a SELECT still walks
        // it can alter what the scan returns. The query needs tables that have a rowid.
        auto st = db.Prepare("SELECT rowid, " + Quoted(column) + " FROM " + Quoted(table));
        while (st.Step())
          if (!st.IsNull(1) && IsReadableText(st.Text(1))) rows.emplace_back(st.Int(0), st.Text(1));
      }
      for (const auto& [rowid, value] : rows) {
        auto st = db.Prepare("UPDATE " + Quoted(table) + " SET " + Quoted(column) + " = ? WHERE rowid = ?");
        st.Bind(1, value + kTail).Bind(2, rowid);
        st.Run();
      }
    }
  }
  // Belongs to the same transaction as the texts; a mark saved apart could let a later run append
  // the tail twice.
  db.SetMeta("long_texts", "1");
  tx.Commit();
}

void LengthenDemoTexts(Json& value) {
  if (value.is_string()) {
    if (IsReadableText(value.get_ref<const std::string&>())) value = value.get<std::string>() + kTail;
  } else if (value.is_structured()) {
    // Iterating an object yields its values, so the keys keep their text.
    for (auto& item : value) LengthenDemoTexts(item);
  }
}

}  // namespace lumora::devserver
