// Photos: the avatar (set_photo), gallery photos (upload_photo, delete_photo) and the photo wall
// of every user's gallery. Uploaded pictures are JPEG files kept in the media folder and served
// back at <origin>/media/<name>.
#include <fmt/format.h>

#include <fstream>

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
)sql";

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

constexpr size_t kMaxPhotoBytes = 8 * 1024 * 1024;
constexpr int kWallPage = 12;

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
  return OpResult::Ok(Json{{"photo_url", p.photoUrl}});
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

// The newest photos of all users, one page; "random" "1" (the more button) gives the page after.
OpResult GetPhotoWall(OpContext& ctx) {
  const std::string random = ctx.Value("random");
  if (ctx.Has("random") && random != "0" && random != "1") return OpResult::Bad("random: not \"0\" or \"1\"");
  auto st = ctx.db.Prepare(
      "SELECT p.user_id, p.file FROM user_photos p JOIN users u ON u.id = p.user_id "
      "ORDER BY p.id DESC LIMIT ? OFFSET ?");
  st.Bind(1, kWallPage).Bind(2, random == "1" ? kWallPage : 0);
  Json photos = Json::array();
  while (st.Step()) {
    auto user = FindUserById(ctx.db, st.Int(0));
    if (!user) continue;
    const std::string url = MediaUrl(ctx, st.Text(1));
    photos.push_back(Json{{"user_id", std::to_string(user->id)},
                          {"user_fio", Trim(user->firstName + " " + user->surname)},
                          {"image_preview", url},
                          {"image_full", url}});
  }
  return OpResult::Ok(Json{{"photos", std::move(photos)}});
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
}

}  // namespace lumora::devserver
