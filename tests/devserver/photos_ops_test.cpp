// Photos on the local back end: an upload is kept and served back, listed in the profile and on
// the wall; bad files are refused; only the owner deletes.
#include "tests/devserver/devserver_suite.h"

namespace {

using namespace devserver_test;
using testsupport::FormPart;
using testsupport::HttpResult;

// Each test signs in through its own session and works on the fixture's main server, with Upload
// posting the picture and Photos reading the profile back to see what was kept.
class PhotosOpsTest : public DevServerSuite {
 protected:
  // The file part claims to be a JPEG whatever the bytes are, so a refusal has to come from the
  // content or the field name, not from the declared type. The field parameter lets a test send
  // good bytes under a wrong name.
  static Json Upload(HttpSession& s, OpCode op, const std::string& bytes, const char* field = "photo") {
    return Body(s.PostMultipart(
        BackendGetUrl(Main(), Wire(op)),
        {FormPart{"data[title]", "", "", ""}, FormPart{field, bytes, "user_photo", "image/jpeg"}}));
  }
  static Json Photos(HttpSession& s) { return Get(s, OpCode::get_my_info)["response"]["photos"]; }
  // A record without an id falls back to the empty text, so it counts as no match instead of
  // throwing.
  static bool Listed(const Json& photos, const std::string& id) {
    for (const auto& p : photos)
      if (p.value("id", "") == id) return true;
    return false;
  }
  // Four JPEG marker bytes and 300 filler bytes make 304 in all. Only the start looks like a
  // picture, so the tests fail if uploads have to decode.
  const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(300, 'j');
};

TEST_F(PhotosOpsTest, AnUploadIsServedBackListedInTheProfileAndOnTheWall) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  Json r = Upload(s, OpCode::upload_photo, jpeg);
  ASSERT_EQ(Code(r), 0) << r.dump();
  const std::string id = r["response"]["photo_id"], url = r["response"]["url"];
  // This session does not sign in, so the returned url has to work for a client without an
  // account.
  HttpSession viewer;
  HttpResult served = viewer.Get(url);
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, jpeg);
  Json photos = Photos(s);
  ASSERT_TRUE(photos.is_array());
  ASSERT_FALSE(photos.empty());
  EXPECT_EQ(photos[0]["id"], id);  // newest first
  EXPECT_EQ(photos[0]["url"], url);
  // With random at 0 the test counts on a fixed order, where the fresh upload comes first.
  Json wall = Get(s, OpCode::get_photo_wall, {{"random", "0"}})["response"]["photos"];
  ASSERT_FALSE(wall.empty());
  EXPECT_EQ(wall[0]["user_id"], "1");
  EXPECT_EQ(wall[0]["image_full"], url);
  EXPECT_EQ(wall[0]["user_fio"], "Иван Петров");
}

TEST_F(PhotosOpsTest, WhatIsNotAJpegIsRefusedAndNothingIsKept) {
  HttpSession s;
  ASSERT_EQ(Code(LoginDemo(s)), 0);
  // Comparing with the count taken first keeps the test independent of how many photos the account
  // starts with.
  const size_t before = Photos(s).size();
  struct Case {
    const char* name;
    std::string bytes;
    const char* field;
  };
  // OtherField sends valid bytes under the wrong name, and Huge sends 9 << 20 = 9437184 bytes. All
  // four must give the same code 4.
  for (const Case& c :
       {Case{"Empty", "", "photo"}, Case{"Png", std::string("\x89PNG\r\n\x1a\n", 8), "photo"},
        Case{"OtherField", jpeg, "picture"}, Case{"Huge", std::string(9 << 20, '\xff'), "photo"}}) {
    Json r = Upload(s, OpCode::upload_photo, c.bytes, c.field);
    EXPECT_EQ(Code(r), 4) << c.name << " " << r.dump();
  }
  EXPECT_EQ(Photos(s).size(), before);
  HttpSession guest;
  EXPECT_EQ(Code(Upload(guest, OpCode::upload_photo, jpeg)), 7);  // signed in only
}

TEST_F(PhotosOpsTest, OnlyTheOwnerDeletesAPhotoAndItIsNoLongerServed) {
  HttpSession owner, other;
  ASSERT_EQ(Code(LoginDemo(owner)), 0);
  ASSERT_EQ(Code(LoginPhone(other, kPremiumPhone)), 0);
  Json r = Upload(owner, OpCode::upload_photo, jpeg);
  ASSERT_EQ(Code(r), 0);
  const std::string id = r["response"]["photo_id"], url = r["response"]["url"];
  // Someone else's photo gives 11, the same code as the repeated delete at the end, while a
  // malformed id gives 4.
  EXPECT_EQ(Code(Post(other, OpCode::delete_photo, {{"photo_id", id}})), 11);
  EXPECT_TRUE(Listed(Photos(owner), id));
  EXPECT_EQ(Code(Post(owner, OpCode::delete_photo, {{"photo_id", "x"}})), 4);
  EXPECT_EQ(Code(Post(owner, OpCode::delete_photo, {{"photo_id", id}})), 0);
  EXPECT_FALSE(Listed(Photos(owner), id));
  // Leaving the list is not enough: the url handed out earlier must stop working too.
  EXPECT_EQ(owner.Get(url).status, 404);
  EXPECT_EQ(Code(Post(owner, OpCode::delete_photo, {{"photo_id", id}})), 11);  // gone already
}

TEST_F(PhotosOpsTest, SetPhotoMakesTheUploadTheAvatar) {
  HttpSession s;
  ASSERT_EQ(Code(LoginPhone(s, kPremiumPhone)), 0);
  Json r = Upload(s, OpCode::set_photo, jpeg);
  ASSERT_EQ(Code(r), 0) << r.dump();
  const std::string url = r["response"]["photo_url"];
  // The upload reply and the profile must name the same url, otherwise the client would show a
  // different avatar after a reload.
  EXPECT_EQ(Get(s, OpCode::get_my_info)["response"]["photo_url"], url);
  EXPECT_EQ(s.Get(url).body, jpeg);
}

}  // namespace
