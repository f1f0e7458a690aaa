// Photos: the avatar (set_photo), gallery photos (upload_photo, delete_photo) and the photo wall
// of every user's gallery. Uploaded pictures are JPEG files kept in the media folder and served
// back at <origin>/media/<name>.
#include <fmt/format.h>

#include <fstream>
#include <vector>

#include "devserver/codec.h"
#include "devserver/ops.h"
#include "devserver/users.h"
#include "devserver/validate.h"

namespace lumora::devserver {
namespace {

constexpr const char* kPhotosSchema = R"sql(
CREATE TABLE IF NOT EXISTS user_photos(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  file TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS user_photos_by_user ON user_photos(user_id, id);
CREATE TABLE IF NOT EXISTS photo_wall_pages(
  user_id INTEGER PRIMARY KEY,
  next_offset INTEGER NOT NULL);
)sql";

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

constexpr size_t kMaxPhotoBytes = 8 * 1024 * 1024;
constexpr int kWallPage = 12;
constexpr size_t kMaxSearchBytes = 100;
constexpr int kMaxFound = 50;

std::filesystem::path MediaDirOf(const OpContext& ctx) {
  return ctx.registry ? ctx.registry->MediaDir() : std::filesystem::path();
}

// A JPEG starts with SOI and a marker; anything else is refused before it reaches the disk.
bool LooksLikeJpeg(const std::string& bytes) {
  return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// The file name is made here from numbers only, never from what the client sent.
std::optional<OpResult> StorePhoto(OpContext& ctx, const char* prefix, int64_t userId, std::string* name) {
  const FilePart* part = ctx.request.File("photo");
  if (!part) return OpResult::Bad("photo: no file part");
  if (part->content.empty() || part->content.size() > kMaxPhotoBytes)
    return OpResult::Bad(fmt::format("photo: empty or over {} bytes", kMaxPhotoBytes));
  if (!LooksLikeJpeg(part->content)) return OpResult::Bad("photo: not a JPEG");
  const std::filesystem::path dir = MediaDirOf(ctx);
  if (dir.empty()) return OpResult::Fail(err::kInDevelopment, "no media folder");
  static int64_t sequence = 0;
  *name = fmt::format("{}_{}_{}_{}.jpg", prefix, userId, ctx.now, ++sequence);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const auto tmp = dir / (*name + ".part");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(part->content.data(), static_cast<std::streamsize>(part->content.size()));
    if (!out) return OpResult::Fail(err::kInDevelopment, "cannot write the photo");
  }
  std::filesystem::rename(tmp, dir / *name, ec);
  if (ec) return OpResult::Fail(err::kInDevelopment, "cannot keep the photo");
  return std::nullopt;
}

OpResult UploadPhoto(OpContext& ctx) {
  std::string name;
  if (auto bad = StorePhoto(ctx, "photo", *ctx.userId, &name)) return *bad;
  auto st = ctx.db.Prepare("INSERT INTO user_photos(user_id, file, created_at) VALUES(?, ?, ?)");
  st.Bind(1, *ctx.userId).Bind(2, name).Bind(3, ctx.now);
  st.Run();
  return OpResult::Ok(
      Json{{"photo_id", std::to_string(ctx.db.LastInsertId())}, {"url", MediaUrl(ctx, name)}});
}

// The avatar: the profile's photo_url points at the new file.
OpResult SetPhoto(OpContext& ctx) {
  auto user = FindUserById(ctx.db, *ctx.userId);
  if (!user) return OpResult::Fail(err::kNotSignedIn);
  std::string name;
  if (auto bad = StorePhoto(ctx, "avatar", user->id, &name)) return *bad;
  Profile p{user->firstName, user->surname, user->middleName, user->sex,       user->birthday,
            user->cityId,    user->jobId,   user->hobbyIds,   user->instagram, MediaUrl(ctx, name)};
  SetProfile(ctx.db, user->id, p);
  // my_photo is the key the client takes the signed-in user's avatar from.
  return OpResult::Ok(Json{{"photo_url", p.photoUrl}, {"my_photo", p.photoUrl}});
}

// Only the owner deletes a photo; someone else's or a missing one is "not found" alike.
OpResult DeletePhoto(OpContext& ctx) {
  auto id = PositiveId(ctx.Value("photo_id"));
  if (!id) return OpResult::Bad("photo_id: not an id");
  auto st = ctx.db.Prepare("SELECT file FROM user_photos WHERE id = ? AND user_id = ?");
  st.Bind(1, *id).Bind(2, *ctx.userId);
  if (!st.Step()) return OpResult::Fail(err::kNotFound, "no such photo of this user");
  const std::string file = st.Text(0);
  auto del = ctx.db.Prepare("DELETE FROM user_photos WHERE id = ?");
  del.Bind(1, *id);
  del.Run();
  std::error_code ec;
  if (const auto dir = MediaDirOf(ctx); !dir.empty()) std::filesystem::remove(dir / file, ec);
  return OpResult::Ok(Json{{"photo_id", std::to_string(*id)}});
}

// Where the viewer's next wall page starts: "random" "0" starts over, each "1" (the more
// button) gives the page after the last one served.
int64_t WallOffset(OpContext& ctx, bool more) {
  if (!more) return 0;
  auto st = ctx.db.Prepare("SELECT next_offset FROM photo_wall_pages WHERE user_id = ?");
  st.Bind(1, *ctx.userId);
  return st.Step() ? st.Int(0) : 0;
}

void KeepWallOffset(OpContext& ctx, int64_t next) {
  auto st = ctx.db.Prepare(
      "INSERT INTO photo_wall_pages(user_id, next_offset) VALUES(?, ?) "
      "ON CONFLICT(user_id) DO UPDATE SET next_offset = excluded.next_offset");
  st.Bind(1, *ctx.userId).Bind(2, next);
  st.Run();
}

// The newest photos of all users, a page at a time.
OpResult GetPhotoWall(OpContext& ctx) {
  const std::string random = ctx.Value("random");
  if (ctx.Has("random") && random != "0" && random != "1") return OpResult::Bad("random: not \"0\" or \"1\"");
  const int64_t offset = WallOffset(ctx, random == "1");
  auto st = ctx.db.Prepare(
      "SELECT p.user_id, p.file FROM user_photos p JOIN users u ON u.id = p.user_id "
      "ORDER BY p.id DESC LIMIT ? OFFSET ?");
  st.Bind(1, kWallPage).Bind(2, offset);
  int64_t rows = 0;
  Json photos = Json::array();
  while (st.Step()) {
    ++rows;
    auto user = FindUserById(ctx.db, st.Int(0));
    if (!user) continue;
    const std::string url = MediaUrl(ctx, st.Text(1));
    photos.push_back(Json{{"user_id", std::to_string(user->id)},
                          {"user_fio", Trim(user->firstName + " " + user->surname)},
                          {"image_preview", url},
                          {"image_full", url}});
  }
  KeepWallOffset(ctx, offset + rows);
  return OpResult::Ok(Json{{"photos", std::move(photos)}});
}

// Lower case for the Latin and Cyrillic letters (ё as е), so "иван" finds "Иван"; other
// characters, and bytes that are no UTF-8, stay as they are.
std::string FoldCase(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c + 32);
      continue;
    }
    if ((c == 0xD0 || c == 0xD1) && i + 1 < in.size()) {
      const auto d = static_cast<unsigned char>(in[i + 1]);
      unsigned cp = ((c & 0x1Fu) << 6) | (d & 0x3Fu);
      if ((d & 0xC0) == 0x80) {
        if (cp >= 0x410 && cp <= 0x42F) cp += 0x20;  // А..Я
        if (cp == 0x401 || cp == 0x451) cp = 0x435;  // Ё, ё
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

// Users whose shown name holds "s" (any case). The text is compared here, never put into SQL.
OpResult SearchUser(OpContext& ctx) {
  if (!ctx.Has("s")) return OpResult::Bad("s: missing");
  const std::string query = FoldCase(Trim(ctx.Value("s")));
  if (query.empty()) return OpResult::Bad("s: empty");
  if (query.size() > kMaxSearchBytes) return OpResult::Bad(fmt::format("s: over {} bytes", kMaxSearchBytes));
  auto st = ctx.db.Prepare("SELECT id FROM users WHERE guest = 0 AND blocked = 0 ORDER BY id");
  std::vector<int64_t> ids;
  while (st.Step()) ids.push_back(st.Int(0));
  Json users = Json::array();
  for (int64_t id : ids) {
    auto person = FindPerson(ctx, id);
    if (!person || FoldCase(person->name).find(query) == std::string::npos) continue;
    Json line{{"id", std::to_string(id)},
              {"fio", PercentEncode(person->name)},
              {"city", PercentEncode(person->city)},
              {"photo", person->photo}};
    if (id != *ctx.userId) {
      auto follows = ctx.db.Prepare("SELECT 1 FROM subscriptions WHERE user_id = ? AND target_id = ?");
      follows.Bind(1, *ctx.userId).Bind(2, id);
      line["is_subscribed"] = follows.Step() ? "1" : "0";
    }
    users.push_back(std::move(line));
    if (static_cast<int>(users.size()) >= kMaxFound) break;
  }
  return OpResult::Ok(Json{{"users", std::move(users)}});
}

}  // namespace

Json UserPhotosJson(OpContext& ctx, int64_t userId) {
  Json out = Json::array();
  auto st = ctx.db.Prepare("SELECT id, file FROM user_photos WHERE user_id = ? ORDER BY id DESC");
  st.Bind(1, userId);
  while (st.Step())
    out.push_back(Json{{"id", std::to_string(st.Int(0))}, {"url", MediaUrl(ctx, st.Text(1))}});
  return out;
}

void RegisterPhotosArea(Registry& registry) {
  registry.AddSchema(kPhotosSchema);
  registry.AddUserTable("user_photos", "user_id");
  registry.AddOp(OpCode::upload_photo, Access::SignedIn, UploadPhoto);
  registry.AddOp(OpCode::set_photo, Access::SignedIn, SetPhoto);
  registry.AddOp(OpCode::delete_photo, Access::SignedIn, DeletePhoto);
  registry.AddOp(OpCode::get_photo_wall, Access::SignedIn, GetPhotoWall);
  registry.AddUserTable("photo_wall_pages", "user_id");
  registry.AddOp(OpCode::search_user, Access::SignedIn, SearchUser);
}

}  // namespace lumora::devserver
