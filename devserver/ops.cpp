/*
 * Keeps what the areas register and turns operation results into reply JSON. Registration comes
 * first; Prepare then brings the database up to date from the collected schemas, columns and
 * seeds, and Find looks handlers up by code. Table, column, schema and pattern texts are held as
 * bare pointers, so they must outlive the registry, as string literals do.
 */
#include "devserver/ops.h"

#include <array>
#include <stdexcept>

namespace lumora::devserver {

std::string_view ErrorMessage(int code) {
  // Position is the code: the entry at index i belongs to code i + 1, so code 11 reads index 10,
  // "Данные не найдены". Inserting a line in the middle would shift every later message.
  static constexpr std::array<std::string_view, 21> kTexts = {
      "Такой операции нет",
      "Операция в разработке",
      "Неправильные логин/тел/пароль",
      "Неверный формат данных в запросе",
      "Пользователь заблокирован",
      "Пользователь с указанным телефоном (или электронной почтой) уже существует",
      "Вы не залогинены",
      "Ошибка подтверждения",
      "Требуется sms-подтверждение",
      "Требуется информация о пользователе",
      "Данные не найдены",
      "Вы уже вошли",
      "Пользователь заблокирован",
      "Необходима команда (командный розыгрыш)",
      "Команда уже существует",
      "Команда не существует",
      "Команда заполнена",
      "Не достаточно монет",
      "Код существует",
      "Код не найден",
      "Создатель команды не может выйти из розыгрыша",
  };
  if (code < 1 || code > static_cast<int>(kTexts.size())) return {};
  return kTexts[static_cast<size_t>(code - 1)];
}

Json Envelope(const OpResult& result) {
  Json out = Json::object();
  if (result.ok) {
    out["result"] = 1;
    out["response"] = result.response;
  } else {
    out["result"] = 0;
    out["error"] = Json{{"code", result.code}, {"message", ErrorMessage(result.code)}};
  }
  return out;
}

void Registry::AddOp(OpCode op, Access access, OpHandler handler) {
  // emplace never replaces an entry, so a second handler for the same code stops registration
  // instead of being dropped silently.
  if (!ops_.emplace(op, Op{access, std::move(handler)}).second)
    throw std::logic_error("operation registered twice: " + std::string(OpCodeName(op)));
}

void Registry::AddSchema(const char* sql) { schemas_.push_back(sql); }

void Registry::AddColumn(const char* table, const char* column, const char* declaration) {
  columns_.push_back(Column{table, column, declaration});
}

void Registry::AddUserTable(const char* table, const char* column) {
  userTables_.emplace_back(table, column);
}

void Registry::AddSeed(std::string name, SeedFn seed) {
  seeds_.emplace_back(std::move(name), std::move(seed));
}

void Registry::AddPage(const char* pattern, PageHandler handler) {
  pages_.emplace_back(pattern, std::move(handler));
}

const Registry::Op* Registry::Find(OpCode op) const {
  auto it = ops_.find(op);
  return it == ops_.end() ? nullptr : &it->second;
}

void Registry::Prepare(Database& db, const SeedContext& seed) const {
  // Tables must exist before ALTER TABLE can extend them, and seeds come last so they can fill the
  // added columns.
  for (const char* sql : schemas_) db.ExecFixed(sql);
  for (const auto& c : columns_) {
    // SQLite has no IF NOT EXISTS for ADD COLUMN, and adding a column that is already there is an
    // error, hence the lookup.
    auto st = db.Prepare("SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    st.Bind(1, c.table).Bind(2, c.column);
    if (st.Step()) continue;
    std::string sql = std::string("ALTER TABLE ") + c.table + " ADD COLUMN " + c.column + " " + c.declaration;
    db.ExecFixed(sql.c_str());
  }
  for (const auto& [name, fn] : seeds_) {
    // The name is the seed's identity, as in "seeded:countries"; renaming a seed makes it run
    // again on existing data.
    std::string mark = "seeded:" + name;
    if (db.Meta(mark)) continue;
    // One transaction per seed: if a later seed throws, those already committed keep their data
    // and marks.
    Transaction tx(db);
    fn(db, seed);
    db.SetMeta(mark, std::to_string(seed.now));
    tx.Commit();
  }
}

void Registry::DeleteUserRows(Database& db, int64_t userId) const {
  for (const auto& [table, column] : userTables_) {
    // Identifiers can't be bound as parameters, so they are joined in, while the id is bound. No
    // transaction is opened here; a caller that needs all the tables emptied together must hold
    // one.
    auto st = db.Prepare(std::string("DELETE FROM ") + table + " WHERE " + column + " = ?");
    st.Bind(1, userId);
    st.Run();
  }
}

}  // namespace lumora::devserver
