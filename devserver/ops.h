#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/json.h"
#include "core/protocol/op_code.h"
#include "devserver/database.h"
#include "devserver/request.h"

// The operation table: each area of the back end (one ops_*.cpp file) registers its operations,
// its tables and its demo data here.
namespace lumora::devserver {

class SmsOutbox;

// The back end's error codes, as the client's error table names them.
namespace err {
inline constexpr int kNoSuchOperation = 1;
inline constexpr int kInDevelopment = 2;
inline constexpr int kWrongCredentials = 3;
inline constexpr int kBadData = 4;
inline constexpr int kUserBlocked = 5;
inline constexpr int kUserExists = 6;
inline constexpr int kNotSignedIn = 7;
inline constexpr int kConfirmationFailed = 8;
inline constexpr int kSmsRequired = 9;
inline constexpr int kNotFound = 11;
inline constexpr int kAlreadySignedIn = 12;
}  // namespace err

// The message that goes with an error code ("" for codes outside the table).
std::string_view ErrorMessage(int code);

struct OpResult {
  bool ok = true;
  Json response = Json::object();
  int code = 0;
  std::string why;  // for the console only, never in the reply; names keys and rules, never values

  static OpResult Ok(Json response = Json::object()) { return OpResult{true, std::move(response), 0, {}}; }
  static OpResult Fail(int code, std::string why = {}) {
    return OpResult{false, Json::object(), code, std::move(why)};
  }
  // Error 4: the request's data is missing a key or holds a value of the wrong form.
  static OpResult Bad(std::string why) { return Fail(4, std::move(why)); }
};

// {"result":1,"response":{...}} or {"result":0,"error":{"code":N,"message":"..."}}.
Json Envelope(const OpResult& result);

struct ServerSettings {
  std::string serverAddress;  // sent by init_connection when not empty
  std::string demoPassword;   // the demo accounts' password; no demo accounts when empty
  bool longTexts = false;     // the demo texts are made very long (screens looked at with them)
};

class Registry;

struct OpContext {
  const IncomingRequest& request;
  Database& db;
  SmsOutbox& sms;
  const ServerSettings& settings;
  int64_t now = 0;                // Unix seconds
  std::optional<int64_t> userId;  // the session's user

  // Set by an operation to change the session after it succeeds.
  std::optional<int64_t> signInAs;
  bool signOut = false;
  // Every session of this user ends too (password changed, account deleted).
  std::optional<int64_t> signOutEverywhere;

  const Registry* registry = nullptr;

  std::string Value(std::string_view key) const { return request.Value(key); }
  bool Has(std::string_view key) const { return request.Find(key) != nullptr; }
};

enum class Access { Anyone, SignedIn };

using OpHandler = std::function<OpResult(OpContext&)>;

struct SeedContext {
  int64_t now = 0;  // Unix seconds of the first start
  const ServerSettings& settings;
};
using SeedFn = std::function<void(Database&, const SeedContext&)>;

// A web page of the back end outside /backend/ (the store's payment page): GET only, loopback
// ports, under the same state lock as the operations.
struct PageContext {
  Database& db;
  int64_t now = 0;
  std::string origin;                 // http://127.0.0.1:<port> the page was asked on
  std::vector<std::string> captures;  // the path pattern's groups
  KeyValues query;                    // decoded query parameters

  std::string Query(std::string_view key) const {
    for (const auto& [k, v] : query)
      if (k == key) return v;
    return {};
  }
};
struct PageReply {
  int status = 200;
  std::string body;
  std::string contentType = "text/html; charset=utf-8";
  std::string location;  // a redirect (303) when set
  std::string outcome;   // for the request list and the console
};
using PageHandler = std::function<PageReply(PageContext&)>;

class Registry {
 public:
  struct Op {
    Access access = Access::Anyone;
    OpHandler handler;
  };

  void AddOp(OpCode op, Access access, OpHandler handler);
  // Fixed schema SQL, run at every start, so it must be idempotent (CREATE ... IF NOT EXISTS).
  void AddSchema(const char* sql);
  // A column added after a table was first created: data directories made earlier get it at start.
  // All three are fixed text from the code.
  void AddColumn(const char* table, const char* column, const char* declaration);
  // A table whose rows belong to one user through column; deleting an account empties them.
  void AddUserTable(const char* table, const char* column);
  // Demo data, run once per data directory under its name.
  void AddSeed(std::string name, SeedFn seed);
  // A page at a fixed path pattern (a regular expression of the code, never of a request).
  void AddPage(const char* pattern, PageHandler handler);
  const std::vector<std::pair<const char*, PageHandler>>& Pages() const { return pages_; }

  const Op* Find(OpCode op) const;
  // Runs every schema and column addition, then every seed not yet applied to this database.
  void Prepare(Database& db, const SeedContext& seed) const;
  // Removes every row of the user's tables (the users row itself is the account area's).
  void DeleteUserRows(Database& db, int64_t userId) const;
  // Where uploaded photos go (served at <origin>/media/); none when empty.
  void SetMediaDir(std::filesystem::path dir) { mediaDir_ = std::move(dir); }
  const std::filesystem::path& MediaDir() const { return mediaDir_; }

 private:
  struct Column {
    const char* table;
    const char* column;
    const char* declaration;
  };
  std::map<OpCode, Op> ops_;
  std::vector<const char*> schemas_;
  std::vector<Column> columns_;
  std::vector<std::pair<const char*, const char*>> userTables_;
  std::vector<std::pair<std::string, SeedFn>> seeds_;
  std::vector<std::pair<const char*, PageHandler>> pages_;
  std::filesystem::path mediaDir_;
};

// Every area, in order: areas.cpp lists them.
void RegisterAllAreas(Registry& registry);

void RegisterConnectionArea(Registry& registry);  // ops_connection.cpp
void RegisterAccountArea(Registry& registry);     // ops_account.cpp
void RegisterProfileArea(Registry& registry);     // ops_profile.cpp
void RegisterRecoveryArea(Registry& registry);    // ops_recovery.cpp
void RegisterHomeArea(Registry& registry);        // ops_home.cpp
void RegisterNoticesArea(Registry& registry);     // ops_notices.cpp
void RegisterAdsArea(Registry& registry);         // ops_ads.cpp
void RegisterCommentsArea(Registry& registry);    // ops_comments.cpp
void RegisterMediaArea(Registry& registry);       // ops_media.cpp
void RegisterPlaysArea(Registry& registry);       // ops_plays.cpp
void RegisterWinnersArea(Registry& registry);     // ops_winners.cpp
void RegisterWheelArea(Registry& registry);       // ops_wheel.cpp
void RegisterStreamsArea(Registry& registry);     // ops_streams.cpp
void RegisterStoreArea(Registry& registry);       // ops_store.cpp
void RegisterEngagementArea(Registry& registry);  // ops_engagement.cpp
void RegisterPhotosArea(Registry& registry);      // ops_photos.cpp
// A user's gallery as profile replies carry it ("photos": id and url, newest first): ops_photos.cpp.
Json UserPhotosJson(OpContext& ctx, int64_t userId);
// The wheel keys of the notifications poll (show_wheel_id, lock_wheel, popup_wheel): ops_wheel.cpp.
void AddWheelNotice(OpContext& ctx, Json& reply);

void RegisterCommunityArea(Registry& registry);  // ops_community.cpp
void RegisterMessagingArea(Registry& registry);  // ops_messaging.cpp
// A user's public face: an account, the administration (id 0) or a demo winner; ops_community.cpp.
struct Person {
  std::string name, photo, city, instagram;
};
std::optional<Person> FindPerson(const OpContext& ctx, int64_t id);
// Unread messages and news of a user, for the notifications poll: ops_messaging.cpp.
int64_t CountNewMessages(Database& db, int64_t userId);
int64_t CountNewNews(Database& db, int64_t userId);

// The address of a demo media file ("play3.jpg"; names listed in ops_media.cpp) on the port the
// request came in on: http://127.0.0.1:<port>/media/<name>.
std::string MediaUrl(const OpContext& ctx, std::string_view name);

}  // namespace lumora::devserver
