// Comments under a gallery photo on the dev server: who may delete one, and blocking its owner.
#include "devserver_suite.h"

namespace devserver_test {
namespace {

using testsupport::FormPart;

// The helpers take the session as an argument, so one test can act as several users and pass photo
// and comment ids between them.
class GalleryOps : public DevServerSuite {
 protected:
  static std::string UploadPhoto(HttpSession& s) {
    // FF D8 is the marker that opens a JPEG, and the 64 letters are filler. The upload must
    // succeed with this header although there is no picture to decode.
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + std::string(64, 'j');
    Json r = Body(s.PostMultipart(
        BackendGetUrl(Main(), Wire(OpCode::upload_photo)),
        {FormPart{"data[title]", "", "", ""}, FormPart{"photo", jpeg, "user_photo", "image/jpeg"}}));
    // ASSERT macros can't be used in a function that returns a value. A failed upload is therefore
    // only recorded, and the caller goes on with whatever id it gets, possibly an empty one.
    EXPECT_EQ(Code(r), 0) << r.dump();
    return r["response"].value("photo_id", "");
  }
  static std::string Comment(HttpSession& s, const std::string& photo) {
    Json r = Post(s, OpCode::comment_add,
                  {{"object", "user_photo"}, {"id", photo}, {"comment_id", "0"}, {"comment", "Красиво"}});
    EXPECT_EQ(Code(r), 0) << r.dump();
    return r["response"].value("comment_id", "");
  }
  // Looks the comment up as the given session sees it, so the check goes through the server's own
  // listing and not through the answer to the delete.
  static bool Listed(HttpSession& s, const std::string& photo, const std::string& id) {
    Json list = Get(s, OpCode::get_comments, {{"object", "user_photo"}, {"id", photo}});
    for (const auto& c : list["response"]["comments"])
      if (c.value("id", "") == id) return true;
    return false;
  }
};

enum class Deleter { Author, PhotoOwner, Bystander };

struct DeleteCase {
  const char* name;
  Deleter who;
  bool deletes;
};

// Joins the gallery helpers with a parameter, so the three roles share one test body.
class GalleryCommentDelete : public GalleryOps, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GalleryCommentDelete, TheAuthorOrThePhotosOwnerOnly) {
  // The roles need three sessions open at once. The test relies on each Who::Member sign-in giving
  // a different account, since otherwise the bystander would be the author or the owner.
  HttpSession owner, author, bystander;
  SignIn(owner, Who::Member);
  SignIn(author, Who::Member);
  SignIn(bystander, Who::Member);
  const std::string photo = UploadPhoto(owner);
  UploadPhoto(bystander);  // owning a photo gives no right over the comments under another
  const std::string id = Comment(author, photo);
  HttpSession* deleter = nullptr;
  switch (GetParam().who) {
    case Deleter::Author:
      deleter = &author;
      break;
    case Deleter::PhotoOwner:
      deleter = &owner;
      break;
    case Deleter::Bystander:
      deleter = &bystander;
      break;
  }
  Json r = Post(*deleter, OpCode::comment_delete, {{"id", id}});
  // Code 11 is the refusal. The listing is checked too: a refused delete must leave the comment in
  // place, and an accepted one must really remove it.
  EXPECT_EQ(Code(r), GetParam().deletes ? 0 : 11) << r.dump();
  EXPECT_EQ(Listed(author, photo, id), !GetParam().deletes);
}

INSTANTIATE_TEST_SUITE_P(Cases, GalleryCommentDelete,
                         ::testing::Values(DeleteCase{"Author", Deleter::Author, true},
                                           DeleteCase{"PhotoOwner", Deleter::PhotoOwner, true},
                                           DeleteCase{"Bystander", Deleter::Bystander, false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(GalleryOps, AProfileListsTheUploadsNewestFirstBeforeTheDemoGallery) {
  HttpSession owner, viewer;
  SignIn(owner, Who::Member);
  SignIn(viewer, Who::Member);
  const std::string first = UploadPhoto(owner), second = UploadPhoto(owner);
  // The server assigns the id, so the owner's session asks for it before the viewer can open that
  // profile.
  const std::string ownerId = Get(owner, OpCode::get_my_info)["response"].value("id", "");
  Json photos = Get(viewer, OpCode::get_profile, {{"user_id", ownerId}})["response"]["photos"];
  ASSERT_EQ(photos.size(), 2u) << photos.dump();  // a new member has no demo photos
  EXPECT_EQ(photos[0].value("id", ""), second);
  EXPECT_EQ(photos[1].value("id", ""), first);
  // Demo user 3's two demo photos close the list, after whatever other tests uploaded.
  Json demo = Get(viewer, OpCode::get_profile, {{"user_id", "3"}})["response"]["photos"];
  // This has to stop the test, because size() - 2 below would wrap round to a huge index on a
  // shorter list.
  ASSERT_GE(demo.size(), 2u) << demo.dump();
  EXPECT_EQ(demo[demo.size() - 2].value("id", ""), "301");
  EXPECT_EQ(demo.back().value("id", ""), "302");
}

TEST_F(GalleryOps, APhotoOwnerMayNotEditOthersCommentsUnderIt) {
  HttpSession owner, author;
  SignIn(owner, Who::Member);
  SignIn(author, Who::Member);
  const std::string photo = UploadPhoto(owner);
  const std::string id = Comment(author, photo);
  // Editing is stricter than deleting: the photo's owner may remove another member's comment but
  // gets code 11 for rewriting it.
  EXPECT_EQ(Code(Post(owner, OpCode::comment_edit, {{"id", id}, {"comment", "Чужой текст"}})), 11);
}

}  // namespace
}  // namespace devserver_test
