// The gallery page and the large photo: what the options offer and send (delete, complain,
// block), where a swipe or a deletion goes, and that each photo starts its own comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object_comments.h"
#include "core/server.h"
#include "engine/core/node.h"
#include "photos/gallery_controller.h"
#include "photos/gallery_photo_popup.h"
#include "tests/core/request_fixture.h"

namespace lumora::test {
namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Records which object the comment block was pointed at.
class RecordingComments : public ObjectComments {
 public:
  // Both ways of pointing the block at a photo go into one list, so the tests see the order of the
  // photos and not which call was used.
  void ShowObject(const std::string& id) override { shown.push_back(id); }
  void ShowObjectAtComment(const std::string& id, const std::string&) override { shown.push_back(id); }
  void GetComments(int, int) override {}
  void SendComment() override {}
  void ShowComments() override {}
  void HideComments() override { ++hidden; }
  void SetMyGallery(bool mine) override { myGallery = mine; }
  std::vector<std::string> shown;
  bool myGallery = false;
  int hidden = 0;
};

Json PhotoList(std::initializer_list<const char*> ids) {
  Json list = Json::array();
  for (const char* id : ids)
    list.push_back(Json{{"id", id}, {"url", std::string("http://m/") + id + ".jpg"}});
  return list;
}

class GalleryPopupTest : public RequestFixture {
 protected:
  // The user id is 7, which makes photos of owner 7 the user's own. Roller and popup are linked
  // both ways: the roller reports the photo it was dragged to, and the popup gives it the new
  // neighbours. Both links have to be in place before a photo is shown.
  void SetUp() override {
    RequestFixture::SetUp();
    Server::SetUserId("7");
    popup = &Add<ProfileGalleryPhotoPopup>("GalleryBig");
    engine::Node& frame = popup->GetNode().CreateChild("Frame");
    frame.Rect().sizeDelta = {720, 560};  // swipes are measured in frame widths
    roller = &frame.AddComponent<GalleryPopupPhotoRoller>();
    roller->strip = &frame.CreateChild("Strip");
    roller->centre = &roller->strip->CreateChild("Picture");
    roller->left = &roller->strip->CreateChild("Left");
    roller->right = &roller->strip->CreateChild("Right");
    roller->load = [this](engine::Node& picture, const std::string& url) {
      loaded.push_back(picture.Name() + "=" + url);
    };
    roller->onDragComplete = [this](const std::string& id) { popup->OnDragComplete(id); };
    popup->roller = roller;
    popup->comments = &comments;
    Frame();
  }
  // Owner 7 is the current user and a callback is passed, the two things needed for deletion to be
  // offered.
  void ShowOwn(const char* id, std::initializer_list<const char*> ids) {
    popup->Show(
        id, [this](const std::string& gone) { deleted.push_back(gone); }, "7", PhotoList(ids));
  }
  std::string Op(size_t i) const { return Wire(i); }

  ProfileGalleryPhotoPopup* popup = nullptr;
  GalleryPopupPhotoRoller* roller = nullptr;
  RecordingComments comments;
  std::vector<std::string> loaded, deleted;
};

TEST_F(GalleryPopupTest, OwnPhotoOffersOnlyDeletionOthersOfferComplaintAndBlock) {
  struct Case {
    const char* name;
    const char* owner;
    bool withDelete;
    std::vector<std::string> entries;
  };
  for (const Case& c : {Case{"Own", "7", true, {"Удалить фото"}}, Case{"OwnWithoutCallback", "7", false, {}},
                        Case{"Others", "9", true, {"Пожаловаться", "Заблокировать"}},
                        Case{"OthersWithoutCallback", "9", false, {"Пожаловаться", "Заблокировать"}}}) {
    // Left empty, the function counts as no callback. The user's own photo then has no option at
    // all, while the options on another's photo don't depend on it.
    std::function<void(const std::string&)> onDelete;
    if (c.withDelete) onDelete = [](const std::string&) {};
    popup->Show("1", onDelete, c.owner, PhotoList({"1"}));
    EXPECT_EQ(popup->OptionEntries(), c.entries) << c.name;
    EXPECT_EQ(popup->isMyGallery, std::string(c.owner) == "7") << c.name;
    EXPECT_EQ(comments.myGallery, popup->isMyGallery) << c.name;
  }
}

TEST_F(GalleryPopupTest, BlockAsksThenSendsBanUserWithTheOwnerAndShowsTheResult) {
  popup->Show("4", {}, "9", PhotoList({"4"}));
  popup->RunOption("Заблокировать");
  ASSERT_EQ(shell.popups.size(), 1u);
  EXPECT_EQ(shell.popups[0].title, "Блокировка пользователя");
  EXPECT_TRUE(http.sent.empty()) << "nothing goes out before the confirmation";
  shell.Press(0);
  const size_t i = Only();
  EXPECT_EQ(Op(i), OpCodeIndex(OpCode::ban_user));
  EXPECT_FALSE(IsGet(i));
  // The ban carries the owner, 9, and not the photo, 4.
  EXPECT_EQ(DataOf(i), (Keys{{"user_id", "9"}, {"ban", "1"}}));
  Ok(i, R"({"ban":"1"})");
  // Popups pile up in the list: the confirmation is still entry 0, so the result is entry 1.
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(shell.popups[1].title, "Пользователь заблокирован");
}

TEST_F(GalleryPopupTest, ComplaintNamesTheOwnerAndThanks) {
  popup->Show("4", {}, "9", PhotoList({"4"}));
  popup->RunOption("Пожаловаться");
  ASSERT_EQ(shell.popups.size(), 1u);
  shell.Press(0);
  const size_t i = Only();
  EXPECT_EQ(Op(i), OpCodeIndex(OpCode::send_message));
  // The message goes out as percent-encoded UTF-8, with %20 for a space and %3A for a colon.
  // TextMsg, checked below, holds the same text in readable form. It names the owner, 9, and not
  // the photo.
  EXPECT_EQ(DataOf(i), (Keys{{"receiver_user_id", "0"},
                             {"theme_id", "3"},
                             {"message",
                              "%D0%96%D0%B0%D0%BB%D0%BE%D0%B1%D0%B0%20%D0%BD%D0%B0%20%D1%84%D0%BE%D1%82%"
                              "D0%BE%D0%B3%D1%80%D0%B0%D1%84%D0%B8%D1%8E%3A%20userId%3A%209"}}));
  Ok(i);
  ASSERT_EQ(shell.popups.size(), 2u);
  EXPECT_EQ(popup->TextMsg, "Жалоба на фотографию: userId: 9");
}

TEST_F(GalleryPopupTest, DeletionShowsTheRightNeighbourOrTheLeftForTheLast) {
  struct Case {
    const char* name;
    const char* shown;
    bool accepted;
    std::string next;  // the photo shown after the reply
    std::vector<std::string> deleted;
    bool only = false;  // the gallery's one photo: nothing is left to show
  };
  // From 1, 2, 3, deleting 2 moves on to 3, while deleting 3, which has nothing to its right, goes
  // back to 2. A refusal changes neither photo nor list and doesn't run the callback. With a
  // single photo the list ends up empty and photoId keeps the deleted id.
  for (const Case& c : {Case{"Middle", "2", true, "3", {"2"}}, Case{"Last", "3", true, "2", {"3"}},
                        Case{"Refused", "2", false, "2", {}}, Case{"Only", "2", true, "2", {"2"}, true}}) {
    // The cases share one fixture, so what the case before left behind has to go, or it would show
    // up in these checks. The list in comments keeps growing, which is why only its last entry is
    // compared.
    deleted.clear();
    http.sent.clear();
    shell.popups.clear();
    if (c.only)
      ShowOwn(c.shown, {"2"});
    else
      ShowOwn(c.shown, {"1", "2", "3"});
    popup->RunOption("Удалить фото");
    EXPECT_TRUE(shell.popups.empty()) << c.name << ": the photo goes at once, with no question";
    const size_t i = Only();
    EXPECT_EQ(Op(i), OpCodeIndex(OpCode::delete_photo)) << c.name;
    EXPECT_EQ(DataOf(i), (Keys{{"photo_id", c.shown}})) << c.name;
    if (c.accepted)
      Ok(i, std::string(R"({"photo_id":")") + c.shown + "\"}");
    else
      Error(i, 11);
    EXPECT_EQ(popup->photoId, c.next) << c.name;
    EXPECT_EQ(deleted, c.deleted) << c.name;
    EXPECT_EQ(popup->allPhotos.size(), c.only ? 0u : c.accepted ? 2u : 3u) << c.name;
    EXPECT_EQ(comments.shown.back(), c.next) << c.name;
  }
}

TEST_F(GalleryPopupTest, SwipeOutcomes) {
  struct Case {
    const char* name;
    float units;  // of 2048 a frame width; negative: dragged to the left
    bool hasLeft, hasRight;
    SwipeOutcome outcome;
  };
  // The limit lies between the two lengths used: 250 / 2048 is about 0.12 of the width and snaps
  // back, 350 / 2048 is about 0.17 and turns the page. Even a long enough drag snaps back when
  // that side has no neighbour.
  for (const Case& c : {Case{"ShortSnapsBack", -250, true, true, SwipeOutcome::Back},
                        Case{"LeftBringsTheRight", -350, true, true, SwipeOutcome::ToRight},
                        Case{"LeftOnTheLastSnapsBack", -350, true, false, SwipeOutcome::Back},
                        Case{"RightBringsTheLeft", 350, true, true, SwipeOutcome::ToLeft},
                        Case{"RightOnTheFirstSnapsBack", 350, false, true, SwipeOutcome::Back}})
    EXPECT_EQ(SwipeOutcomeOf(c.units / 2048, c.hasLeft, c.hasRight), c.outcome) << c.name;
}

TEST_F(GalleryPopupTest, ASwipeShowsTheNeighbourAndFetchesItsComments) {
  ShowOwn("1", {"1", "2", "3"});
  EXPECT_EQ(comments.shown, (std::vector<std::string>{"1"}));
  EXPECT_EQ(roller->leftId, "");
  EXPECT_EQ(roller->rightId, "2");
  EXPECT_FALSE(roller->left->ActiveSelf());
  roller->StartDrag();
  // A quarter of the 720 wide frame is 180 units to the left, enough to bring in the right
  // neighbour.
  roller->OnDrag(-0.25f * 720);
  roller->StopDrag();
  // Waits slightly longer than the slide lasts, so the checks see the state after it has ended.
  Wait(GalleryPopupPhotoRoller::kSlideSeconds + 0.05);
  EXPECT_EQ(popup->photoId, "2");
  EXPECT_EQ(comments.shown, (std::vector<std::string>{"1", "2"}));
  // One call comes from showing photo 1 and one from the swipe to photo 2.
  EXPECT_EQ(comments.hidden, 2) << "the previous photo's lines are hidden until the new ones come";
  EXPECT_EQ(roller->leftId, "1");
  EXPECT_EQ(roller->rightId, "3");
  EXPECT_EQ(loaded.back(), "Right=http://m/3.jpg");
  // A short drag snaps back and keeps the photo.
  roller->StartDrag();
  roller->OnDrag(0.05f * 720);
  roller->StopDrag();
  Wait(GalleryPopupPhotoRoller::kSlideSeconds + 0.05);
  EXPECT_EQ(popup->photoId, "2");
  EXPECT_EQ(roller->Offset(), 0);
}

TEST_F(GalleryPopupTest, AMalformedListShowsWhatIsThere) {
  Json list = PhotoList({"1", "2"});
  list.push_back("not a photo");
  list.push_back(Json{{"id", "3"}});  // no url
  list.push_back(Json{{"id", 4}, {"url", "http://m/4.jpg"}});
  popup->Show("2", {}, "9", list);
  // Five entries go in and 1, 2 and 4 remain. The bare string and the photo without a url are
  // dropped, while the numeric id is taken as text. The dropped ones leave no gap, so 4 is the
  // right neighbour of 2.
  EXPECT_EQ(popup->allPhotos.size(), 3u);
  EXPECT_EQ(roller->rightId, "4");
  popup->OnDragComplete("99");  // not in the list: nothing to roll to
  EXPECT_EQ(roller->leftId, "");
  EXPECT_EQ(roller->rightId, "");
}

class GalleryPageTest : public RequestFixture {
 protected:
  void SetUp() override {
    RequestFixture::SetUp();
    gallery = &Add<GalleryController>("Gallery");
    gallery->container = &gallery->GetNode().CreateChild("Content");
    // The controller supplies the row and the test puts the tile in. The node's name carries the
    // photo id, which is how Tile finds it.
    gallery->addTile = [](engine::Node& row, const GalleryPhoto& photo) -> SmallPhotoButton& {
      return row.CreateChild("Photo" + photo.id).AddComponent<SmallPhotoButton>();
    };
    // Notes the call as id@owner#count and keeps the deletion callback, so that a test can call it
    // later in place of the large photo.
    gallery->openPhoto = [this](const std::string& id, const std::string& owner, const Json& photos,
                                std::function<void(const std::string&)> onDelete) {
      opened = id + "@" + owner + "#" + std::to_string(photos.size());
      lastDelete = std::move(onDelete);
    };
    Frame();
  }
  engine::Node* Tile(const std::string& row, const std::string& id) {
    return gallery->container->Find(row + "/Photo" + id);
  }

  GalleryController* gallery = nullptr;
  std::string opened;
  std::function<void(const std::string&)> lastDelete;
};

TEST_F(GalleryPageTest, TilesInRowsOfThreeOpenThePhotoAndADeletionClosesUp) {
  std::vector<std::string> told;
  gallery->InitPhoto(PhotoList({"1", "2", "3", "4", "5"}), "9",
                     [&told](const std::string& id) { told.push_back(id); });
  Frame();
  EXPECT_EQ(gallery->TileCount(), 5u);
  // Five photos fill Row0 with 1, 2, 3 and Row1 with 4, 5. Once 2 is deleted, 4 moves up and the
  // rows hold 1, 3, 4 and 5.
  ASSERT_NE(Tile("Row1", "5"), nullptr);
  Tile("Row0", "2")->GetComponent<SmallPhotoButton>()->Press();
  EXPECT_EQ(opened, "2@9#5");
  ASSERT_TRUE(lastDelete);
  // One call has two effects: the page drops its tile and photo, and the id is passed on to the
  // callback given to InitPhoto.
  lastDelete("2");
  Frame();
  EXPECT_EQ(told, (std::vector<std::string>{"2"}));
  EXPECT_EQ(gallery->TileCount(), 4u);
  EXPECT_EQ(gallery->Photos().size(), 4u);
  EXPECT_EQ(Tile("Row0", "2"), nullptr);
  EXPECT_NE(Tile("Row0", "4"), nullptr) << "the rows close up";
  // A second InitPhoto replaces every tile.
  gallery->InitPhoto(PhotoList({"8"}), "7");
  Frame();
  EXPECT_EQ(gallery->TileCount(), 1u);
  EXPECT_EQ(Tile("Row1", "5"), nullptr);
}

}  // namespace
}  // namespace lumora::test
